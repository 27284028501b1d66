/*
 * Checks the property objects and the type-text tables without a host or a block. A property's
 * class fixes its kind of value, and a float property keeps its values inline until heap storage
 * is attached, with Values() hiding which of the two is in use. The last test ties the two text
 * functions together: one chooses the class from a type text, and for float classes the other
 * gives the type number and the floats per element.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "block/PropertyDiscovery.h"
#include "properties/ExposedProperty.h"
#include "properties/PropertyTypeText.h"

TEST(PropertyModel, NewObjectsHoldTheirDefaultsAndFixedTypes) {
    VornalExposedPropertyFloat f;
    EXPECT_EQ(f.Values(), f.inlineValues);
    for (int i = 0; i < kInlineFloatCount; ++i) EXPECT_EQ(f.Values()[i], 0.0f);
    EXPECT_EQ(f.rangeMin, 0.0f);
    EXPECT_EQ(f.rangeMax, 1.0f);
    EXPECT_EQ(f.GetValueKind(), 0);
    EXPECT_TRUE(f.id.empty() && f.name.empty() && f.group.empty() && f.valueText.empty());
    EXPECT_EQ(f.index, 0u);
    EXPECT_EQ(f.readable, 0);

    VornalExposedPropertyString s;
    // The text says "image" but the object stays a string: type and kind come from the class, not
    // from what valueText holds.
    s.valueText = "image";
    EXPECT_EQ(s.GetType(), 3);
    EXPECT_EQ(s.GetValueKind(), 2);
    EXPECT_EQ(s.editBuffer[0], '\0');
    VornalExposedPropertyImage img;
    EXPECT_EQ(img.GetType(), 4);
    EXPECT_EQ(img.GetValueKind(), 3);
    VornalExposedPropertyInt n;
    EXPECT_EQ(n.GetValueKind(), 1);
}

TEST(PropertyModel, HeapStorageServesWhenMoreThanSixteenFloats) {
    // 2 floats x 8 elements still fit inline; 2 x 9 do not.
    EXPECT_EQ(PropertyFloatTotal(2, 8), 16);
    EXPECT_EQ(PropertyFloatTotal(2, 9), 18);
    EXPECT_EQ(PropertyFloatTotal(4, 0), 4);
    // 16 times 0x7fffffff does not fit in an int, so the function has to notice the overflow and
    // answer -1, not a wrapped total.
    EXPECT_EQ(PropertyFloatTotal(16, 0x7fffffff), -1);  // storage that cannot be had

    VornalExposedProperty* p = new VornalExposedPropertyFloat();
    auto* f = static_cast<VornalExposedPropertyFloat*>(p);
    // Once heapValues is set, Values() returns it instead of the inline array, and the property
    // owns it: its destructor frees it with delete[], so it must come from new[].
    f->heapValues = new float[18]();
    EXPECT_EQ(f->Values(), f->heapValues);
    f->Values()[17] = 3.0f;
    delete p;  // through the base: the heap storage goes with it
}

struct TypeTextCase {
    const char* text;
    PropertyClass cls;
    int type;
    int floats;
};

TEST(PropertyModel, TypeTextsChooseClassTypeAndFloatsPerElement) {
    // The two functions match differently. "posrotscaleX" is still of class Float, but its shape
    // falls back to type 0 with one float because only the exact text is known; "colourRGB" keeps
    // the full colour shape. Matching minds case, so "Float3" has no class.
    const TypeTextCase cases[] = {
        {"float", PropertyClass::Float, 0, 1},          {"float1", PropertyClass::Float, 0, 1},
        {"floatX", PropertyClass::Float, 0, 1},         {"float2", PropertyClass::Float, 0, 2},
        {"float3", PropertyClass::Float, 0, 3},         {"float4", PropertyClass::Float, 0, 4},
        {"Float3", PropertyClass::None, 0, 0},          {"colour", PropertyClass::Float, 1, 4},
        {"colourRGB", PropertyClass::Float, 1, 4},      {"posquat", PropertyClass::Float, 7, 7},
        {"cameraparams", PropertyClass::Float, 8, 13},  {"posrotscale", PropertyClass::Float, 9, 9},
        {"posrotscaleX", PropertyClass::Float, 0, 1},   {"posquatscale", PropertyClass::Float, 10, 10},
        {"matrix4x4", PropertyClass::Float, 11, 16},    {"matrix4x4s", PropertyClass::Float, 0, 1},
        {"posquatX", PropertyClass::None, 0, 0},        {"int1", PropertyClass::Int, 0, 0},
        {"int", PropertyClass::Int, 0, 0},              {"enum", PropertyClass::Int, 0, 0},
        {"resource", PropertyClass::Int, 0, 0},         {"string", PropertyClass::String, 0, 0},
        {"image", PropertyClass::Image, 0, 0},          {"texture", PropertyClass::None, 0, 0},
        {"", PropertyClass::None, 0, 0},
    };
    for (const TypeTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClassifyTypeText(c.text), c.cls);
        // The type and floats columns mean something only for float texts; in the other rows they
        // are fillers.
        if (c.cls != PropertyClass::Float) continue;
        const FloatTypeShape shape = FloatShapeOfTypeText(c.text);
        EXPECT_EQ(shape.type, c.type);
        EXPECT_EQ(shape.floatsPerElement, c.floats);
    }
}
