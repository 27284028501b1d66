/*
 * Keeps all steps in one queue split by `done_`: those before it can be undone, those from it on
 * redone, and recording a step drops the latter.
 */
#include "undo/UndoHistory.h"

void UndoHistory::Record(UndoStep step) {
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    steps_.push_back(std::move(step));
    if (steps_.size() > kMostSteps) steps_.pop_front();
    done_ = steps_.size();
}

bool UndoHistory::Undo() {
    if (!CanUndo()) return false;
    --done_;
    if (steps_[done_].undo) steps_[done_].undo();
    return true;
}

bool UndoHistory::Redo() {
    if (!CanRedo()) return false;
    if (steps_[done_].redo) steps_[done_].redo();
    ++done_;
    return true;
}

void UndoHistory::ForgetInstance(std::uint64_t instance) {
    if (instance == 0) return;
    std::size_t done = 0;
    std::deque<UndoStep> kept;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (steps_[i].instance == instance) continue;
        kept.push_back(std::move(steps_[i]));
        // Counts only kept steps before the old mark: with `done_` at 3 and step 1 forgotten, it
        // becomes 2.
        if (i < done_) ++done;
    }
    steps_.swap(kept);
    done_ = done;
}

void UndoHistory::Clear() {
    steps_.clear();
    done_ = 0;
}
