#include "block/ValuePump.h"

#include "block/BlockApi.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/GeneratedArrayValues.h"
#include "properties/ExposedProperty.h"
#include "properties/FloatLists.h"

namespace {
using Float = VornalExposedPropertyFloat;
using Int = VornalExposedPropertyInt;
using String = VornalExposedPropertyString;

// The selector's block calls: switch to the layer the list box chose last
// frame, then send the selector's value.
void PumpLayerSelector(BlockInstance& instance) {
    Int& selector = *instance.layerProperty;
    instance.owner->sending = &selector;
    const int i = selector.value;
    if (i >= 0 && i < static_cast<int>(instance.layers.size()) &&
        instance.layers[static_cast<std::size_t>(i)] != instance.currentLayer)
        instance.SelectLayer(instance.layers[static_cast<std::size_t>(i)]->guid.c_str());
    instance.SetInt(selector, selector.value);
    instance.owner->sending = nullptr;
}

// The duration queries go to the library's current document, which is that of
// the instance a call last made current; every instance loads the same file.
void ReadDurations(BlockInstance& instance) {
    const BlockApiTable& api = instance.owner->api;
    instance.hasLayerDuration = instance.currentLayer && api.MorvaneGetLayerDuration &&
                                BLOCK_CALL(api, MorvaneGetLayerDuration)(&instance.layerDuration,
                                                                         instance.currentLayer->guid.c_str()) != 0;
    instance.hasBlockDuration =
        api.MorvaneGetBlockDuration && BLOCK_CALL(api, MorvaneGetBlockDuration)(&instance.blockDuration) != 0;
}
}  // namespace

namespace {
void SendValue(BlockInstance& instance, VornalExposedProperty& p, GeneratedArrayValues& generated) {
    // The kind tells the class, whose own field then gives the type: one
    // virtual call per value and frame.
    const std::int32_t kind = p.GetValueKind();
    if (kind == KindCode(ExposedValueKind::Float)) {
        auto& f = static_cast<Float&>(p);
        const auto type = static_cast<ExposedPropertyType>(f.type);
        if (f.arrayCount > 0) {
            int count = 0;
            const float* values = generated.Fill(f.type, f.arrayCount, &count);
            instance.SetFloats(p, values, count);
            return;
        }
        const int n = f.valueCount;
        if (type == ExposedPropertyType::Float && n == 1) instance.SetFloat(p, f.Values()[0]);
        if (SendsFloatList(type, n)) instance.SetFloats(p, f.Values(), n);
        return;
    }
    // Int, Resource and Enum share the integer class; images are fed by the frame loop.
    if (kind == KindCode(ExposedValueKind::Int)) instance.SetInt(p, static_cast<Int&>(p).value);
    if (kind == KindCode(ExposedValueKind::String)) instance.SetValueText(p, static_cast<String&>(p).editBuffer);
}
}  // namespace

void SendPropertyValue(BlockInstance& instance, VornalExposedProperty& p, GeneratedArrayValues& generated) {
    if (p.readable != 0) return;  // read-outs are only ever read
    // Plain stores, not a scope guard: a guarded section that faults is left
    // by a jump, and MarkFaulted clears it then.
    instance.owner->sending = &p;
    SendValue(instance, p, generated);
    instance.owner->sending = nullptr;
}

void PumpInstanceValues(BlockInstance& instance, GeneratedArrayValues& generated) {
    if (instance.layerProperty) PumpLayerSelector(instance);
    // Read after the selector: choosing a layer may just have changed the list.
    for (VornalExposedProperty* p : instance.CurrentProperties()) {
        if (p->readable != 0)
            instance.ReadValueText(*p);
        else
            SendPropertyValue(instance, *p, generated);
    }
}

void SendRestoredValues(BlockInstance& instance, GeneratedArrayValues& generated) {
    auto send = [&] { PumpInstanceValues(instance, generated); };
    instance.owner->restoring = true;
    instance.owner->Guarded(send);
    instance.owner->restoring = false;
}

void PumpInstance(BlockInstance& instance, GeneratedArrayValues& generated) {
    auto pump = [&] {
        ReadDurations(instance);
        PumpInstanceValues(instance, generated);
    };
    instance.owner->Guarded(pump);
}
