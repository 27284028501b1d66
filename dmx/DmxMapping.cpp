/*
 * Works out which DMX channels a property takes and turns their levels into its value. PlacementOf
 * alone decides whether and where a property is driven, and the channel queries and DriveFromDmx
 * all go through it, so what they report and what is driven stay in step.
 */
#include "dmx/DmxMapping.h"

#include "properties/PropertyValues.h"

#include <algorithm>

namespace {
constexpr int kUniverseSlots = 512;

struct Placement {
    std::int32_t offset = -1;
    bool wide = false;
    int values = 0;  // values driven
};

Placement PlacementOf(const VornalExposedProperty& p) {
    Placement place;
    if (p.readable != 0) return place;
    if (p.GetValueKind() == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const VornalExposedPropertyFloat&>(p);
        // The upper bound also protects DriveFromDmx, whose buffer holds kInlineFloatCount values.
        if (f.arrayCount > 0 || f.valueCount <= 0 || f.valueCount > kInlineFloatCount) return place;
        place = {f.dmxOffset, f.dmx16Bit != 0, f.valueCount};
    } else if (p.GetValueKind() == KindCode(ExposedValueKind::Int)) {
        const auto& n = static_cast<const VornalExposedPropertyInt&>(p);
        place = {n.dmxOffset, n.dmx16Bit != 0, 1};
    }
    // A negative offset means no channels. The offset itself stays, so DmxFirstChannel has a
    // meaning only where DmxChannelCount is above 0.
    if (place.offset < 0) place.values = 0;
    return place;
}
}  // namespace

int DmxChannelCount(const VornalExposedProperty& property) {
    const Placement place = PlacementOf(property);
    return place.values * (place.wide ? 2 : 1);
}

long long DmxFirstChannel(const VornalExposedProperty& property, int startAddress) {
    return static_cast<long long>(startAddress) + PlacementOf(property).offset;
}

bool DmxSixteenBit(const VornalExposedProperty& property) { return PlacementOf(property).wide; }

DmxDrive DriveFromDmx(VornalExposedProperty& property, const std::uint8_t* channels, int startAddress) {
    const Placement place = PlacementOf(property);
    if (place.values == 0 || startAddress < 1 || startAddress > kUniverseSlots) return DmxDrive::NotDriven;
    const int width = place.wide ? 2 : 1;
    // 64-bit: an offset near INT32_MAX from a careless block must not wrap.
    const long long first = static_cast<long long>(startAddress) - 1 + place.offset;  // 0-based
    // A property is driven whole or not at all. Three 8-bit values at offset 0 fit from address
    // 510 (509 + 3 = 512) but not from 511.
    if (first + static_cast<long long>(place.values) * width > kUniverseSlots) return DmxDrive::Outside;
    auto level = [&](int k, unsigned* full) {
        const std::uint8_t* c = channels + first + k * width;
        *full = place.wide ? 65535u : 255u;
        // The first channel is the high byte: 1 and 2 make 258.
        return place.wide ? static_cast<unsigned>(c[0]) << 8 | c[1] : c[0];
    };
    double values[kInlineFloatCount];
    if (property.GetValueKind() == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const VornalExposedPropertyFloat&>(property);
        // Colours take 0 to 1 whatever range the property states.
        const bool colour = f.type == TypeCode(ExposedPropertyType::Colour);
        const float lo = colour ? 0.0f : f.rangeMin, hi = colour ? 1.0f : f.rangeMax;
        for (int k = 0; k < place.values; ++k) {
            unsigned full = 0;
            const unsigned v = level(k, &full);
            // The ends exactly: 0 is the minimum and full the maximum, whatever rounding does between.
            const float x = v == 0 ? lo : v == full ? hi : lo + (hi - lo) * static_cast<float>(v) / static_cast<float>(full);
            values[k] = x;
        }
    } else {
        unsigned full = 0;
        // An int takes the raw level, up to 255 or 65535, with no scaling to a range.
        values[0] = level(0, &full);
    }
    // A list's level beyond its last entry picks the last; a list without entries is not driven.
    return WriteNumbers(property, values, place.values, RangeRule::AsGiven) ? DmxDrive::NotDriven : DmxDrive::Driven;
}
