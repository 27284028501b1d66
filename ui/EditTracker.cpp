/*
 * Turns edits of property values into undo steps and posts undo and redo from the keyboard. A raw
 * snapshot is taken before an edit and made into text only when needed; TrackProperty then
 * supplies a function that compares that text with the current value. Finish runs the function and
 * records its step, while EndFrame discards a pending edit that was not seen during the frame.
 * Steps hold serials and property ids, so they look their target up again when applied.
 */
#include "ui/EditTracker.h"

#include <cstring>

#include "block/BlockInstance.h"
#include "properties/PropertyText.h"
#include "imgui.h"
#include "inputs/InstanceInputs.h"

ValueSnapshot TakeSnapshot(const VornalExposedProperty& p) {
    ValueSnapshot s;
    const std::int32_t kind = p.GetValueKind();
    if (kind == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const VornalExposedPropertyFloat&>(p);
        // Heap-held floats are not copied, and neither are other kinds; SnapshotText uses the
        // current value for those.
        if (!f.heapValues) std::memcpy(s.floats, f.inlineValues, sizeof s.floats);
    } else if (kind == KindCode(ExposedValueKind::Int)) {
        s.intValue = static_cast<const VornalExposedPropertyInt&>(p).value;
    }
    return s;
}

std::string SnapshotText(VornalExposedProperty& p, const ValueSnapshot& snapshot) {
    std::string text;
    const std::int32_t kind = p.GetValueKind();
    // The snapshot goes in, its text is read, and the value as it is now comes back.
    if (kind == KindCode(ExposedValueKind::Float) && !static_cast<VornalExposedPropertyFloat&>(p).heapValues) {
        auto& f = static_cast<VornalExposedPropertyFloat&>(p);
        float now[kInlineFloatCount];
        // SavedValueText reads from the property, so the old floats are lent to it for one call.
        // The current ones have to be back before returning, or making a text would change the
        // value.
        std::memcpy(now, f.inlineValues, sizeof now);
        std::memcpy(f.inlineValues, snapshot.floats, sizeof now);
        SavedValueText(p, &text);
        std::memcpy(f.inlineValues, now, sizeof now);
    } else if (kind == KindCode(ExposedValueKind::Int)) {
        auto& n = static_cast<VornalExposedPropertyInt&>(p);
        const std::int32_t now = n.value;
        n.value = snapshot.intValue;
        SavedValueText(p, &text);
        n.value = now;
    } else {
        SavedValueText(p, &text);
    }
    return text;
}

void TakeUndoKeys(CommandQueue& commands) {
    const ImGuiIO& io = ImGui::GetIO();
    // An active item also blocks the keys, so an undo cannot land in the middle of a drag.
    if (!io.KeyCtrl || io.KeyAlt || io.WantTextInput || ImGui::IsAnyItemActive()) return;
    // Repeat is on, so holding Ctrl+Z keeps stepping back. Undo and Redo are different types, and
    // wrapping both in HostCommand gives the conditional one type.
    if (ImGui::IsKeyPressed('Z', true))
        commands.Post(io.KeyShift ? HostCommand(Cmd::Redo{}) : HostCommand(Cmd::Undo{}), CommandSender::Window);
    if (ImGui::IsKeyPressed('Y', true)) commands.Post(Cmd::Redo{}, CommandSender::Window);
}


VornalExposedProperty* PropertyWithId(BlockInstance& instance, const std::string& id) {
    // The layer property is tried first and wins if a listed property has the same id. Null means
    // no match, which ValueStep treats as nothing to do.
    if (instance.layerProperty && instance.layerProperty->id == id) return instance.layerProperty;
    for (VornalExposedProperty* p : instance.properties)
        if (p->id == id) return p;
    return nullptr;
}

namespace {
// A step that sets a property by its saved-value text, found by id.
UndoStep ValueStep(const std::vector<BlockInstance*>* all, std::uint64_t serial, const std::string& id,
                   const std::string& name, const std::string& before, const std::string& after) {
    return InstanceStep(all, serial, name, before, after, [id](BlockInstance& instance, const std::string& text) {
        if (VornalExposedProperty* p = PropertyWithId(instance, id)) ApplySavedValueText(*p, text);
    });
}
}  // namespace

void EditTracker::TrackProperty(BlockInstance& instance, VornalExposedProperty& property, const ValueSnapshot& before,
                                bool active) {
    Track(&property, active, [&] {
        const std::string was = SnapshotText(property, before);
        VornalExposedProperty* p = &property;
        const std::uint64_t serial = SerialOf(instance);
        const std::vector<BlockInstance*>* instances = all;
        return std::function<bool(UndoStep*)>([=](UndoStep* step) {
            std::string now;
            // No step results from an instance without a serial, a value that cannot be written as
            // text, or an edit that ended where it began.
            if (!serial || !SavedValueText(*p, &now) || now == was) return false;
            *step = ValueStep(instances, serial, p->id, p->name, was, now);
            return true;
        });
    });
}

void EditTracker::RecordValue(BlockInstance& instance, VornalExposedProperty& property, const std::string& before,
                              const std::string& after) {
    if (!history || !instance.inputs || before == after) return;
    history->Record(ValueStep(all, instance.inputs->serial, property.id, property.name, before, after));
}

void EditTracker::Finish() {
    UndoStep step;
    // Without a history the function is not even called. The pending state is cleared either way,
    // so one edit cannot be recorded twice.
    if (finish_ && history && finish_(&step)) history->Record(std::move(step));
    pending_ = nullptr;
    finish_ = nullptr;
    ending_ = false;
}

void EditTracker::EndFrame() {
    // The function is dropped without being called, because it reads the property through a
    // pointer, and a property no longer drawn may be gone.
    if (pending_ && !seen_) {
        pending_ = nullptr;
        finish_ = nullptr;
        ending_ = false;
    }
    seen_ = false;
}
