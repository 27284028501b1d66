// What a user changed on an instance, as texts that bring each value back
// exactly: what a reload gives the new build, and what a session keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BlockInstance;
class VornalExposedProperty;

struct SavedValue {
    std::string id;
    std::int32_t type = 0;  // -1: whatever type the property has (a session file names none)
    std::string text;
};

struct SavedInstance {
    std::string layerGuid;  // empty without layers
    std::vector<SavedValue> values;
};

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

// The values whose text differs from what discovery found, and the layer.
SavedInstance SaveChangedValues(const BlockInstance& instance);

// Gives saved values to an instance by id and type, and its layer by GUID;
// returns how many could not be given (id gone, type changed, text unfit).
int RestoreSavedValues(BlockInstance& instance, const SavedInstance& saved);
