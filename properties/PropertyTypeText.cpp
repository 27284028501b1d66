/*
 * Sorts a block's type text first into a property class and then, for floats, into a type code and
 * a float count. Both steps compare case-sensitively, some words whole and some by their
 * beginning.
 */
#include "properties/PropertyTypeText.h"

#include <cstring>

#include "properties/ExposedProperty.h"

namespace {
bool Is(const char* text, const char* word) { return std::strcmp(text, word) == 0; }
bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
}  // namespace

PropertyClass ClassifyTypeText(const char* t) {
    if (Is(t, "image")) return PropertyClass::Image;
    if (Is(t, "string")) return PropertyClass::String;
    // Enums and resources share the integer class, so the class alone does not tell them from a
    // plain int.
    if (Is(t, "int1") || Is(t, "int") || Is(t, "enum") || Is(t, "resource")) return PropertyClass::Int;
    // The prefix tests let a text carry a count or more behind the word: "float3" is a Float here,
    // and FloatShapeOfTypeText reads the 3.
    if (StartsWith(t, "float") || StartsWith(t, "colour") || Is(t, "posquat") || Is(t, "cameraparams") ||
        StartsWith(t, "posrotscale") || StartsWith(t, "posquatscale") || StartsWith(t, "matrix4x4"))
        return PropertyClass::Float;
    return PropertyClass::None;
}

FloatTypeShape FloatShapeOfTypeText(const char* t) {
    if (StartsWith(t, "float2")) return {TypeCode(ExposedPropertyType::Float), 2};
    if (StartsWith(t, "float3")) return {TypeCode(ExposedPropertyType::Float), 3};
    if (StartsWith(t, "float4")) return {TypeCode(ExposedPropertyType::Float), 4};
    if (StartsWith(t, "colour")) return {TypeCode(ExposedPropertyType::Colour), 4};
    if (Is(t, "posquat")) return {TypeCode(ExposedPropertyType::PosQuat), 7};
    if (Is(t, "cameraparams")) return {TypeCode(ExposedPropertyType::CameraParams), 13};
    if (Is(t, "posrotscale")) return {TypeCode(ExposedPropertyType::PosRotScale), 9};
    if (Is(t, "posquatscale")) return {TypeCode(ExposedPropertyType::PosQuatScale), 10};
    if (Is(t, "matrix4x4")) return {TypeCode(ExposedPropertyType::Matrix4x4), 16};
    // Plain "float" and "float1" match no test above and end here with one float.
    return {TypeCode(ExposedPropertyType::Float), 1};
}
