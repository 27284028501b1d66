// The one table of values that go to a block as a list of floats: which
// property types, with how many floats. The value pump, the text setter and
// the editors all read it.
#pragma once

#include "properties/ExposedProperty.h"

struct FloatListShape {
    ExposedPropertyType type;
    int count;  // kAnyFloatCount: the property's own count
};
constexpr int kAnyFloatCount = -1;

constexpr FloatListShape kFloatListShapes[] = {
    {ExposedPropertyType::Float, 2},        {ExposedPropertyType::Float, 3},
    {ExposedPropertyType::Float, 4},        {ExposedPropertyType::Colour, kAnyFloatCount},
    {ExposedPropertyType::PosQuat, 7},      {ExposedPropertyType::CameraParams, 13},
};

// The counts a block takes as one "a, b, c" text; any other count sends the first value alone.
constexpr bool IsFloatListCount(int n) { return n == 2 || n == 3 || n == 4 || n == 7 || n == 13; }

// Whether a value of this type and count is sent as a list of floats.
constexpr bool SendsFloatList(ExposedPropertyType type, int n) {
    for (const FloatListShape& shape : kFloatListShapes)
        if (shape.type == type && (shape.count == kAnyFloatCount || shape.count == n)) return true;
    return false;
}

// Every fixed count in the table is one a text can carry.
constexpr bool ShapesFitTexts() {
    for (const FloatListShape& shape : kFloatListShapes)
        if (shape.count != kAnyFloatCount && !IsFloatListCount(shape.count)) return false;
    return true;
}
static_assert(ShapesFitTexts(), "a list the editors send must be one the text setter can write");
