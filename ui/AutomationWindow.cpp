/*
 * Edits one property's automation on a copy of its settings and posts a command when that copy
 * differs from what the instance keeps. window_ supplies the instance and property, EditSettings
 * runs the widgets on the copy, and edits.Track receives a function that builds the undo step. The
 * command carries the new settings while the step carries both old and new, so the widgets
 * themselves write nothing into the instance.
 */
#include "ui/AutomationWindow.h"

#include <cstdio>
#include <functional>

#include "automation/InstanceAutomation.h"
#include "block/BlockInstance.h"
#include "imgui.h"
#include "inputs/InstanceInputs.h"
#include "inputs/SavedInputs.h"
#include "properties/ExposedProperty.h"
#include "ui/EditTracker.h"
#include "ui/InputCommands.h"

namespace {
// The widgets, editing `s`.
void EditSettings(AutomationSettings& s, const VornalExposedPropertyFloat& f) {
    ImGui::Checkbox("On", &s.on);
    int shape = static_cast<int>(s.shape);
    if (ImGui::BeginCombo("Shape", AutomationShapeLabel(s.shape))) {
        for (int i = 0; i < static_cast<int>(AutomationShape::Count); ++i)
            if (ImGui::Selectable(AutomationShapeLabel(static_cast<AutomationShape>(i)), i == shape))
                s.shape = static_cast<AutomationShape>(i);
        ImGui::EndCombo();
    }
    ImGui::InputDouble("Rate", &s.rate, 0.05, 1.0, "%.4g");
    // InputDouble sets no limits on typed numbers, so they are held here: 5000 becomes 1000 and
    // -5000 becomes -1000.
    if (s.rate > 1000.0) s.rate = 1000.0;
    if (s.rate < -1000.0) s.rate = -1000.0;
    if (ImGui::BeginCombo("Rate in", AutomationRateUnitLabel(s.rateIn))) {
        for (int i = 0; i < static_cast<int>(AutomationRateUnit::Count); ++i) {
            const auto unit = static_cast<AutomationRateUnit>(i);
            if (ImGui::Selectable(AutomationRateUnitLabel(unit), unit == s.rateIn)) s.rateIn = unit;
        }
        ImGui::EndCombo();
    }
    // The sliders need floats but the settings are wider. Each value is written back only when its
    // own slider reports a change, since 0.1 sent through a float comes back slightly different
    // and would make an untouched setting look edited.
    float phase = static_cast<float>(s.phase), centre = static_cast<float>(s.centre), depth = static_cast<float>(s.depth);
    if (ImGui::SliderFloat("Phase (cycles)", &phase, 0.0f, 1.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp)) s.phase = phase;
    if (ImGui::SliderFloat("Centre (of range)", &centre, 0.0f, 1.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp)) s.centre = centre;
    if (ImGui::SliderFloat("Depth (of range)", &depth, 0.0f, 2.0f, "%.3f", ImGuiSliderFlags_AlwaysClamp)) s.depth = depth;
    if (s.shape == AutomationShape::SmoothRandom) {
        // The seed passes through a signed int for InputInt: 4294967295 shows as -1, and the cast
        // back restores the same bits.
        int seed = static_cast<int>(s.seed);
        if (ImGui::InputInt("Seed", &seed)) s.seed = static_cast<std::uint32_t>(seed);
    }
    if (f.valueCount > 1) {
        char label[16];
        // Components count from 0 with -1 for all, while labels count from 1, so component 2 reads
        // "3". The "0" printed here for -1 is not shown, as the combo then picks "all".
        std::snprintf(label, sizeof label, "%d", s.component + 1);
        if (ImGui::BeginCombo("Values", s.component < 0 ? "all" : label)) {
            if (ImGui::Selectable("all", s.component < 0)) s.component = -1;
            for (int k = 0; k < f.valueCount; ++k) {
                std::snprintf(label, sizeof label, "%d", k + 1);
                if (ImGui::Selectable(label, s.component == k)) s.component = k;
            }
            ImGui::EndCombo();
        }
    }
}
}  // namespace

void AutomationWindow::Draw(const std::vector<BlockInstance*>& all, EditTracker& edits, CommandQueue& commands) {
    BlockInstance* instance = nullptr;
    VornalExposedProperty* property = window_.Begin(all, &instance, [](const VornalExposedProperty& p) { return CanAutomate(p); });
    if (!property) return;
    const std::string& propertyId = window_.PropertyId();
    const std::uint64_t windowSerial = window_.Serial();
    InstanceAutomation& automation = instance->inputs->automation;
    const AutomationSettings* kept = automation.Find(propertyId);
    const AutomationSettings before = kept ? *kept : AutomationSettings();
    AutomationSettings s = before;
    auto& f = static_cast<VornalExposedPropertyFloat&>(*property);
    // The group makes the widgets count as one item, so IsItemActive below answers for all of
    // them. Another item drawn between EndGroup and Track would change what it asks about.
    ImGui::BeginGroup();
    EditSettings(s, f);
    ImGui::EndGroup();
    if (s != before)
        PostInputChange(commands, Cmd::SetAutomation{BySerial(windowSerial), AutomationEntryText({propertyId, s})}, false);
    const std::vector<BlockInstance*>* instances = &all;
    edits.Track(this, ImGui::IsItemActive(), [&] {
        // The inner function captures copies because it may run after this Draw has returned. The
        // instance list and the automation object are held by pointer and have to outlive it.
        const std::uint64_t serial = windowSerial;
        const std::string id = propertyId, name = property->name;
        InstanceAutomation* target = &automation;
        return std::function<bool(UndoStep*)>([=](UndoStep* step) {
            const AutomationSettings* now = target->Find(id);
            const AutomationSettings after = now ? *now : AutomationSettings();
            if (after == before) return false;
            *step = InstanceStep(instances, serial, name + " automation", before, after,
                                 [id](BlockInstance& target, const AutomationSettings& settings) {
                                     if (target.inputs) target.inputs->automation.Set(id, settings);
                                 });
            return true;
        });
    });
    const float* v = f.Values();
    char now[160];
    int at = 0;
    // The longest piece, such as ", -1.234e+38", is 12 characters, so stopping within 16 bytes of
    // the end means no number is cut and `at` stays the true length.
    for (int k = 0; k < f.valueCount && at < static_cast<int>(sizeof now) - 16; ++k)
        at += std::snprintf(now + at, sizeof now - static_cast<std::size_t>(at), k ? ", %.4g" : "%.4g", static_cast<double>(v[k]));
    ImGui::Text("Now: %s", now);
    ImGui::End();
}
