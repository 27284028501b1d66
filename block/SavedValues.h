// What a user changed on an instance, as texts that bring each value back
// exactly: what a reload gives the new build, and what a session keeps.
// The texts themselves are properties/PropertyText's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "properties/PropertyText.h"

class BlockInstance;

struct SavedValue {
    std::string id;
    std::int32_t type = 0;  // -1: whatever type the property has (a session file names none)
    std::string text;
};

struct SavedInstance {
    std::string layerGuid;  // empty without layers
    std::vector<SavedValue> values;
};

// The values whose text differs from what discovery found, and the layer.
SavedInstance SaveChangedValues(const BlockInstance& instance);

// Gives saved values to an instance by id and type, and its layer by GUID;
// returns how many could not be given (id gone, type changed, text unfit).
int RestoreSavedValues(BlockInstance& instance, const SavedInstance& saved);
