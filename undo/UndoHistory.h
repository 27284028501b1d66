// The changes a person made, in the order made, to be taken back and done
// again. A step knows how to do both ways; it names the instance it belongs
// to (0 for what belongs to the host), so an instance that goes takes its
// steps with it. A new step after undoing drops what could have been redone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

struct UndoStep {
    std::uint64_t instance = 0;  // the instance's serial; 0: the host's own (the output size)
    std::string name;            // what the Edit menu says: "Undo <name>"
    std::function<void()> undo;
    std::function<void()> redo;
};

class UndoHistory {
public:
    static constexpr std::size_t kMostSteps = 1000;  // the oldest go first

    void Record(UndoStep step);
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The step Undo or Redo would take; null when none.
    const UndoStep* NextUndo() const { return CanUndo() ? &steps_[done_ - 1] : nullptr; }
    const UndoStep* NextRedo() const { return CanRedo() ? &steps_[done_] : nullptr; }
    bool Undo();
    bool Redo();
    // The instance went: its steps go, wherever they were.
    void ForgetInstance(std::uint64_t instance);
    void Clear();
    std::size_t Size() const { return steps_.size(); }

private:
    std::deque<UndoStep> steps_;
    std::size_t done_ = 0;  // steps_[0, done_) are done; the rest were undone
};
