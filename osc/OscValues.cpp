/*
 * Turns the arguments of one message into a write to one property. ApplyOscValue asks first
 * whether the property may be written, then picks the argument rules by its value kind; layers go
 * straight to the entry rules. The helpers check count and tags, and leave the writing to the
 * WriteNumbers, WriteText and WriteEntryName functions, whose answer is passed back as it is. A
 * refusal made here comes before any write.
 */
#include "osc/OscValues.h"

#include <cmath>
#include <cstring>

#include "properties/ExposedProperty.h"
#include "properties/PropertyValues.h"

namespace {
bool IsNumber(const OscArgument& a) {
    // Narrower than the tags that carry a number in OscArgument: c, r, m and t are refused as
    // values.
    switch (a.tag) {
        case 'i': case 'f': case 'd': case 'h': case 'T': case 'F': return true;
        default: return false;
    }
}
bool IsText(const OscArgument& a) { return a.tag == 's' || a.tag == 'S'; }

// Every argument a finite number: false otherwise.
bool AllNumbers(const OscMessage& m) {
    // A message without arguments passes, so each caller checks the count as well.
    for (std::size_t i = 0; i < m.count; ++i)
        if (!IsNumber(m.arguments[i]) || !std::isfinite(m.arguments[i].number)) return false;
    return true;
}

// A list entry by name, or by index kept inside the entries.
const char* ChooseEntry(VornalExposedProperty& p, const OscMessage& m) {
    if (m.count != 1) return "takes one argument: an entry's name or index";
    const OscArgument& a = m.arguments[0];
    // The tag decides, not the content: a string goes to the name lookup even when it holds
    // digits, and a number is taken as an index.
    if (IsText(a)) return WriteEntryName(p, a.text, a.length);
    if (!IsNumber(a) || !std::isfinite(a.number)) return "takes an entry's name or index";
    return WriteNumbers(p, &a.number, 1, RangeRule::Clamp);
}

const char* SetFloats(VornalExposedPropertyFloat& f, const OscMessage& m) {
    const auto type = static_cast<ExposedPropertyType>(f.type);
    const int n = f.valueCount;
    const bool colour = type == ExposedPropertyType::Colour;
    // A colour of four values also takes three; the count sent, not valueCount, is what reaches
    // WriteNumbers below.
    const bool countFits = static_cast<int>(m.count) == n || (colour && m.count == 3 && n == 4);
    if (type != ExposedPropertyType::Float && !colour && type != ExposedPropertyType::PosQuat &&
        type != ExposedPropertyType::CameraParams)
        return "a transform list: not set over OSC";
    if (!countFits || !AllNumbers(m)) {
        if (n == 1) return "takes one number";
        return colour ? "takes 3 or 4 numbers" : "takes one number for each of its values";
    }
    double values[kMaxOscArguments];
    for (std::size_t k = 0; k < m.count; ++k) values[k] = m.arguments[k].number;
    // Kept inside the range, as a typed value is.
    return WriteNumbers(f, values, static_cast<int>(m.count), RangeRule::Clamp);
}
}  // namespace

const char* ApplyOscValue(VornalExposedProperty& p, const OscMessage& m) {
    if (const char* why = WhyNotWritable(p)) return why;
    switch (static_cast<ExposedValueKind>(p.GetValueKind())) {
        case ExposedValueKind::Float: return SetFloats(static_cast<VornalExposedPropertyFloat&>(p), m);
        case ExposedValueKind::Int:
            // Lists are Int properties too, so they are sorted out first; otherwise an entry's
            // name would be refused as not a number.
            if (IsListProperty(p)) return ChooseEntry(p, m);
            if (m.count != 1 || !AllNumbers(m)) return "takes one number";
            return WriteNumbers(p, &m.arguments[0].number, 1, RangeRule::AsGiven);
        case ExposedValueKind::String:
            if (m.count != 1 || !IsText(m.arguments[0])) return "takes one string";
            return WriteText(p, m.arguments[0].text, m.arguments[0].length, LengthRule::Cut);
        default: return "an image: fed by its image input, not OSC";
    }
}

const char* ApplyOscLayer(VornalExposedPropertyInt& selector, const OscMessage& m) {
    // Without entries there is no index to clamp to and no name to find.
    if (selector.enums.empty()) return "the list has no entries";
    return ChooseEntry(selector, m);
}
