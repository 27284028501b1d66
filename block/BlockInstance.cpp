#include "block/BlockInstance.h"

#include <cstdio>
#include <cstring>

#include "block/BlockCallClock.h"
#include "block/BlockModule.h"
#include "block/BoundedText.h"
#include "block/ValueText.h"
#include "properties/FloatLists.h"

const char* const kLayerSelectorId = "layerlayerlayer";

namespace {
using BlockCallClock::Timed;

bool IsFloatType(const VornalExposedProperty& p) {
    return p.GetType() == TypeCode(ExposedPropertyType::Float);
}
bool IsFloatKind(const VornalExposedProperty& p) {
    return p.GetValueKind() == KindCode(ExposedValueKind::Float);
}
int IndexArg(const VornalExposedProperty& p) { return static_cast<int>(p.index); }

static_assert(kSentValueTextSize >= kFloatListTextBufferSize, "every float list text must fit the memo");

// The text for n floats, formatted only when they differ from what this
// property's text was last made from.
const char* FloatListText(const VornalExposedProperty& p, const float* values, int n) {
    // The memo saves only the formatting; the setters still call the block each time. The returned
    // pointer is good until the next different value for this property overwrites the buffer.
    SentValueText& sent = p.sentText;
    // For a count IsFloatListCount rejects, only the first value is compared and remembered,
    // though FormatFloatList still gets the real n. So values must hold at least one float.
    const int used = IsFloatListCount(n) ? n : 1;
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(used);
    char* text = sent.text.get();
    // Compares bits, not numbers: an unchanged NaN still matches, while 0.0 and -0.0 count as
    // different. After one float 0.5, another 0.5 returns the old text, but three floats are
    // formatted anew.
    if (!sent.fromInt && sent.floatCount == used && std::memcmp(sent.floats, values, bytes) == 0) return text;
    text[0] = '\0';
    FormatFloatList(text, kSentValueTextSize, values, n);
    sent.fromInt = false;
    sent.floatCount = used;
    std::memcpy(sent.floats, values, bytes);
    return text;
}

// Shares the buffer with FloatListText. The fromInt flag keeps the two apart, so a float 5 sent
// after an int 5 is formatted again.
const char* IntText(const VornalExposedProperty& p, int value) {
    SentValueText& sent = p.sentText;
    char* text = sent.text.get();
    if (sent.fromInt && sent.intValue == value) return text;
    std::snprintf(text, kSentValueTextSize, "%d", value);
    sent.fromInt = true;
    sent.intValue = value;
    sent.floatCount = -1;
    return text;
}
}  // namespace

BlockInstance* BlockModule::CreateInstance() {
    if (!api.MorvaneInitialiseQVB) return nullptr;
    int handle = 0;
    auto initialise = [&] { handle = BLOCK_CALL(api, MorvaneInitialiseQVB)(); };
    // A zero handle counts as failure just as a fault does; nothing has been allocated yet, so
    // there is nothing to undo.
    if (!Guarded(initialise) || handle == 0) return nullptr;
    BlockInstance* instance = new BlockInstance();
    instance->documentHandle = handle;
    // Must be set before any method that talks to the block, since MakeCurrent reads both the
    // owner and the handle.
    instance->owner = this;
    instances.push_back(instance);
    // A fault here leaves the property list half built; the instance is kept,
    // and its window shows only what stopped it.
    auto discover = [&] {
        instance->DiscoverProperties();
        instance->BuildLayers();
    };
    Guarded(discover);
    return instance;
}

// Takes the instance out of the list before destroying it, so the list never holds a dead pointer.
// A pointer that is not in the list is left alone.
void BlockModule::EndInstance(BlockInstance* instance) {
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        if (*it != instance) continue;
        instances.erase(it);
        instance->Destroy();
        delete instance;
        return;
    }
}

void BlockModule::EndInstances() {
    while (!instances.empty()) EndInstance(instances.back());
}

// The reference belongs to the selected layer or to the instance, so it must not be kept across
// DestroyLayers.
const std::vector<VornalExposedProperty*>& BlockInstance::CurrentProperties() const {
    return currentLayer ? currentLayer->properties : properties;
}

void BlockInstance::MakeCurrent() const {
    if (owner->api.MorvaneSetCurrentDocumentHandle)
        Timed([&] { BLOCK_CALL(owner->api, MorvaneSetCurrentDocumentHandle)(documentHandle); });
}

// Clears the selection first: an unknown guid leaves no layer selected and sends the block
// nothing, yet the result is still true.
bool BlockInstance::SelectLayer(const char* guid) {
    currentLayer = nullptr;
    if (!layerProperty) return true;
    MakeCurrent();
    const std::size_t length = std::strlen(guid);
    for (BlockLayer* layer : layers) {
        // The loop does not stop at a match, so among layers with equal guids the last one wins.
        if (layer->guid.size() == length && std::memcmp(layer->guid.data(), guid, length) == 0)
            currentLayer = layer;
    }
    if (currentLayer) SetInt(*layerProperty, currentLayer->index);
    return true;
}

void BlockInstance::ReadValueText(VornalExposedProperty& property) {
    MakeCurrent();
    if (!owner->api.MorvaneGetPropertyValueById) return;
    char buffer[kBlockTextBufferSize];
    // A block that reports success without writing then yields an empty text instead of stack
    // leftovers. On a zero result the previous valueText stays.
    std::memset(buffer, 0, sizeof buffer);
    if (Timed([&] { return BLOCK_CALL(owner->api, MorvaneGetPropertyValueById)(buffer, property.id.c_str()); }) != 0)
        property.valueText.assign(buffer, BoundedLength(buffer, sizeof buffer));
}

bool BlockInstance::SetValueText(const VornalExposedProperty& property, const char* text) {
    MakeCurrent();
    if (!owner->api.MorvaneSetPropertyValueById) return false;
    return Timed([&] { return BLOCK_CALL(owner->api, MorvaneSetPropertyValueById)(text, property.id.c_str()); }) != 0;
}

bool BlockInstance::SetInt(const VornalExposedProperty& property, int value) {
    MakeCurrent();
    if (!owner->api.MorvaneSetPropertyValueById) return false;
    const char* text = IntText(property, value);
    return Timed([&] { return BLOCK_CALL(owner->api, MorvaneSetPropertyValueById)(text, property.id.c_str()); }) != 0;
}

bool BlockInstance::SetFloat(const VornalExposedProperty& property, float value) {
    MakeCurrent();
    const BlockApiTable& api = owner->api;
    const bool isFloatType = IsFloatType(property);
    if (api.MorvaneSetFloatPropertyValueByIndex && isFloatType)
        return Timed([&] { return BLOCK_CALL(api, MorvaneSetFloatPropertyValueByIndex)(value, IndexArg(property)); }) != 0;
    if (api.MorvaneSetFloatPropertyValueById && isFloatType)
        return Timed([&] { return BLOCK_CALL(api, MorvaneSetFloatPropertyValueById)(value, property.id.c_str()); }) != 0;
    if (!api.MorvaneSetPropertyValueById) return false;
    const char* text = FloatListText(property, &value, 1);
    return Timed([&] { return BLOCK_CALL(api, MorvaneSetPropertyValueById)(text, property.id.c_str()); }) != 0;
}

bool BlockInstance::SetFloats(const VornalExposedProperty& property, const float* values, int count) {
    MakeCurrent();
    const BlockApiTable& api = owner->api;
    // One virtual call instead of several: this runs for every value on every frame.
    const auto* floats =
        IsFloatKind(property) ? static_cast<const VornalExposedPropertyFloat*>(&property) : nullptr;
    // The cast above relies on the Float value kind belonging only to VornalExposedPropertyFloat
    // objects. Other kinds leave floats null and go through GetType.
    const bool isFloatType = floats ? floats->type == TypeCode(ExposedPropertyType::Float) : IsFloatType(property);
    const bool isArray = floats && floats->arrayCount > 0;
    if (api.MorvaneSetFloatArrayPropertyValueByIndex && isArray)
        return Timed([&] {
                   return BLOCK_CALL(api, MorvaneSetFloatArrayPropertyValueByIndex)(values, IndexArg(property), count);
               }) != 0;
    if (api.MorvaneSetFloatArrayPropertyValueById && isArray)
        return Timed([&] {
                   return BLOCK_CALL(api, MorvaneSetFloatArrayPropertyValueById)(values, property.id.c_str(), count);
               }) != 0;
    if (api.MorvaneSetFloatPropertyValueByIndex && isFloatType && count == 1)
        return Timed([&] { return BLOCK_CALL(api, MorvaneSetFloatPropertyValueByIndex)(values[0], IndexArg(property)); }) != 0;
    if (api.MorvaneSetFloatPropertyValueById && isFloatType && count == 1)
        return Timed([&] { return BLOCK_CALL(api, MorvaneSetFloatPropertyValueById)(values[0], property.id.c_str()); }) != 0;
    if (!api.MorvaneSetPropertyValueById) return false;
    int n = count;
    // Cuts surplus values for the text path only: with count 4 and valueCount 3, three are
    // written. The array calls above pass count unchanged.
    if (isFloatType && floats && floats->valueCount < n) n = floats->valueCount;
    const char* text = FloatListText(property, values, n);
    return Timed([&] { return BLOCK_CALL(api, MorvaneSetPropertyValueById)(text, property.id.c_str()); }) != 0;
}

bool BlockInstance::Render(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv) {
    MakeCurrent();
    const BlockApiTable& api = owner->api;
    if (api.MorvaneHasExposedPropertiesChanged && BLOCK_CALL(api, MorvaneHasExposedPropertiesChanged)() != 0) {
        DiscoverProperties();
        BuildLayers();
    }
    if (!api.MorvaneRenderFrameToRenderTarget) return false;
    return BLOCK_CALL(api, MorvaneRenderFrameToRenderTarget)(texture, rtv) != 0;
}

void BlockInstance::DestroyProperties() {
    delete unfinished_;
    unfinished_ = nullptr;
    for (VornalExposedProperty* property : properties) delete property;
    properties.clear();
    delete layerProperty;
    layerProperty = nullptr;
}

void BlockInstance::DestroyLayers() {
    // Points at one of the layers about to be deleted; once null, CurrentProperties falls back to
    // the instance's own list.
    currentLayer = nullptr;
    for (BlockLayer* layer : layers) delete layer;
    layers.clear();
}

void BlockInstance::Destroy() {
    // Layers refer to the properties, so they go first and never dangle.
    DestroyLayers();
    DestroyProperties();
    // clear() keeps a vector's capacity; this asks for that memory back too.
    properties.shrink_to_fit();
    layers.shrink_to_fit();
}
