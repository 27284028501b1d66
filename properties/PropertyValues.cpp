/*
 * Checks and stores values in a property object, whichever caller they come from. Each writer
 * first asks WhyNotWritable, then checks the kind before casting to the subclass, and stores only
 * once nothing can refuse the value any more. Null means written; a returned reason means the
 * property is unchanged. The reasons are string literals, so callers may keep the pointer and must
 * not free it.
 */
#include "properties/PropertyValues.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "properties/ExposedProperty.h"

namespace {
using Float = VornalExposedPropertyFloat;
using Int = VornalExposedPropertyInt;
using String = VornalExposedPropertyString;

// Rounds halves upwards: 2.5 gives 3 and -2.5 gives -2. The limits are compared as doubles before
// the cast, because casting an out-of-range double is undefined. NaN would pass both comparisons,
// so the caller must rule it out first.
std::int32_t ToInt(double v) {
    const double r = std::floor(v + 0.5);
    return r <= -2147483648.0 ? INT32_MIN : r >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(r);
}

float Fit(double v, const Float& f, RangeRule rule) {
    if (rule == RangeRule::Clamp) {
        const auto type = static_cast<ExposedPropertyType>(f.type);
        double lo = f.rangeMin, hi = f.rangeMax;
        // Colours are held to 0..1 whatever range the property carries.
        if (type == ExposedPropertyType::Colour) {
            lo = 0.0;
            hi = 1.0;
        }
        const bool ranged = type == ExposedPropertyType::Colour || type == ExposedPropertyType::Float;
        // Other types, such as PosQuat, are not limited, and a range whose minimum is above its
        // maximum is ignored. NaN fails both comparisons and passes through unchanged.
        if (ranged && lo <= hi) v = v < lo ? lo : v > hi ? hi : v;
    }
    return static_cast<float>(v);
}

bool IsKind(const VornalExposedProperty& p, ExposedValueKind kind) { return p.GetValueKind() == KindCode(kind); }
}  // namespace

// An Enum or Resource counts as a list even with no entries; the writers then refuse it with a
// reason of its own.
bool IsListProperty(const VornalExposedProperty& p) {
    if (!IsKind(p, ExposedValueKind::Int)) return false;
    const auto& n = static_cast<const Int&>(p);
    return n.type == TypeCode(ExposedPropertyType::Enum) || n.type == TypeCode(ExposedPropertyType::Resource) ||
           !n.enums.empty();
}

const char* WhyNotWritable(const VornalExposedProperty& p) {
    if (p.readable != 0) return "a read-out: not set from outside";
    if (IsKind(p, ExposedValueKind::Image)) return "an image: fed by its image input";
    if (IsKind(p, ExposedValueKind::Float)) {
        const auto& f = static_cast<const Float&>(p);
        if (f.arrayCount > 0) return "a generated list: not set from outside";
        // The writers index Values() up to valueCount on the strength of this test, and the inline
        // array holds kInlineFloatCount floats.
        if (f.valueCount <= 0 || f.valueCount > kInlineFloatCount) return "has no values to set";
    }
    return nullptr;
}

const char* WriteNumbers(VornalExposedProperty& p, const double* values, int count, RangeRule rule, int first) {
    if (const char* why = WhyNotWritable(p)) return why;
    if (IsKind(p, ExposedValueKind::Float)) {
        auto& f = static_cast<Float&>(p);
        // `first` allows part of a value to be set: with 4 values, first 1 and count 2 change the
        // second and third only.
        if (first < 0 || count < 1 || first + count > f.valueCount) return "takes one number for each of its values";
        float* v = f.Values();
        for (int k = 0; k < count; ++k) v[first + k] = Fit(values[k], f, rule);
        return nullptr;
    }
    if (IsKind(p, ExposedValueKind::Int)) {
        auto& n = static_cast<Int&>(p);
        if (count != 1 || first != 0) return "takes one number";
        if (!std::isfinite(values[0])) return "takes a finite number";
        std::int32_t v = ToInt(values[0]);
        // `rule` plays no part for integers: a list index is always brought inside the entries, so
        // with 3 of them 7 becomes 2 and -1 becomes 0.
        if (IsListProperty(n)) {
            if (n.enums.empty()) return "the list has no entries";
            const std::int32_t last = static_cast<std::int32_t>(n.enums.size()) - 1;
            v = v < 0 ? 0 : v > last ? last : v;
        }
        n.value = v;
        return nullptr;
    }
    return "takes text, not numbers";
}

const char* WriteNumberToAll(VornalExposedProperty& p, double value, RangeRule rule) {
    if (const char* why = WhyNotWritable(p)) return why;
    // An integer has a single value, so "all" is one number; strings get their refusal from
    // WriteNumbers.
    if (!IsKind(p, ExposedValueKind::Float)) return WriteNumbers(p, &value, 1, rule);
    auto& f = static_cast<Float&>(p);
    const float v = Fit(value, f, rule);
    float* values = f.Values();
    for (int k = 0; k < f.valueCount; ++k) values[k] = v;
    return nullptr;
}

const char* WriteEntryName(VornalExposedProperty& p, const char* name, std::size_t length) {
    if (const char* why = WhyNotWritable(p)) return why;
    if (!IsListProperty(p)) return "not a list: it has no entries to name";
    auto& n = static_cast<Int&>(p);
    if (n.enums.empty()) return "the list has no entries";
    // Names match byte for byte, case included, and the first of two equal names wins. `name`
    // needs no terminator, as `length` bounds the comparison.
    for (std::size_t i = 0; i < n.enums.size(); ++i)
        if (n.enums[i].size() == length && std::memcmp(n.enums[i].data(), name, length) == 0) {
            n.value = static_cast<std::int32_t>(i);
            return nullptr;
        }
    return "no entry has that name";
}

const char* WriteText(VornalExposedProperty& p, const char* text, std::size_t length, LengthRule rule) {
    if (const char* why = WhyNotWritable(p)) return why;
    if (!IsKind(p, ExposedValueKind::String)) return "takes numbers, not text";
    auto& s = static_cast<String&>(p);
    std::size_t n = length;
    // One byte is kept for the terminator, so 1023 bytes fit. In the cut below, text[n] is the
    // first byte dropped: while it continues a character, the cut moves back to that character's
    // first byte, which is dropped too.
    if (n > sizeof s.editBuffer - 1) {
        if (rule == LengthRule::Refuse) return "longer than the property takes";
        n = sizeof s.editBuffer - 1;
        // Never half a UTF-8 character at the cut.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    // memmove, so `text` may point into this same buffer.
    std::memmove(s.editBuffer, text, n);
    s.editBuffer[n] = '\0';
    return nullptr;
}
