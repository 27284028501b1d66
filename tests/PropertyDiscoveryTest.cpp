/*
 * Checks how the properties and layers a block reports become the mirror that a BlockInstance
 * keeps. A test describes properties to a recorder standing in for the block, loads it, then
 * compares the mirror's objects and the recorder's log of calls with what it expects. Descriptions
 * must be added before Load, because discovery runs while the block loads; a later change is taken
 * up only when the block reports one and a frame is rendered. Variants of the recorder that lack
 * certain exports drive the fallback paths.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "block/PropertyDiscovery.h"
#include "tests/support/BlockTestHelpers.h"

namespace {
// The cast rests on kind 0 meaning a float property, whatever GetType says: colours and matrices
// are kind 0 too. gtest's ASSERT macros work only in functions returning void, hence EXPECT in
// these helpers.
VornalExposedPropertyFloat& AsFloat(VornalExposedProperty* p) {
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p->GetValueKind(), 0);
    return *static_cast<VornalExposedPropertyFloat*>(p);
}
// Kind 1 covers plain integers, enums and resources alike; GetType tells them apart as 2, 6 and 5.
VornalExposedPropertyInt& AsInt(VornalExposedProperty* p) {
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(p->GetValueKind(), 1);
    return *static_cast<VornalExposedPropertyInt*>(p);
}

// One block variant with the properties a test gave it, loaded into a bare host.
struct Discovered : RecorderHost {
    using RecorderHost::RecorderHost;
    // Hides the base's Load to hand back the instance itself, so a test can go straight on to its
    // properties and layers.
    BlockInstance& Load() {
        EXPECT_NE(RecorderHost::Load(), nullptr);
        return *instance;
    }
};
}  // namespace

// Matching is by case, so "Float3" gives no property at all, while an unknown ending such as in
// "floatX" or "posrotscaleX" falls back to a single plain float.
TEST(PropertyDiscovery, TypeTextsGiveClassTypeAndFloatsPerElement) {
    struct Case {
        const char* type;
        int kind;  // -1: no property
        // "enum" expects 2 here, not 6, because these properties come without entries.
        int getType;
        int floats;
    } cases[] = {
        {"float", 0, 0, 1},          {"float1", 0, 0, 1},         {"floatX", 0, 0, 1},
        {"float3", 0, 0, 3},         {"Float3", -1, 0, 0},        {"colour", 0, 1, 4},
        {"posquat", 0, 7, 7},        {"cameraparams", 0, 8, 13},  {"posrotscale", 0, 9, 9},
        {"posrotscaleX", 0, 0, 1},   {"posquatscale", 0, 10, 10}, {"matrix4x4", 0, 11, 16},
        {"int1", 1, 2, 0},           {"int", 1, 2, 0},            {"enum", 1, 2, 0},
        {"resource", 1, 5, 0},       {"string", 2, 3, 0},         {"image", 3, 4, 0},
        {"unknown", -1, 0, 0},
    };
    Discovered d;
    // The type text doubles as the id, so d.P(c.type) below finds the property made from that row.
    for (const Case& c : cases) d.recorder.AddProperty(Spec(c.type, c.type));
    BlockInstance& instance = d.Load();
    std::size_t expectedCount = 0;
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.type);
        VornalExposedProperty* p = d.P(c.type);
        if (c.kind < 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ++expectedCount;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetValueKind(), c.kind);
        EXPECT_EQ(p->GetType(), c.getType);
        // "colour" shows it: it sits at index 5 in the block but is the fifth property in the
        // mirror, since "Float3" before it was skipped.
        EXPECT_EQ(p->index, i);  // skipped indices do not shift later ones
        EXPECT_EQ(p->name, c.type);
        // With the float-array getter, the value count is the element's float count.
        if (c.kind == 0) {
            EXPECT_EQ(AsFloat(p).valueCount, c.floats);
        }
    }
    // 17 of the 19 rows; "Float3" and "unknown" leave nothing behind, not even an empty slot.
    EXPECT_EQ(instance.properties.size(), expectedCount);
}

TEST(PropertyDiscovery, ValueTextsFillFloatsUpToWhatThePropertyHolds) {
    // This variant has no float-array getter, so the floats can come only from parsing the value
    // text, and valueCount tells how many numbers were taken from it rather than how many the type
    // holds.
    Discovered d("recorder_no_optional_getters");
    d.recorder.AddProperty(Spec("half", "float2", "0.5"));
    // Three numbers for a type that holds two: the third is dropped, and the slot after the second
    // stays 0. Reading that slot below is within bounds because the inline storage has room for 16
    // floats.
    d.recorder.AddProperty(Spec("three", "float2", "1, 2, 3"));
    d.recorder.AddProperty(Spec("empty", "float3", ""));
    // Commas with and without a space behind them both separate numbers, and a colour given three
    // of its four floats counts three.
    d.recorder.AddProperty(Spec("tint", "colour", "0.25, 1,2.5"));
    d.Load();
    EXPECT_EQ(AsFloat(d.P("half")).valueCount, 1);
    EXPECT_EQ(AsFloat(d.P("three")).valueCount, 2);
    EXPECT_FLOAT_EQ(AsFloat(d.P("three")).Values()[1], 2.0f);
    EXPECT_EQ(AsFloat(d.P("three")).Values()[2], 0.0f);
    EXPECT_EQ(AsFloat(d.P("empty")).valueCount, 0);
    VornalExposedPropertyFloat& tint = AsFloat(d.P("tint"));
    EXPECT_EQ(tint.valueCount, 3);
    EXPECT_FLOAT_EQ(tint.Values()[0], 0.25f);
    EXPECT_FLOAT_EQ(tint.Values()[2], 2.5f);
    // Without the optional getters: DMX defaults and no read-out.
    EXPECT_EQ(tint.dmxOffset, -1);
    EXPECT_EQ(tint.dmx16Bit, 0);
    EXPECT_EQ(tint.readable, 0);
}

TEST(PropertyDiscovery, TheFloatArrayGetterFillsEveryFloat) {
    Discovered d;
    const float values[2] = {7.0f, 8.0f};
    // The text alone would give one float, 0.5. The array getter's 7 and 8 must win, while the
    // text itself is still kept in valueText.
    RecorderPropertySpec spec = Spec("offset", "float2", "0.5");
    spec.arrayValues = values;
    spec.arrayValueCount = 2;
    spec.dmxOffset = 12;
    spec.dmx16Bit = 1;
    spec.readable = 1;
    d.recorder.AddProperty(spec);
    d.Load();
    VornalExposedPropertyFloat& f = AsFloat(d.P("offset"));
    EXPECT_EQ(f.valueCount, 2);
    EXPECT_EQ(f.Values()[0], 7.0f);
    EXPECT_EQ(f.Values()[1], 8.0f);
    EXPECT_EQ(f.dmxOffset, 12);
    EXPECT_EQ(f.dmx16Bit, 1);
    EXPECT_EQ(f.readable, 1);
    EXPECT_EQ(f.valueText, "0.5");
    // One call for the property, asking for exactly the two floats that a float2 holds.
    EXPECT_EQ(Calls(d.recorder.Log(), "MorvaneGetFloatArrayPropertyValueById"),
              (Log{"MorvaneGetFloatArrayPropertyValueById \"offset\" 2"}));
}

TEST(PropertyDiscovery, ArraysUseHeapStorageAndSkipTheValueGetter) {
    Discovered d("recorder_no_optional_getters");
    // The text is a trap: had the value getter been used for an array, nines and a valueCount of 2
    // would show up instead of zeros, an empty text and 0.
    RecorderPropertySpec colours = Spec("palette", "colour", "9, 9");
    // 5 colours of 4 floats make 20, more than the 16 that fit inline, so these go to the heap.
    // The 8 pairs below make exactly 16 and stay inline.
    colours.arrayCount = 5;
    d.recorder.AddProperty(colours);
    RecorderPropertySpec pairs = Spec("pairs", "float2");
    pairs.arrayCount = 8;
    d.recorder.AddProperty(pairs);
    d.Load();
    VornalExposedPropertyFloat& palette = AsFloat(d.P("palette"));
    EXPECT_EQ(palette.arrayCount, 5);
    ASSERT_NE(palette.heapValues, nullptr);
    EXPECT_EQ(palette.Values(), palette.heapValues);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(palette.heapValues[i], 0.0f);
    EXPECT_EQ(palette.valueText, "");
    EXPECT_EQ(palette.valueCount, 0);
    VornalExposedPropertyFloat& two = AsFloat(d.P("pairs"));
    EXPECT_EQ(two.heapValues, nullptr);  // 16 floats still fit inline
    const Log log = d.recorder.Log();
    EXPECT_TRUE(Calls(log, "MorvaneGetPropertyValueById").empty());
}

// A range starts as 0 to 1, the block may overwrite it, and then it is stretched to take in the
// first value. "written" reports 0.2 to 0.8 but holds 1.5, so it ends as 0.2 to 1.5; "below" holds
// -2 and only its minimum moves. With no value, as in "none", nothing is stretched.
TEST(PropertyDiscovery, RangesArePresetAndWidenedToTheFirstValue) {
    Discovered d("recorder_no_optional_getters");
    RecorderPropertySpec written = Spec("written", "float", "1.5");
    written.writesRange = 1;
    written.rangeMin = 0.2f;
    written.rangeMax = 0.8f;
    d.recorder.AddProperty(written);
    d.recorder.AddProperty(Spec("inside", "float", "0.5"));
    d.recorder.AddProperty(Spec("below", "float", "-2"));
    d.recorder.AddProperty(Spec("none", "float", ""));
    d.Load();
    struct Case {
        const char* id;
        float min, max;
    } cases[] = {{"written", 0.2f, 1.5f}, {"inside", 0.0f, 1.0f}, {"below", -2.0f, 1.0f}, {"none", 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_FLOAT_EQ(AsFloat(d.P(c.id)).rangeMin, c.min);
        EXPECT_FLOAT_EQ(AsFloat(d.P(c.id)).rangeMax, c.max);
    }
}

TEST(PropertyDiscovery, IntegerPropertiesAndTheirEntryLists) {
    Discovered d;
    auto add = [&](const char* id, const char* type, const char* value, const char* enums) {
        RecorderPropertySpec spec = Spec(id, type, value);
        spec.enums = enums;
        d.recorder.AddProperty(spec);
    };
    // Having entries is what turns type 2 into 6; with a null list or an empty one, as in the next
    // two, an enum stays a plain integer.
    add("mode", "enum", "1", "Low, Medium, High");
    add("bare", "enum", "2", nullptr);
    add("blank", "enum", "0", "");
    // The expected result fits a split that skips the comma and one more character, meant for ", "
    // lists: after "x" it passes ",y", finds an empty entry before the next comma, then passes
    // ",z" and is at the end.
    add("tight", "enum", "0", "x,y,z");
    // Leading blanks are accepted here, and in "12abc" below the number ends at the first
    // character that is no digit.
    add("res", "resource", " -4", nullptr);
    add("count", "int1", "12abc", nullptr);
    d.Load();
    VornalExposedPropertyInt& mode = AsInt(d.P("mode"));
    EXPECT_EQ(mode.GetType(), 6);
    EXPECT_EQ(mode.value, 1);
    EXPECT_EQ(mode.enums, (std::vector<std::string>{"Low", "Medium", "High"}));
    EXPECT_EQ(AsInt(d.P("bare")).GetType(), 2);
    EXPECT_EQ(AsInt(d.P("blank")).GetType(), 2);
    EXPECT_EQ(AsInt(d.P("tight")).enums, (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(AsInt(d.P("res")).GetType(), 5);
    EXPECT_EQ(AsInt(d.P("res")).value, -4);
    EXPECT_EQ(AsInt(d.P("count")).value, 12);
}

TEST(PropertyDiscovery, StringPropertiesKeepTheirTexts) {
    Discovered d;
    RecorderPropertySpec spec = Spec("title", "string", "Hello");
    // The wide text is fetched apart from the narrow one, so the two may differ and neither is
    // converted from the other.
    spec.unicodeValue = L"H\u00e9llo";
    d.recorder.AddProperty(spec);
    d.recorder.AddProperty(Spec("long", "string", std::string(1500, 'a').c_str()));
    d.Load();
    auto& title = *static_cast<VornalExposedPropertyString*>(d.P("title"));
    EXPECT_EQ(title.initialText, "Hello");
    EXPECT_EQ(title.unicodeText, L"H\u00e9llo");
    EXPECT_STREQ(title.editBuffer, "Hello");
    auto& longText = *static_cast<VornalExposedPropertyString*>(d.P("long"));
    // The edit buffer gives up one of its 1024 characters for the terminator, so it holds one less
    // than the text read from the block.
    EXPECT_EQ(std::strlen(longText.editBuffer), 1023u);
    EXPECT_EQ(longText.initialText.size(), 1024u);  // the block filled its buffer without a terminator
}

TEST(PropertyDiscovery, LayersFromTheSelectorAndTheActiveProperties) {
    Discovered d;
    // An int property with this id is the layer selector. It goes to layerProperty instead of the
    // properties list, which is why only "a" and "b" are counted there.
    RecorderPropertySpec selector = Spec("layerlayerlayer", "int", "0");
    selector.name = "Layer";
    selector.enums = "Intro, Main";
    d.recorder.AddProperty(Spec("a", "float", "0.1"));
    d.recorder.AddProperty(selector);
    d.recorder.AddProperty(Spec("b", "float", "0.2"));
    RecorderPropertySpec second = Spec("layerlayerlayer", "int", "5");
    d.recorder.AddProperty(second);  // a second selector is dropped
    d.recorder.AddLayer("{guid-intro}", "a");
    d.recorder.AddLayer("{guid-main}", "a,b");
    BlockInstance& instance = d.Load();

    ASSERT_NE(instance.layerProperty, nullptr);
    EXPECT_EQ(instance.layerProperty->name, "Layer");
    EXPECT_EQ(instance.layerProperty->value, 0);
    ASSERT_EQ(instance.properties.size(), 2u);
    ASSERT_EQ(instance.layers.size(), 2u);
    EXPECT_EQ(instance.layers[0]->guid, "{guid-intro}");
    EXPECT_EQ(instance.layers[0]->name, "Intro");
    EXPECT_EQ(instance.layers[0]->index, 0);
    EXPECT_EQ(instance.layers[1]->name, "Main");
    EXPECT_EQ(instance.layers[1]->index, 1);
    // Layers hold the same pointers as the instance's list, not copies, so a value changed through
    // one layer is changed for all.
    EXPECT_EQ(instance.layers[0]->properties, (std::vector<VornalExposedProperty*>{d.P("a")}));
    EXPECT_EQ(instance.layers[1]->properties, instance.properties);
    EXPECT_EQ(instance.currentLayer, instance.layers[0]);
    // Compares addresses: the list comes back by reference, so it is the current layer's own.
    EXPECT_EQ(&instance.CurrentProperties(), &instance.layers[0]->properties);

    const Log log = d.recorder.Log();
    // Loading itself writes the selector once, with the starting layer's index as text, which
    // brings the block in line with the mirror.
    EXPECT_EQ(Calls(log, "MorvaneSetPropertyValueById"),
              (Log{"MorvaneSetPropertyValueById \"0\" \"layerlayerlayer\""}));

    d.recorder.ClearLog();
    EXPECT_TRUE(instance.SelectLayer("{guid-main}"));
    EXPECT_EQ(instance.currentLayer, instance.layers[1]);
    EXPECT_EQ(d.recorder.Log(), (Log{"MorvaneSetCurrentDocumentHandle 1",
                                     "MorvaneSetCurrentDocumentHandle 1",
                                     "MorvaneSetPropertyValueById \"1\" \"layerlayerlayer\""}));
    // An unknown GUID still returns true, but leaves no current layer, and the current properties
    // become the full list again.
    EXPECT_TRUE(instance.SelectLayer("{nope}"));
    EXPECT_EQ(instance.currentLayer, nullptr);
    EXPECT_EQ(&instance.CurrentProperties(), &instance.properties);
}

TEST(PropertyDiscovery, LayerEdgeCases) {
    {
        SCOPED_TRACE("a selector without entries gives no layers");
        Discovered d;
        // Layers are made from the selector's entries, so without entries the layer added next is
        // not taken up, though the selector itself is kept.
        d.recorder.AddProperty(Spec("layerlayerlayer", "int", "0"));
        d.recorder.AddLayer("{g}", nullptr);
        BlockInstance& instance = d.Load();
        EXPECT_NE(instance.layerProperty, nullptr);
        EXPECT_TRUE(instance.layers.empty());
        EXPECT_EQ(instance.currentLayer, nullptr);
    }
    {
        SCOPED_TRACE("a float property with the selector's id is ordinary");
        Discovered d;
        // The id alone does not make a selector; the property must be an integer one.
        d.recorder.AddProperty(Spec("layerlayerlayer", "float", "0.5"));
        BlockInstance& instance = d.Load();
        EXPECT_EQ(instance.layerProperty, nullptr);
        EXPECT_EQ(instance.properties.size(), 1u);
    }
    {
        SCOPED_TRACE("a position whose GUID fails gets no layer; without the active test all properties count");
        Discovered d("recorder_no_optional_getters");
        RecorderPropertySpec selector = Spec("layerlayerlayer", "int", "0");
        selector.enums = "One, Two";
        d.recorder.AddProperty(selector);
        d.recorder.AddProperty(Spec("a", "float"));
        d.recorder.AddLayer("", nullptr);
        d.recorder.AddLayer("{two}", "");
        BlockInstance& instance = d.Load();
        ASSERT_EQ(instance.layers.size(), 1u);
        // The index is the position among the selector's entries, not in the layers list. It must
        // survive a gap, because this number is what SelectLayer sends to the block.
        EXPECT_EQ(instance.layers[0]->index, 1);
        EXPECT_EQ(instance.layers[0]->name, "Two");
        EXPECT_EQ(instance.layers[0]->properties, instance.properties);
        EXPECT_EQ(instance.currentLayer, instance.layers[0]);
    }
}

TEST(PropertyDiscovery, AReportedChangeReplacesTheWholeMirror) {
    Discovered d;
    RecorderPropertySpec selector = Spec("layerlayerlayer", "int", "0");
    selector.enums = "Only";
    d.recorder.AddProperty(selector);
    d.recorder.AddProperty(Spec("old", "float", "0.1"));
    d.recorder.AddLayer("{only}", nullptr);
    BlockInstance& instance = d.Load();
    // Without a layer before the change, the checks for cleared layers below would prove nothing.
    ASSERT_NE(instance.currentLayer, nullptr);

    d.recorder.Reset();
    d.recorder.AddProperty(Spec("new1", "int", "4"));
    d.recorder.AddProperty(Spec("new2", "colour", "1, 1, 1, 1"));
    // Render takes up the new description only because the block reports a change. Discovery then
    // replaces every property and layer, so pointers taken from the mirror before that call must
    // not be used after it; the instance itself stays.
    d.recorder.SetChangedCount(1);
    instance.Render(nullptr, nullptr);

    EXPECT_EQ(instance.layerProperty, nullptr);
    EXPECT_TRUE(instance.layers.empty());
    EXPECT_EQ(instance.currentLayer, nullptr);
    ASSERT_EQ(instance.properties.size(), 2u);
    EXPECT_EQ(instance.properties[0]->id, "new1");
    EXPECT_EQ(instance.properties[1]->id, "new2");
    const Log log = d.recorder.Log();
    ASSERT_FALSE(log.empty());
    // The frame is drawn last, after a single discovery, so it already meets the new properties.
    EXPECT_EQ(log.back(), "MorvaneRenderFrameToRenderTarget null null");
    EXPECT_EQ(Calls(log, "MorvaneGetNumProperties").size(), 1u);
}

TEST(PropertyDiscovery, AMissingRequiredGetterChangesNothing) {
    Discovered d("recorder_no_range");
    d.recorder.AddProperty(Spec("a", "float"));
    BlockInstance& instance = d.Load();
    // Loading still succeeds without the range getter; the block just has no properties. Discovery
    // gives up before it even asks for their number.
    EXPECT_TRUE(instance.properties.empty());
    EXPECT_FALSE(instance.DiscoverProperties());
    EXPECT_TRUE(Calls(d.recorder.Log(), "MorvaneGetNumProperties").empty());
}

TEST(PropertyDiscovery, SurvivesABlockThatBreaksTheBufferContract) {
    Discovered d;
    RecorderPropertySpec noisy = Spec("noisy", "enum", "1");
    const std::string longName(3000, 'n');
    noisy.name = longName.c_str();
    noisy.group = longName.c_str();
    const std::string longEntries = std::string(2000, 'e') + ", b," ;  // ends in a comma
    noisy.enums = longEntries.c_str();
    d.recorder.AddProperty(noisy);
    RecorderPropertySpec negative = Spec("negative", "float2", "0.5, 0.25");
    // A negative count is treated as no array, so the two numbers in the value text are read as
    // usual.
    negative.arrayCount = -3;
    d.recorder.AddProperty(negative);
    RecorderPropertySpec huge = Spec("huge", "matrix4x4");
    // About two billion matrices of 16 floats would need some 128 GiB, so this property is dropped
    // and discovery carries on with the next.
    huge.arrayCount = 0x7fffffff;
    d.recorder.AddProperty(huge);
    RecorderPropertySpec skipped = Spec("skipped", "float", "1");
    skipped.idFails = 1;
    d.recorder.AddProperty(skipped);
    d.recorder.AddProperty(Spec("last", "int", "3"));
    // Claims far more properties than it has.
    d.recorder.SetResult("MorvaneGetNumProperties", 2000000000);
    BlockInstance& instance = d.Load();

    VornalExposedPropertyInt& n = AsInt(d.P("noisy"));
    // Name and group come back as a full buffer of 1024 characters without a terminator, so
    // reading must stop at the buffer's end. An entry is cut to 1023, and the comma at the end of
    // the list adds no empty entry.
    EXPECT_EQ(n.name, std::string(1024, 'n'));
    EXPECT_EQ(n.group, std::string(1024, 'n'));
    EXPECT_EQ(n.enums, (std::vector<std::string>{std::string(1023, 'e'), "b"}));
    VornalExposedPropertyFloat& neg = AsFloat(d.P("negative"));
    EXPECT_EQ(neg.arrayCount, 0);
    EXPECT_EQ(neg.valueCount, 2);
    EXPECT_EQ(neg.heapValues, nullptr);
    EXPECT_EQ(d.P("huge"), nullptr);  // its storage cannot be had
    EXPECT_EQ(d.P("skipped"), nullptr);
    ASSERT_NE(d.P("last"), nullptr);
    EXPECT_EQ(d.P("last")->index, 4u);
    // "noisy", "negative" and "last" remain, and "last" keeps index 4 despite the two dropped
    // before it.
    EXPECT_EQ(instance.properties.size(), 3u);
    EXPECT_EQ(Calls(d.recorder.Log(), "MorvaneGetPropertyUniqueIdByIndex").size(),
              static_cast<std::size_t>(kMaxDiscoveredProperties));
}
