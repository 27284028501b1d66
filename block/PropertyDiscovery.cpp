#include "block/PropertyDiscovery.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/BoundedText.h"
#include "block/ListParsing.h"
#include "properties/PropertyText.h"
#include "properties/PropertyTypeText.h"

// An arrayCount of 0 means a plain value: 16 floats per element give 16 for a count of 0 and 48
// for a count of 3. The product is formed in 64 bits because the count comes from the block and
// could overflow an int. A total above the limit gives -1.
std::int64_t PropertyFloatTotal(int floatsPerElement, std::int32_t arrayCount) {
    const std::int64_t total =
        arrayCount != 0 ? std::int64_t(floatsPerElement) * arrayCount : std::int64_t(floatsPerElement);
    return total > kMaxPropertyFloats ? -1 : total;
}

namespace {
// Every text of one property as the block reported it, read within its buffer.
struct PropertyTexts {
    char id[kBlockTextBufferSize];
    char name[kBlockTextBufferSize];
    char group[kBlockTextBufferSize];
    char type[kBlockTextBufferSize + 1];  // one spare zero: the type text is compared as C text
    char value[kBlockTextBufferSize];
};

void FillCommon(VornalExposedProperty& p, const char* id, const PropertyTexts& t, int index,
                std::int32_t readable) {
    p.id = id;
    p.name = BoundedString(t.name, sizeof t.name);
    p.group = BoundedString(t.group, sizeof t.group);
    p.valueText = BoundedString(t.value, sizeof t.value);
    p.index = static_cast<std::uint32_t>(index);
    p.readable = readable;
}

// Each maker hands its new property to `unfinished` before it calls the block again.
VornalExposedPropertyString* MakeString(const BlockApiTable& api, const char* id, const PropertyTexts& t,
                                        VornalExposedProperty** unfinished) {
    auto* p = new VornalExposedPropertyString();
    *unfinished = p;
    p->initialText = BoundedString(t.value, sizeof t.value);
    if (api.MorvaneGetUnicodeStringPropertyValueById) {
        BlockWideChar wide[kBlockUnicodeBufferUnits];
        std::memset(wide, 0, sizeof wide);
        if (BLOCK_CALL(api, MorvaneGetUnicodeStringPropertyValueById)(wide, id) != 0)
            p->unicodeText = BoundedWideString(wide, kBlockUnicodeBufferUnits);
    }
    const std::size_t n = std::min<std::size_t>(p->initialText.size(), kStringEditBufferSize - 1);
    std::memcpy(p->editBuffer, p->initialText.data(), n);
    p->editBuffer[n] = '\0';
    return p;
}

VornalExposedPropertyInt* MakeInt(const BlockApiTable& api, const char* id, const PropertyTexts& t,
                                  VornalExposedProperty** unfinished) {
    auto* p = new VornalExposedPropertyInt();
    *unfinished = p;
    p->value = ParseDecimalInt(t.value, sizeof t.value);
    char list[kBlockEnumListBufferSize];
    std::memset(list, 0, sizeof list);
    if (BLOCK_CALL(api, MorvaneGetPropertyEnumsById)(list, id) != 0) p->enums = ParseEntryList(list, sizeof list);
    if (std::strcmp(t.type, "enum") == 0 && !p->enums.empty())
        p->type = TypeCode(ExposedPropertyType::Enum);
    else if (std::strcmp(t.type, "resource") == 0)
        p->type = TypeCode(ExposedPropertyType::Resource);
    else
        p->type = TypeCode(ExposedPropertyType::Int);
    if (api.MorvaneGetPropertyDMXOffset) p->dmxOffset = BLOCK_CALL(api, MorvaneGetPropertyDMXOffset)(id);
    if (api.MorvaneGetPropertyDMX16Bit) p->dmx16Bit = BLOCK_CALL(api, MorvaneGetPropertyDMX16Bit)(id);
    return p;
}

VornalExposedPropertyFloat* MakeFloat(const BlockApiTable& api, const char* id, const PropertyTexts& t,
                                      std::int32_t arrayCount, VornalExposedProperty** unfinished) {
    const FloatTypeShape shape = FloatShapeOfTypeText(t.type);
    const std::int64_t total = PropertyFloatTotal(shape.floatsPerElement, arrayCount);
    if (total < 0) return nullptr;

    auto* p = new VornalExposedPropertyFloat();
    *unfinished = p;
    p->rangeMin = 0.0f;
    p->rangeMax = 1.0f;
    p->valueCount = 0;
    p->dmxOffset = -1;
    p->dmx16Bit = 0;
    p->arrayCount = arrayCount;
    p->type = shape.type;
    if (total > kInlineFloatCount) {
        p->heapValues = new (std::nothrow) float[static_cast<std::size_t>(total)]();
        if (!p->heapValues) {
            *unfinished = nullptr;
            delete p;
            return nullptr;
        }
    }
    const int count = static_cast<int>(total);
    if (api.MorvaneGetFloatArrayPropertyValueById) {
        BLOCK_CALL(api, MorvaneGetFloatArrayPropertyValueById)(p->Values(), id, count);
        p->valueCount = count;
    } else {
        p->valueCount = ParseValueList(t.value, sizeof t.value, p->Values(), count);
    }
    BLOCK_CALL(api, MorvaneGetPropertyRangeById)(&p->rangeMin, &p->rangeMax, id);
    const float first = p->Values()[0];
    if (!(first > p->rangeMin)) p->rangeMin = first;
    if (!(p->rangeMax > first)) p->rangeMax = first;
    if (api.MorvaneGetPropertyDMXOffset) p->dmxOffset = BLOCK_CALL(api, MorvaneGetPropertyDMXOffset)(id);
    if (api.MorvaneGetPropertyDMX16Bit) p->dmx16Bit = BLOCK_CALL(api, MorvaneGetPropertyDMX16Bit)(id);
    return p;
}

// These calls are made without a test further on. The other calls are optional and are tested
// where they are used.
bool HasDiscoveryEntryPoints(const BlockApiTable& api) {
    return api.MorvaneGetNumProperties && api.MorvaneGetPropertyUniqueIdByIndex &&
           api.MorvaneGetPropertyNameById && api.MorvaneGetPropertyGroupNameById &&
           api.MorvaneGetPropertyTypeById && api.MorvaneGetPropertyValueById &&
           api.MorvaneGetPropertyEnumsById && api.MorvaneGetPropertyRangeById;
}
}  // namespace

bool BlockInstance::DiscoverProperties() {
    MakeCurrent();
    const BlockApiTable& api = owner->api;
    if (!HasDiscoveryEntryPoints(api)) return false;

    DestroyLayers();
    DestroyProperties();

    int count = BLOCK_CALL(api, MorvaneGetNumProperties)();
    if (count <= 0) return true;
    if (count > kMaxDiscoveredProperties) count = kMaxDiscoveredProperties;

    PropertyTexts t;
    for (int i = 0; i < count; ++i) {
        std::memset(t.id, 0, sizeof t.id);
        if (BLOCK_CALL(api, MorvaneGetPropertyUniqueIdByIndex)(t.id, i) == 0) continue;
        // The id as C text of its own, not a std::string: see unfinished_.
        char id[kBlockTextBufferSize + 1];
        std::memcpy(id, t.id, sizeof t.id);
        id[kBlockTextBufferSize] = '\0';

        std::memset(t.name, 0, sizeof t.name);
        std::memset(t.group, 0, sizeof t.group);
        std::memset(t.type, 0, sizeof t.type);
        BLOCK_CALL(api, MorvaneGetPropertyNameById)(t.name, id);
        BLOCK_CALL(api, MorvaneGetPropertyGroupNameById)(t.group, id);
        BLOCK_CALL(api, MorvaneGetPropertyTypeById)(t.type, id);
        t.type[kBlockTextBufferSize] = '\0';

        std::int32_t arrayCount =
            api.MorvaneGetPropertyArrayElementCount ? BLOCK_CALL(api, MorvaneGetPropertyArrayElementCount)(id) : 0;
        // A negative element count makes no sense as an array: read it as a plain value.
        if (arrayCount < 0) arrayCount = 0;

        std::memset(t.value, 0, sizeof t.value);
        if (arrayCount == 0) BLOCK_CALL(api, MorvaneGetPropertyValueById)(t.value, id);
        const std::int32_t readable = api.MorvaneGetPropertyReadable ? BLOCK_CALL(api, MorvaneGetPropertyReadable)(id) : 0;

        VornalExposedProperty* made = nullptr;
        switch (ClassifyTypeText(t.type)) {
        case PropertyClass::Image: made = new VornalExposedPropertyImage(); break;
        case PropertyClass::String: made = MakeString(api, id, t, &unfinished_); break;
        case PropertyClass::Int: made = MakeInt(api, id, t, &unfinished_); break;
        case PropertyClass::Float: made = MakeFloat(api, id, t, arrayCount, &unfinished_); break;
        case PropertyClass::None: break;
        }
        // No block call from here on: the property goes where it belongs.
        unfinished_ = nullptr;
        if (!made) continue;
        FillCommon(*made, id, t, i, readable);
        SavedValueText(*made, &made->discoveredText);

        if (made->GetValueKind() == KindCode(ExposedValueKind::Int) && std::strcmp(id, kLayerSelectorId) == 0) {
            if (!layerProperty)
                layerProperty = static_cast<VornalExposedPropertyInt*>(made);
            else
                delete made;  // only the first selector counts
            continue;
        }
        properties.push_back(made);
    }
    return true;
}

bool BlockInstance::BuildLayers() {
    MakeCurrent();
    DestroyLayers();
    if (!layerProperty) return true;
    const BlockApiTable& api = owner->api;
    if (!api.MorvaneGetLayerGUID) return true;

    char guid[kBlockLayerGuidBufferSize];
    const int entryCount = static_cast<int>(layerProperty->enums.size());
    for (int i = 0; i < entryCount; ++i) {
        std::memset(guid, 0, sizeof guid);
        if (BLOCK_CALL(api, MorvaneGetLayerGUID)(guid, i) == 0) continue;
        // Listed before the block is asked about it: a fault then leaves it where it is freed.
        auto* layer = new BlockLayer();
        layers.push_back(layer);
        layer->guid = BoundedString(guid, sizeof guid);
        layer->name = layerProperty->enums[static_cast<std::size_t>(i)];
        layer->index = i;
        if (api.MorvaneIsPropertyActiveInLayer) {
            for (VornalExposedProperty* p : properties)
                if (BLOCK_CALL(api, MorvaneIsPropertyActiveInLayer)(p->id.c_str(), layer->guid.c_str()) != 0)
                    layer->properties.push_back(p);
        } else {
            layer->properties = properties;
        }
    }
    if (!layers.empty()) SelectLayer(layers.front()->guid.c_str());
    return true;
}
