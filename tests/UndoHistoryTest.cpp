// The undo history: steps undone newest first across instances, redone in
// order, a new step dropping what could have been redone, and an instance
// that goes taking its steps with it.
#include <gtest/gtest.h>

#include <string>

#include "undo/UndoHistory.h"

namespace {
// A step that changes one slot of `values` from `before` to `after`.
UndoStep Set(std::string* values, int slot, char before, char after, std::uint64_t instance) {
    UndoStep step;
    step.instance = instance;
    step.name = std::string(1, 'a' + slot);
    step.undo = [=] { (*values)[slot] = before; };
    step.redo = [=] { (*values)[slot] = after; };
    return step;
}
}  // namespace

TEST(UndoHistory, UndoesNewestFirstAndRedoesInOrder) {
    std::string v = "000";
    UndoHistory h;
    EXPECT_FALSE(h.Undo());
    const struct { int slot; char to; std::uint64_t instance; } edits[] = {{0, '1', 1}, {1, '2', 2}, {0, '3', 1}, {2, '4', 0}};
    for (const auto& e : edits) {
        h.Record(Set(&v, e.slot, v[e.slot], e.to, e.instance));
        v[e.slot] = e.to;
    }
    EXPECT_EQ(v, "324");
    const char* const undone[] = {"320", "120", "100", "000"};
    for (const char* expected : undone) {
        ASSERT_TRUE(h.Undo());
        EXPECT_EQ(v, expected);
    }
    EXPECT_FALSE(h.Undo());
    ASSERT_TRUE(h.Redo());
    ASSERT_TRUE(h.Redo());
    EXPECT_EQ(v, "120");
    // A new step after undoing: what could be redone is gone.
    h.Record(Set(&v, 2, '0', '9', 0));
    v[2] = '9';
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.Size(), 3u);
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(v, "120");
    EXPECT_EQ(h.NextRedo()->name, "c");
}

TEST(UndoHistory, AnInstanceThatGoesTakesItsStepsWithIt) {
    std::string v = "000";
    UndoHistory h;
    h.Record(Set(&v, 0, '0', '1', 1));
    h.Record(Set(&v, 1, '0', '2', 2));
    h.Record(Set(&v, 2, '0', '3', 1));
    h.Record(Set(&v, 1, '2', '4', 2));
    v = "143";
    ASSERT_TRUE(h.Undo());  // instance 2's last: slot 1 back to 2
    EXPECT_EQ(v, "123");
    h.ForgetInstance(2);
    EXPECT_EQ(h.Size(), 2u);
    EXPECT_FALSE(h.CanRedo());  // the undone step was instance 2's
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(v, "120");
    ASSERT_TRUE(h.Undo());
    EXPECT_EQ(v, "020");
    EXPECT_FALSE(h.Undo());
    ASSERT_TRUE(h.Redo());
    ASSERT_TRUE(h.Redo());
    EXPECT_EQ(v, "123");
}

TEST(UndoHistory, KeepsTheNewestThousandSteps) {
    int value = 0;
    UndoHistory h;
    for (int k = 1; k <= 1005; ++k) {
        UndoStep step;
        step.undo = [&value, k] { value = k - 1; };
        step.redo = [&value, k] { value = k; };
        h.Record(std::move(step));
        value = k;
    }
    EXPECT_EQ(h.Size(), UndoHistory::kMostSteps);
    while (h.Undo()) {
    }
    EXPECT_EQ(value, 5);
}
