/*
 * Turns property values into text and text back into values, going by the value kind each object
 * reports. Reading builds the text from the object's fields. Writing parses the whole text into
 * local arrays first and then hands the numbers to WriteNumbers, or a string to WriteText, so a
 * text that does not fit leaves the property as it was. The writers return null for success and a
 * reason otherwise, which is why a negated call means "written".
 */
#include "properties/PropertyText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "properties/ExposedProperty.h"
#include "properties/PropertyValues.h"

namespace {
using Float = VornalExposedPropertyFloat;
using Int = VornalExposedPropertyInt;
using String = VornalExposedPropertyString;

// strtod reads "0x10" as 16: values are decimal, as a person writes them and
// as sessions keep them ("nan" and "inf" stay readable for what a block reported).
bool StartsHexNumber(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    // The second character is looked at only after a '0', so an empty text is not read past its
    // end.
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// Needs exactly `count` numbers: with 2, "1, 2" passes while "1" and "1, 2, 3" fail. `out` may be
// partly filled on failure, so callers pass a scratch array.
bool ParseFloats(const std::string& text, float* out, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            while (*p == ' ') ++p;
            if (*p++ != ',') return false;
        }
        if (StartsHexNumber(p)) return false;
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof(p, &end);
        if (end == p) return false;
        out[i] = v;
        p = end;
    }
    while (*p == ' ') ++p;
    return *p == '\0';
}

// Up to `most` finite numbers joined by commas; their count, or -1 when the text is anything else.
int ParseNumbers(const std::string& text, double* out, int most) {
    const char* p = text.c_str();
    int n = 0;
    while (true) {
        while (*p == ' ') ++p;
        if (StartsHexNumber(p)) return -1;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // The count is tested before the store, so one number more than `most` refuses the text
        // instead of writing past `out`. A trailing comma fails here too, because no number
        // follows it.
        if (end == p || !std::isfinite(v) || n == most) return -1;
        out[n++] = v;
        p = end;
        while (*p == ' ') ++p;
        if (*p == '\0') return n;
        if (*p++ != ',') return -1;
    }
}

}  // namespace

bool SavedValueText(const VornalExposedProperty& p, std::string* text) {
    if (p.readable != 0) return false;
    const std::int32_t kind = p.GetValueKind();
    if (kind == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const Float&>(p);
        // WriteValueText parses into kInlineFloatCount floats, so a longer value is not saved
        // either. `text` is still untouched on this return.
        if (f.arrayCount > 0 || f.valueCount <= 0 || f.valueCount > kInlineFloatCount) return false;
        text->clear();
        char piece[32];
        for (int i = 0; i < f.valueCount; ++i) {
            std::snprintf(piece, sizeof piece, i ? ", %.9g" : "%.9g", static_cast<double>(f.Values()[i]));
            *text += piece;
        }
        return true;
    }
    if (kind == KindCode(ExposedValueKind::Int)) {
        *text = std::to_string(static_cast<const Int&>(p).value);
        return true;
    }
    if (kind == KindCode(ExposedValueKind::String)) {
        const auto& s = static_cast<const String&>(p);
        // The length is bounded by the array, so a buffer filled to its last byte without a
        // terminator is still read within bounds.
        text->assign(s.editBuffer, strnlen(s.editBuffer, sizeof s.editBuffer));
        return true;
    }
    return false;
}

const char* WriteValueOrEntryName(VornalExposedProperty& property, const std::string& text) {
    // The name is tried before the number: an entry called "2" wins over index 2. When no name
    // matches, the text is read as a plain index.
    if (IsListProperty(property) && !WriteEntryName(property, text.data(), text.size())) return nullptr;
    return WriteValueText(property, text);
}

// Differs from WriteValueOrEntryName in how numbers land: for a list of three entries "7" becomes
// index 2 here, while there 7 is stored as it is. An integer also takes "2.5" here and rounds it
// to 3.
const char* WriteValueInRange(VornalExposedProperty& p, const std::string& text) {
    if (IsListProperty(p) && !WriteEntryName(p, text.data(), text.size())) return nullptr;
    const std::int32_t kind = p.GetValueKind();
    if (kind != KindCode(ExposedValueKind::Float) && kind != KindCode(ExposedValueKind::Int)) return WriteValueText(p, text);
    // Asked before parsing, so a read-out gives its own reason and not a complaint about the text.
    // For floats it also ensures that valueCount is between 1 and kInlineFloatCount.
    if (const char* why = WhyNotWritable(p)) return why;
    double values[kInlineFloatCount];
    const int n = ParseNumbers(text, values, kInlineFloatCount);
    if (n < 0) return IsListProperty(p) ? "neither one of its entries nor an index" : "not a number, or numbers joined by commas";
    const int wanted = kind == KindCode(ExposedValueKind::Float) ? static_cast<const Float&>(p).valueCount : 1;
    if (n != wanted) return wanted == 1 ? "takes one number" : "not as many numbers as the property has values";
    return WriteNumbers(p, values, n, RangeRule::Clamp);
}

const char* WriteValueText(VornalExposedProperty& p, const std::string& text) {
    if (const char* why = WhyNotWritable(p)) return why;
    const std::int32_t kind = p.GetValueKind();
    if (kind == KindCode(ExposedValueKind::Float)) {
        const auto& f = static_cast<const Float&>(p);
        float parsed[kInlineFloatCount];
        // WhyNotWritable has already bounded valueCount, so `parsed` has room for every value.
        if (!ParseFloats(text, parsed, f.valueCount))
            return f.valueCount == 1 ? "not a number" : "not as many numbers as the property has values";
        // Parsed as float and only then widened: the conversion to double and back is exact, so
        // the bits that were saved are the bits stored.
        double values[kInlineFloatCount];
        for (int k = 0; k < f.valueCount; ++k) values[k] = parsed[k];
        // Saved values come back exactly, as they were written: no range is applied.
        return WriteNumbers(p, values, f.valueCount, RangeRule::AsGiven);
    }
    if (kind == KindCode(ExposedValueKind::Int)) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(text.c_str(), &end, 10);
        // Where long has 32 bits an overflow shows only as ERANGE; where it has 64 the comparisons
        // catch it. Empty text and trailing characters, as in "5.0", are refused.
        if (end == text.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
            return "not a whole number";
        // Written as it is, a list's index too: the block decides what an index past its entries means.
        static_cast<Int&>(p).value = static_cast<std::int32_t>(v);
        return nullptr;
    }
    if (kind == KindCode(ExposedValueKind::String)) return WriteText(p, text.c_str(), text.size(), LengthRule::Refuse);
    return "takes no value";
}

bool ApplySavedValueText(VornalExposedProperty& p, const std::string& text) { return WriteValueText(p, text) == nullptr; }

std::string ShortestFloatText(float value) {
    char text[32] = {};
    // Tries 1 digit, then 2, and stops at the first text that reads back as the same float; 9
    // digits are enough for any finite one.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) != value) continue;  // NaN never equals: it keeps 9 digits' "nan"
        // %g writes 10 with one digit as "1e+01": a person reads whole numbers and tenths without an exponent.
        const char* e = std::strchr(text, 'e');
        const int exponent = e ? std::atoi(e + 1) : 0;
        // The decimals are the digits left after the point: 10 comes as "1e+01", 1 - 1 - 1 is
        // below 0, so none, giving "10"; 0.000015 comes as "1.5e-05", 2 - 1 + 5 = 6 decimals.
        // Exponents outside this span keep the %g form.
        if (e && exponent >= -5 && exponent < 16)
            std::snprintf(text, sizeof text, "%.*f", digits - 1 - exponent > 0 ? digits - 1 - exponent : 0,
                          static_cast<double>(value));
        break;
    }
    return text;
}

bool ShortestValueText(const VornalExposedProperty& p, std::string* text) {
    if (p.GetValueKind() != KindCode(ExposedValueKind::Float)) return SavedValueText(p, text);
    const auto& f = static_cast<const Float&>(p);
    // The same refusals as in SavedValueText, so both functions give a text for the same
    // properties.
    if (p.readable != 0 || f.arrayCount > 0 || f.valueCount <= 0 || f.valueCount > kInlineFloatCount) return false;
    text->clear();
    for (int i = 0; i < f.valueCount; ++i) *text += (i ? ", " : "") + ShortestFloatText(f.Values()[i]);
    return true;
}
