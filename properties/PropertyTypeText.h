// How a block's type text decides the class of a property and, for float
// properties, the type and the floats in one element.
#pragma once

#include <cstdint>

enum class PropertyClass { None, Image, String, Int, Float };

PropertyClass ClassifyTypeText(const char* typeText);

struct FloatTypeShape {
    std::int32_t type;
    int floatsPerElement;
};

// Only meaningful for texts that ClassifyTypeText calls Float.
FloatTypeShape FloatShapeOfTypeText(const char* typeText);
