// The one way a value is written into a property object, whoever writes it
// (DMX, OSC, automation, sessions, undo, commands): from numbers, from a
// list entry's name, or from text. Each returns null when the value was
// written, or a static text saying why not, and then changes nothing. How
// far a value is bent to fit is the writer's rule, named where it calls.
#pragma once

#include <cstddef>

class VornalExposedProperty;

// What a writer does with a number outside the property's range.
enum class RangeRule {
    AsGiven,  // kept as it is (typed values, saved values, waves made inside the range)
    Clamp,    // floats to their range, colours to 0..1; posquat and camera parameters have no range
};

// What a writer does with a text longer than the property's edit buffer.
enum class LengthRule {
    Refuse,  // not written
    Cut,     // cut at the buffer, never inside a UTF-8 character
};

// Why nothing outside the editors may write the property (a read-out, an
// image, a generated transform list), or null when it may be written.
const char* WhyNotWritable(const VornalExposedProperty& property);

// `count` numbers from component `first` on. A float property takes as many
// as it has values (a colour 3 or 4), as they are (a writer that takes
// numbers from outside refuses NaN and infinities first); an int property
// one finite number, rounded to the nearest whole number; a list one, an
// index kept inside its entries.
const char* WriteNumbers(VornalExposedProperty& property, const double* values, int count, RangeRule rule,
                         int first = 0);
// One number for every value of a float property (a wave that drives them all).
const char* WriteNumberToAll(VornalExposedProperty& property, double value, RangeRule rule);
// A list's entry by its name (a layer selector's too).
const char* WriteEntryName(VornalExposedProperty& property, const char* name, std::size_t length);
// A text property's text.
const char* WriteText(VornalExposedProperty& property, const char* text, std::size_t length, LengthRule rule);

// Whether the property is a list: an enum, a resource, or an int with entries.
bool IsListProperty(const VornalExposedProperty& property);
