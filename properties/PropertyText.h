// A property's value as text and back, beside properties/PropertyValues'
// numbers: what sessions keep, what a reload gives the new build, what a cue
// fades to and what a person or a remote control types. No block call: the
// property object alone.
#pragma once

#include <string>

class VornalExposedProperty;

// The property's value as text: floats with 9 significant digits (enough to
// come back bit for bit) joined by ", ", integers in decimal, strings as they
// are. False for what is never restored: read-outs, images, transform lists.
bool SavedValueText(const VornalExposedProperty& property, std::string* text);
// The same with each float as the shortest text that reads back as the same
// float ("0.99", not "0.99000001"): what a person reads in a fault line.
bool ShortestValueText(const VornalExposedProperty& property, std::string* text);
// One float so: the fewest significant digits (1 to 9) that strtof reads back exactly.
std::string ShortestFloatText(float value);

// Sets a property from such a text, read by the property's own type; null
// when written, otherwise why the text does not fit it (not a number,
// another count of values, too long), and nothing changed.
const char* WriteValueText(VornalExposedProperty& property, const std::string& text);
// A value as a session keeps it, or a list's entry by its name, as a person,
// a remote control or a cue names it: null when written, else why not.
const char* WriteValueOrEntryName(VornalExposedProperty& property, const std::string& text);
// A value from a remote control: a list's entry by name, or numbers (joined
// by commas, one for each value) kept inside the property's range as OSC
// keeps them, or a text. Null when written, else why not.
const char* WriteValueInRange(VornalExposedProperty& property, const std::string& text);
// The same as WriteValueText, true when written.
bool ApplySavedValueText(VornalExposedProperty& property, const std::string& text);
