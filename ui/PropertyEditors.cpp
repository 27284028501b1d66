#include "ui/PropertyEditors.h"

#include <cstdio>
#include <string>
#include <vector>

#include "block/BlockInstance.h"
#include "imgui.h"
#include "properties/ExposedProperty.h"
#include "ui/GeneratedArrayValues.h"

namespace {
using Float = VornalExposedPropertyFloat;
using Int = VornalExposedPropertyInt;
using String = VornalExposedPropertyString;

// Item texts point into the property's own entries: nothing is copied.
int ListItems(const std::vector<std::string>& entries, const char* items[kListBoxItemLimit]) {
    int n = 0;
    for (; n < kListBoxItemLimit && n < static_cast<int>(entries.size()); ++n)
        items[n] = entries[static_cast<std::size_t>(n)].c_str();
    return n;
}

void ListBox(const char* label, Int& p) {
    const char* items[kListBoxItemLimit];
    const int count = ListItems(p.enums, items);
    ImGui::ListBox(label, &p.value, items, count);
}

// One labelled slider over a run of floats, with a suffix on the label.
void SliderRun(const char* label, const char* suffix, float* v, int n, float lo, float hi) {
    char text[kPropertyLabelSize];
    std::snprintf(text, sizeof text, "%s%s", label, suffix);
    switch (n) {
        case 2: ImGui::SliderFloat2(text, v, lo, hi); break;
        case 3: ImGui::SliderFloat3(text, v, lo, hi); break;
        case 4: ImGui::SliderFloat4(text, v, lo, hi); break;
        default: ImGui::SliderFloat(text, v, lo, hi); break;
    }
}

void EditLayerSelector(BlockInstance& instance) {
    Int& selector = *instance.layerProperty;
    const int i = selector.value;
    if (i >= 0 && i < static_cast<int>(instance.layers.size()) &&
        instance.layers[static_cast<std::size_t>(i)] != instance.currentLayer)
        instance.SelectLayer(instance.layers[static_cast<std::size_t>(i)]->guid.c_str());
    instance.SetInt(selector, selector.value);
    ImGui::PushID("layer selector");
    ListBox(selector.name.c_str(), selector);
    ImGui::PopID();
}

void ShowReadout(BlockInstance& instance, VornalExposedProperty& p, const char* label) {
    instance.ReadValueText(p);
    ImGui::Text("%s : %s", label, p.valueText.c_str());
}

void PumpFloatArray(BlockInstance& instance, Float& p, GeneratedArrayValues& generated) {
    int count = 0;
    const float* values = generated.Fill(p.type, p.arrayCount, &count);
    instance.SetFloats(p, values, count);
}

void EditFloat(BlockInstance& instance, Float& p, const char* label) {
    float* v = p.Values();
    switch (p.valueCount) {
        case 1:
            instance.SetFloat(p, v[0]);
            ImGui::SliderFloat(label, v, p.rangeMin, p.rangeMax);
            break;
        case 2:
        case 3:
        case 4:
            instance.SetFloats(p, v, p.valueCount);
            SliderRun(label, "", v, p.valueCount, p.rangeMin, p.rangeMax);
            break;
        default:
            break;  // no shape the panel can edit
    }
}

void EditColour(BlockInstance& instance, Float& p, const char* label) {
    instance.SetFloats(p, p.Values(), p.valueCount);
    // Always four channels: the inline storage holds at least that many floats.
    ImGui::ColorEdit4(label, p.Values());
}

void EditPosQuat(BlockInstance& instance, Float& p, const char* label) {
    if (p.valueCount != 7) return;
    float* v = p.Values();
    instance.SetFloats(p, v, 7);
    SliderRun(label, " (Position)", v, 3, -100.0f, 100.0f);
    SliderRun(label, " (Rot Quat)", v + 3, 4, -1.0f, 1.0f);
}

void EditCameraParams(BlockInstance& instance, Float& p, const char* label) {
    if (p.valueCount != 13) return;
    float* v = p.Values();
    instance.SetFloats(p, v, 13);
    SliderRun(label, " (Position)", v, 3, -100.0f, 100.0f);
    SliderRun(label, " (Rot Quat)", v + 3, 4, -1.0f, 1.0f);
    SliderRun(label, " (Proj Scale)", v + 7, 2, 0.0f, 10.0f);
    SliderRun(label, " (Near Far)", v + 9, 2, 0.001f, 1000.0f);
    SliderRun(label, " (Proj Offset)", v + 11, 2, -1.0f, 1.0f);
}

void EditInt(BlockInstance& instance, Int& p, const char* label) {
    instance.SetInt(p, p.value);
    ImGui::InputInt(label, &p.value);
}

void EditString(BlockInstance& instance, String& p, const char* label) {
    instance.SetValueText(p, p.editBuffer);
    ImGui::InputText(label, p.editBuffer, sizeof p.editBuffer);
}

void ShowImage(const VornalExposedProperty& p) { ImGui::Text("Exposed Image: %s", p.name.c_str()); }

void EditList(BlockInstance& instance, Int& p) {
    instance.SetInt(p, p.value);
    ListBox(p.name.c_str(), p);
}

void DrawPropertyRow(BlockInstance& instance, VornalExposedProperty& p, GeneratedArrayValues& generated) {
    char label[kPropertyLabelSize];
    FormatPropertyLabel(label, sizeof label, p);
    if (p.readable != 0) {
        ShowReadout(instance, p, label);
        return;
    }
    const bool isFloat = p.GetValueKind() == KindCode(ExposedValueKind::Float);
    if (isFloat && static_cast<Float&>(p).arrayCount > 0) {
        PumpFloatArray(instance, static_cast<Float&>(p), generated);
        return;
    }
    switch (static_cast<ExposedPropertyType>(p.GetType())) {
        case ExposedPropertyType::Float: EditFloat(instance, static_cast<Float&>(p), label); break;
        case ExposedPropertyType::Colour: EditColour(instance, static_cast<Float&>(p), label); break;
        case ExposedPropertyType::Int: EditInt(instance, static_cast<Int&>(p), label); break;
        case ExposedPropertyType::String: EditString(instance, static_cast<String&>(p), label); break;
        case ExposedPropertyType::Image: ShowImage(p); break;
        case ExposedPropertyType::Resource:
        case ExposedPropertyType::Enum: EditList(instance, static_cast<Int&>(p)); break;
        case ExposedPropertyType::PosQuat: EditPosQuat(instance, static_cast<Float&>(p), label); break;
        case ExposedPropertyType::CameraParams: EditCameraParams(instance, static_cast<Float&>(p), label); break;
        default: break;  // transform lists without entries: nothing to edit
    }
}
}  // namespace

void FormatPropertyLabel(char* out, std::size_t size, const VornalExposedProperty& property) {
    std::snprintf(out, size, "%s.%s", property.group.c_str(), property.name.c_str());
}

void DrawInstanceEditors(BlockInstance& instance, GeneratedArrayValues& generated) {
    if (instance.layerProperty) EditLayerSelector(instance);
    // Read after the selector: choosing a layer may just have changed the list.
    const std::vector<VornalExposedProperty*>& rows = instance.CurrentProperties();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Properties may share group and name; each widget still edits its own.
        ImGui::PushID(static_cast<int>(i));
        DrawPropertyRow(instance, *rows[i], generated);
        ImGui::PopID();
    }
}
