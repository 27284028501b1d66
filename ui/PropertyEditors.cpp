/*
 * Draws the editors of one instance with Dear ImGui and collects the texts they show for glyph
 * coverage. DrawInstanceEditors draws the layer selector, then passes each current property to
 * DrawPropertyRow, which shows a read-out or lets DrawWidget pick the widget by type code. Widgets
 * write straight into the property object. For the selector and the rows other than images, the
 * old value is therefore captured before the widget runs and handed to the EditTracker after it.
 */
#include "ui/PropertyEditors.h"

#include <cstdio>
#include <string>
#include <vector>

#include "audio/AudioMapping.h"
#include "automation/InstanceAutomation.h"
#include "block/BlockInstance.h"
#include "properties/PropertyText.h"
#include "imgui.h"
#include "inputs/InstanceInputs.h"
#include "inputs/PropertyDrivers.h"
#include "osc/OscAddress.h"
#include "properties/ExposedProperty.h"
#include "properties/FloatLists.h"
#include "ui/AudioMappingWindow.h"
#include "ui/AutomationWindow.h"
#include "ui/EditTracker.h"
#include "ui/GlyphCoverage.h"
#include "ui/ImageInputEditor.h"

namespace {
using Float = VornalExposedPropertyFloat;
using Int = VornalExposedPropertyInt;
using String = VornalExposedPropertyString;

// Item texts point into the property's own entries: nothing is copied.
int ListItems(const std::vector<std::string>& entries, const char* items[kListBoxItemLimit]) {
    int n = 0;
    // Both limits hold at once, so an empty list gives 0 and a long one stops where the caller's
    // array ends.
    for (; n < kListBoxItemLimit && n < static_cast<int>(entries.size()); ++n)
        items[n] = entries[static_cast<std::size_t>(n)].c_str();
    return n;
}

void ListBox(const char* label, Int& p) {
    const char* items[kListBoxItemLimit];
    const int count = ListItems(p.enums, items);
    // The value is the index of the chosen entry. With 300 entries only 0 to 255 are listed, so a
    // value of 280 highlights nothing and stays as it is until an entry is clicked.
    ImGui::ListBox(label, &p.value, items, count);
}

// One labelled slider over a run of floats, with a suffix on the label.
void SliderRun(const char* label, const char* suffix, float* v, int n, float lo, float hi) {
    // Dear ImGui derives a widget's identity from its label, so the suffix also keeps the sliders
    // of one row apart. A text that does not fit is cut.
    char text[kPropertyLabelSize];
    std::snprintf(text, sizeof text, "%s%s", label, suffix);
    switch (n) {
        case 2: ImGui::SliderFloat2(text, v, lo, hi); break;
        case 3: ImGui::SliderFloat3(text, v, lo, hi); break;
        case 4: ImGui::SliderFloat4(text, v, lo, hi); break;
        default: ImGui::SliderFloat(text, v, lo, hi); break;
    }
}

void EditLayerSelector(BlockInstance& instance, EditorContext& context) {
    ImGui::PushID("layer selector");
    // The list box changes the layer value at once, so the snapshot has to come first.
    const ValueSnapshot before = TakeSnapshot(*instance.layerProperty);
    ImGui::BeginGroup();
    ListBox(instance.layerProperty->name.c_str(), *instance.layerProperty);
    ImGui::EndGroup();
    if (context.edits) context.edits->TrackProperty(instance, *instance.layerProperty, before, ImGui::IsItemActive());
    ImGui::PopID();
}

void ShowReadout(VornalExposedProperty& p, const char* label) { ImGui::Text("%s : %s", label, p.valueText.c_str()); }

// Widgets, one per kind. Each edits the property object in place; the value
// reaches the block when the next frame sends it.
void EditFloat(Float& p, const char* label) {
    // One to four floats get a slider each, within the property's own range; a count of 0 or above
    // 4 draws nothing.
    if (p.valueCount == 1) ImGui::SliderFloat(label, p.Values(), p.rangeMin, p.rangeMax);
    if (p.valueCount >= 2 && p.valueCount <= 4) SliderRun(label, "", p.Values(), p.valueCount, p.rangeMin, p.rangeMax);
}

// Always four channels: the inline storage holds at least that many floats.
void EditColour(Float& p, const char* label) { ImGui::ColorEdit4(label, p.Values()); }

void EditPosQuat(Float& p, const char* label) {
    // Floats 0 to 2 are the position and 3 to 6 the quaternion. With fewer than seven the fixed
    // offsets would run past the values, so any other count draws nothing.
    if (p.valueCount != 7) return;
    float* v = p.Values();
    SliderRun(label, " (Position)", v, 3, -100.0f, 100.0f);
    SliderRun(label, " (Rot Quat)", v + 3, 4, -1.0f, 1.0f);
}

void EditCameraParams(Float& p, const char* label) {
    // Five runs laid end to end: position at 0, rotation at 3, projection scale at 7, near and far
    // at 9, projection offset at 11. Their lengths 3 + 4 + 2 + 2 + 2 make the 13 required here.
    if (p.valueCount != 13) return;
    float* v = p.Values();
    SliderRun(label, " (Position)", v, 3, -100.0f, 100.0f);
    SliderRun(label, " (Rot Quat)", v + 3, 4, -1.0f, 1.0f);
    SliderRun(label, " (Proj Scale)", v + 7, 2, 0.0f, 10.0f);
    SliderRun(label, " (Near Far)", v + 9, 2, 0.001f, 1000.0f);
    SliderRun(label, " (Proj Offset)", v + 11, 2, -1.0f, 1.0f);
}

void EditInt(Int& p, const char* label) { ImGui::InputInt(label, &p.value); }

void EditString(String& p, const char* label) { ImGui::InputText(label, p.editBuffer, sizeof p.editBuffer); }

// The label is the bare name, without the group that FormatPropertyLabel puts in front.
void EditList(Int& p) { ListBox(p.name.c_str(), p); }

void DrawWidget(BlockInstance& instance, VornalExposedProperty& p, const char* label, EditorContext& context) {
    // The casts are unchecked, so the type code must match the object's real class. Colours share
    // the Float class, and resources and enums share Int with its list of entries.
    switch (static_cast<ExposedPropertyType>(p.GetType())) {
        case ExposedPropertyType::Float: EditFloat(static_cast<Float&>(p), label); break;
        case ExposedPropertyType::Colour: EditColour(static_cast<Float&>(p), label); break;
        case ExposedPropertyType::Int: EditInt(static_cast<Int&>(p), label); break;
        case ExposedPropertyType::String: EditString(static_cast<String&>(p), label); break;
        case ExposedPropertyType::Image: DrawImageInput(instance, p, context.all, context.edits, context.commands); break;
        case ExposedPropertyType::Resource:
        case ExposedPropertyType::Enum: EditList(static_cast<Int&>(p)); break;
        case ExposedPropertyType::PosQuat: EditPosQuat(static_cast<Float&>(p), label); break;
        case ExposedPropertyType::CameraParams: EditCameraParams(static_cast<Float&>(p), label); break;
        default: break;  // transform lists without entries: nothing to edit
    }
}

bool IsFloatArray(const VornalExposedProperty& p) {
    // The kind is tested first because the cast to Float is valid only for that kind.
    return p.GetValueKind() == KindCode(ExposedValueKind::Float) && static_cast<const Float&>(p).arrayCount > 0;
}

// The row's right-click menu.
void RowMenu(BlockInstance& instance, VornalExposedProperty& p, const char* label, EditorContext& context) {
    // This asks about the last item drawn, so it has to run right after the row's group closes.
    // The popup has the same name in every row; the index pushed by DrawInstanceEditors tells them
    // apart.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) && ImGui::IsItemHovered()) ImGui::OpenPopup("row menu");
    if (!ImGui::BeginPopup("row menu")) return;
    if (ImGui::MenuItem("Copy OSC Address"))
        ImGui::SetClipboardText(OscPropertyAddress(context.number, p.id).c_str());
    if (CanAutomate(p) && context.automation && ImGui::MenuItem("Automate.."))
        context.automation->Open(instance, context.number, p, label);
    if (CanDriveByAudio(p) && context.audioMapping && ImGui::MenuItem("Drive by Audio.."))
        context.audioMapping->Open(instance, context.number, p, label);
    if (ImGui::MenuItem("Reset to the block's value")) {
        std::string before;
        SavedValueText(p, &before);
        // Applying comes first in the condition, so the reset also works without an EditTracker,
        // and an undo step is recorded only when it succeeded.
        if (ApplySavedValueText(p, p.discoveredText) && context.edits)
            context.edits->RecordValue(instance, p, before, p.discoveredText);
    }
    ImGui::EndPopup();
}

void DrawPropertyRow(BlockInstance& instance, VornalExposedProperty& p, EditorContext& context) {
    char label[kPropertyLabelSize];
    FormatPropertyLabel(label, sizeof label, p);
    if (p.readable != 0) {
        ShowReadout(p, label);
        return;
    }
    if (IsFloatArray(p)) return;
    // DrawImageInput is handed the tracker and the command queue itself, so an image row skips the
    // snapshot, the driver note and the menu below.
    if (p.GetType() == TypeCode(ExposedPropertyType::Image)) {
        DrawWidget(instance, p, label, context);
        return;
    }
    // A wave or the sound sets the value every frame: the row shows it and takes no drags.
    // DMX and OSC set it when a frame or a message comes: the row says so and stays editable.
    const PropertyDriver driver = context.inputs ? DriverOf(*context.inputs, instance, p) : PropertyDriver::None;
    const bool held = DriverHoldsValue(driver);
    const ValueSnapshot before = TakeSnapshot(p);
    // The group turns the row into a single item. For a position with a quaternion, IsItemActive
    // is then true while either slider is dragged, and the menu opens from anywhere on the row.
    ImGui::BeginGroup();
    if (held) ImGui::BeginDisabled();
    DrawWidget(instance, p, label, context);
    // The disabled state ends before the group does, so a held row as a whole still takes the
    // right-click for its menu.
    if (held) ImGui::EndDisabled();
    if (driver != PropertyDriver::None) {
        ImGui::SameLine();
        ImGui::TextDisabled("(driven by %s)", PropertyDriverName(driver));
    }
    ImGui::EndGroup();
    if (context.edits) context.edits->TrackProperty(instance, p, before, ImGui::IsItemActive());
    RowMenu(instance, p, label, context);
}
}  // namespace

void FormatPropertyLabel(char* out, std::size_t size, const VornalExposedProperty& property) {
    std::snprintf(out, size, "%s.%s", property.group.c_str(), property.name.c_str());
}

namespace {
void NoteListEntries(const std::vector<std::string>& entries, GlyphCoverage& glyphs) {
    // Uses the same limit as ListItems, since entries past it are not shown and need no glyphs.
    for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(kListBoxItemLimit); ++i)
        glyphs.Note(entries[i]);
}
}  // namespace

void NoteInstanceTexts(const BlockInstance& instance, GlyphCoverage& glyphs) {
    if (instance.layerProperty) {
        glyphs.Note(instance.layerProperty->name);
        NoteListEntries(instance.layerProperty->enums, glyphs);
    }
    for (const VornalExposedProperty* p : instance.CurrentProperties()) {
        glyphs.Note(p->group);
        glyphs.Note(p->name);
        if (p->readable != 0) glyphs.Note(p->valueText);
        // The kind decides which class the cast may use; other kinds have no further text to note.
        const std::int32_t kind = p->GetValueKind();
        if (kind == KindCode(ExposedValueKind::String))
            glyphs.Note(static_cast<const String*>(p)->editBuffer);
        else if (kind == KindCode(ExposedValueKind::Int))
            NoteListEntries(static_cast<const Int*>(p)->enums, glyphs);
    }
}

void DrawInstanceEditors(BlockInstance& instance, EditorContext& context) {
    if (instance.layerProperty) EditLayerSelector(instance, context);
    // Asked for after the selector has run, because that may have changed the layer value in this
    // same frame.
    const std::vector<VornalExposedProperty*>& rows = instance.CurrentProperties();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Properties may share group and name; each widget still edits its own.
        ImGui::PushID(static_cast<int>(i));
        DrawPropertyRow(instance, *rows[i], context);
        ImGui::PopID();
    }
}
