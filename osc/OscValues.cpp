/*
 * Sets a property from the arguments of one decoded message, giving back null or the reason for
 * refusing. ApplyOscValue turns read-outs away and then branches on the value kind: floats go to
 * SetFloats, and lists to ChooseEntry, which ApplyOscLayer shares. Each path finishes its checks
 * before its first write, which is how a refused message leaves the property unchanged.
 */
#include "osc/OscValues.h"

#include <cmath>
#include <cstring>

#include "properties/ExposedProperty.h"

namespace {
// The tags c, r, m and t also carry a number but are not accepted as values; T and F are, as 1 and
// 0.
bool IsNumber(const OscArgument& a) {
    switch (a.tag) {
        case 'i': case 'f': case 'd': case 'h': case 'T': case 'F': return true;
        default: return false;
    }
}
bool IsText(const OscArgument& a) { return a.tag == 's' || a.tag == 'S'; }

// Every argument a finite number: false otherwise.
bool AllNumbers(const OscMessage& m) {
    // A message without arguments passes, so callers must check the count themselves.
    for (std::size_t i = 0; i < m.count; ++i)
        if (!IsNumber(m.arguments[i]) || !std::isfinite(m.arguments[i].number)) return false;
    return true;
}

float Clamp(double v, double lo, double hi) {
    // A range whose low end lies above its high end is taken as no limit, and the value passes as
    // sent.
    if (lo <= hi) v = v < lo ? lo : v > hi ? hi : v;
    return static_cast<float>(v);
}

std::int32_t ToInt(double v) {
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(v + 0.5);
    // The limits are compared as doubles first, because casting a double outside the int32 range
    // is undefined. Callers have already refused NaN and infinities.
    return r <= -2147483648.0 ? INT32_MIN : r >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(r);
}

// A list entry by name, or by index kept inside the entries.
const char* ChooseEntry(VornalExposedPropertyInt& p, const OscMessage& m) {
    if (p.enums.empty()) return "the list has no entries";
    if (m.count != 1) return "takes one argument: an entry's name or index";
    const OscArgument& a = m.arguments[0];
    if (IsText(a)) {
        // Names must match byte for byte, case included; when two entries share a name, the first
        // is chosen.
        for (std::size_t i = 0; i < p.enums.size(); ++i)
            if (p.enums[i].size() == a.length && std::memcmp(p.enums[i].data(), a.text, a.length) == 0) {
                p.value = static_cast<std::int32_t>(i);
                return nullptr;
            }
        return "no entry has that name";
    }
    if (!IsNumber(a) || !std::isfinite(a.number)) return "takes an entry's name or index";
    // With three entries last is 2, so an index of 7 chooses entry 2 and -1 chooses entry 0.
    const std::int32_t last = static_cast<std::int32_t>(p.enums.size()) - 1;
    const std::int32_t i = ToInt(a.number);
    p.value = i < 0 ? 0 : i > last ? last : i;
    return nullptr;
}

const char* SetFloats(VornalExposedPropertyFloat& f, const OscMessage& m) {
    const auto type = static_cast<ExposedPropertyType>(f.type);
    if (f.arrayCount > 0) return "a generated list: not set from outside";
    const int n = f.valueCount;
    if (n <= 0 || n > kInlineFloatCount) return "has no values to set";
    const bool colour = type == ExposedPropertyType::Colour;
    const bool ranged = type == ExposedPropertyType::Float;
    // A colour of four values also takes three numbers; the loop below runs over the arguments, so
    // the fourth value stays as it was.
    const bool countFits = static_cast<int>(m.count) == n || (colour && m.count == 3 && n == 4);
    if (type != ExposedPropertyType::Float && !colour && type != ExposedPropertyType::PosQuat &&
        type != ExposedPropertyType::CameraParams)
        return "a transform list: not set over OSC";
    if (!countFits || !AllNumbers(m)) {
        if (n == 1) return "takes one number";
        return colour ? "takes 3 or 4 numbers" : "takes one number for each of its values";
    }
    float* v = f.Values();
    for (std::size_t k = 0; k < m.count; ++k) {
        const double x = m.arguments[k].number;
        // Colours are held to 0..1 whatever range the property has, and Float values to the
        // property's own range; the other types are only narrowed to float. A sent 1.5 thus
        // becomes 1 in a colour but stays 1.5 in a PosQuat.
        v[k] = colour ? Clamp(x, 0.0, 1.0) : ranged ? Clamp(x, f.rangeMin, f.rangeMax) : static_cast<float>(x);
    }
    return nullptr;
}
}  // namespace

const char* ApplyOscValue(VornalExposedProperty& p, const OscMessage& m) {
    if (p.readable != 0) return "a read-out: not set from outside";
    switch (static_cast<ExposedValueKind>(p.GetValueKind())) {
        case ExposedValueKind::Float: return SetFloats(static_cast<VornalExposedPropertyFloat&>(p), m);
        case ExposedValueKind::Int: {
            auto& n = static_cast<VornalExposedPropertyInt&>(p);
            // Having entries is enough to count as a list, whatever the type. An Enum or Resource
            // without entries goes the same way, and ChooseEntry refuses it.
            const bool list = n.type == TypeCode(ExposedPropertyType::Enum) ||
                              n.type == TypeCode(ExposedPropertyType::Resource) || !n.enums.empty();
            if (list) return ChooseEntry(n, m);
            if (m.count != 1 || !AllNumbers(m)) return "takes one number";
            n.value = ToInt(m.arguments[0].number);
            return nullptr;
        }
        case ExposedValueKind::String: {
            if (m.count != 1 || !IsText(m.arguments[0])) return "takes one string";
            auto& s = static_cast<VornalExposedPropertyString&>(p);
            std::size_t n = m.arguments[0].length;
            if (n > sizeof s.editBuffer - 1) {
                n = sizeof s.editBuffer - 1;
                // Never half a UTF-8 character at the cut.
                while (n > 0 && (static_cast<unsigned char>(m.arguments[0].text[n]) & 0xC0) == 0x80) --n;
            }
            // The length was cut above to leave one byte for the NUL.
            std::memcpy(s.editBuffer, m.arguments[0].text, n);
            s.editBuffer[n] = '\0';
            return nullptr;
        }
        default: return "an image: fed by its image input, not OSC";
    }
}

const char* ApplyOscLayer(VornalExposedPropertyInt& selector, const OscMessage& m) { return ChooseEntry(selector, m); }
