// Turns what a person does in the windows into undo steps: a drag, a typed
// value, a list choice or a popup's settings become one step each, from the
// moment the widget became active to the moment it let go. Only the editors
// report here, so what DMX, OSC or an automation set is never a step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/CommandQueue.h"
#include "inputs/InstanceSerials.h"
#include "properties/ExposedProperty.h"
#include "undo/UndoHistory.h"

class BlockInstance;

// A property's raw value just before its widgets ran: a click can change it
// in the very frame the widget becomes active.
struct ValueSnapshot {
    float floats[kInlineFloatCount] = {};
    std::int32_t intValue = 0;
};
ValueSnapshot TakeSnapshot(const VornalExposedProperty& property);
// The property's saved-value text as the snapshot had it.
std::string SnapshotText(VornalExposedProperty& property, const ValueSnapshot& snapshot);

// A property of the instance by id, the layer selector's too; null when none.
VornalExposedProperty* PropertyWithId(BlockInstance& instance, const std::string& id);

// A step that gives the instance with this serial `before` (undo) or `after`
// (redo) through `set(instance, value)`: the instance is found again when the
// step is taken, since a reload replaces it and its property objects.
template <typename Value, typename Set>
UndoStep InstanceStep(const std::vector<BlockInstance*>* all, std::uint64_t serial, std::string name,
                      const Value& before, const Value& after, Set set) {
    UndoStep step;
    step.instance = serial;
    step.name = std::move(name);
    auto give = [all, serial, set](const Value& value) {
        if (BlockInstance* instance = InstanceWithSerial(*all, serial)) set(*instance, value);
    };
    step.undo = [give, before] { give(before); };
    step.redo = [give, after] { give(after); };
    return step;
}

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo; not while a widget is active
// or a text field has the keys, which keeps its own undo. Posted as commands.
void TakeUndoKeys(CommandQueue& commands);

class EditTracker {
public:
    UndoHistory* history = nullptr;
    const std::vector<BlockInstance*>* all = nullptr;

    // Called after the widgets of the thing `key` names, with whether one of
    // them is active. When an edit starts, `start()` is asked for what ends
    // it: a function that fills in the step and says whether anything changed.
    template <typename Start>
    void Track(const void* key, bool active, Start&& start) {
        if (active && !pending_) {
            pending_ = key;
            finish_ = start();
        }
        if (pending_ != key) return;
        seen_ = true;
        if (active) {
            ending_ = false;
            return;
        }
        // Finished a frame after the widgets let go: what they posted as
        // commands is applied by then, at that frame's start.
        if (ending_) Finish();
        else ending_ = true;
    }
    // A property row of `instance`.
    void TrackProperty(BlockInstance& instance, VornalExposedProperty& property, const ValueSnapshot& before, bool active);
    // A change made at once (a menu's reset): before and after as saved-value texts.
    void RecordValue(BlockInstance& instance, VornalExposedProperty& property, const std::string& before,
                     const std::string& after);
    // At the end of the windows: an edit whose widgets did not show is dropped.
    void EndFrame();

private:
    void Finish();
    const void* pending_ = nullptr;
    bool seen_ = false;
    bool ending_ = false;
    std::function<bool(UndoStep*)> finish_;
};
