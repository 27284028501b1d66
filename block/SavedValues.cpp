#include "block/SavedValues.h"

#include "block/BlockInstance.h"
#include "properties/ExposedProperty.h"

namespace {
VornalExposedProperty* FindById(BlockInstance& instance, const std::string& id) {
    for (VornalExposedProperty* p : instance.properties)
        if (p->id == id) return p;
    return nullptr;
}
}  // namespace

SavedInstance SaveChangedValues(const BlockInstance& instance) {
    SavedInstance saved;
    if (instance.currentLayer) saved.layerGuid = instance.currentLayer->guid;
    std::string text;
    for (const VornalExposedProperty* p : instance.properties) {
        if (!SavedValueText(*p, &text) || text == p->discoveredText) continue;
        saved.values.push_back({p->id, p->GetType(), text});
    }
    return saved;
}

int RestoreSavedValues(BlockInstance& instance, const SavedInstance& saved) {
    int lost = 0;
    if (!saved.layerGuid.empty()) {
        bool found = false;
        // The search runs on after a match, so of two layers with the same GUID the later one is
        // selected.
        for (std::size_t i = 0; i < instance.layers.size(); ++i) {
            if (instance.layers[i]->guid != saved.layerGuid) continue;
            found = true;
            // The pump selects it on the next frame, as if picked in the list.
            if (instance.layerProperty) instance.layerProperty->value = static_cast<std::int32_t>(i);
        }
        if (!found) ++lost;
    }
    for (const SavedValue& value : saved.values) {
        VornalExposedProperty* p = FindById(instance, value.id);
        if (!p || (value.type >= 0 && p->GetType() != value.type) || !ApplySavedValueText(*p, value.text)) ++lost;
    }
    return lost;
}
