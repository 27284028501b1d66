/*
 * Checks how a block instance turns value, render and layer operations into calls on a recording
 * block, by comparing the exact call log. The fixture adds its properties before loading, since
 * loading is when the instance discovers them, and then clears the log so that a test sees just
 * its own calls. A test runs an operation on the instance, and Take empties the log, strips the
 * leading document selection and hands back the rest. Some recorder variants offer fewer entry
 * points, which pushes the instance on to its next choice of setter.
 */
#include <functional>

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"
#include "tests/support/BlockTestHelpers.h"

namespace {
// Loads a variant of the recorder with a fixed set of properties and keeps
// the calls of one value operation apart from discovery's.
struct ValueFixture : RecorderHost {
    // The order of the AddProperty calls fixes each property's index, which the expected logs
    // spell out: speed is 0 and bones, added sixth, is 5. Inserting a property earlier shifts
    // those numbers. Load must come after the last AddProperty, and ClearLog after Load, or
    // discovery's calls would turn up in the first Take.
    explicit ValueFixture(const char* variant) : RecorderHost(variant) {
        recorder.AddProperty(Spec("speed", "float", "0.5"));
        recorder.AddProperty(Spec("count", "int", "3"));
        recorder.AddProperty(Spec("offset", "float2", "0.5"));
        recorder.AddProperty(Spec("tint", "colour", "1, 0.5, 0.25, 1"));
        recorder.AddProperty(Spec("pos", "float3", "1, 2, 3"));
        RecorderPropertySpec array = Spec("bones", "posrotscale");
        array.arrayCount = 3;
        recorder.AddProperty(array);
        Load();
        recorder.ClearLog();
    }
    // Gives a reference where the base gives a pointer, and dereferences it unchecked, so the id
    // must be one added in the constructor.
    VornalExposedProperty& P(const char* id) { return *RecorderHost::P(id); }
    // The calls of one operation, which must start by making its document current.
    Log Take() {
        // A mismatch is reported but doesn't end the test: gtest's ASSERT macros need a function
        // that returns void, and this one returns the log. The test for an empty log also guards
        // front() and erase().
        Log log = recorder.TakeLog();
        EXPECT_FALSE(log.empty());
        if (!log.empty()) {
            EXPECT_EQ(log.front(), "MorvaneSetCurrentDocumentHandle " + std::to_string(instance->documentHandle));
            log.erase(log.begin());
        }
        return log;
    }
};
}  // namespace

// The rows for speed step down the choices: the full recorder gets the value and then index 0,
// without the setter by index the id is used, and with text alone 0.25 is written with four
// decimals as 0.2500.
TEST(BlockInstanceValues, SetFloatChoosesIndexThenIdThenText) {
    struct Case {
        const char* variant;
        const char* id;
        const char* expected;
    } cases[] = {
        {"recorder", "speed", "MorvaneSetFloatPropertyValueByIndex 0.25 0"},
        {"recorder_by_id_only", "speed", "MorvaneSetFloatPropertyValueById 0.25 \"speed\""},
        {"recorder_text_setter_only", "speed", "MorvaneSetPropertyValueById \"0.2500\" \"speed\""},
        // An integer property always goes through text.
        {"recorder", "count", "MorvaneSetPropertyValueById \"0.2500\" \"count\""},
        // So does any float property that is not of type Float.
        {"recorder", "tint", "MorvaneSetPropertyValueById \"0.2500\" \"tint\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.id);
        // Each case needs a host of its own, as the variant decides which entry points the
        // instance finds when it loads.
        ValueFixture f(c.variant);
        ASSERT_NE(f.instance, nullptr);
        EXPECT_TRUE(f.instance->SetFloat(f.P(c.id), 0.25f));
        EXPECT_EQ(f.Take(), (Log{c.expected}));
    }
}

// The float array setters serve bones, the single float setters serve speed with one value, and
// the rest goes out as text. In the text rows for tint, four or seven values are sent whole, while
// nine, ten and sixteen are sent as the first value alone.
TEST(BlockInstanceValues, SetFloatsChoosesArraysThenSingleFloatsThenText) {
    // The values all differ, so the logged call shows how many were sent and from which positions.
    const float v[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* variant;
        const char* id;
        int count;
        const char* expected;
    } cases[] = {
        {"recorder", "bones", 2, "MorvaneSetFloatArrayPropertyValueByIndex 5 2 1,2"},
        {"recorder_by_id_only", "bones", 3, "MorvaneSetFloatArrayPropertyValueById \"bones\" 3 1,2,3"},
        {"recorder", "speed", 1, "MorvaneSetFloatPropertyValueByIndex 1 0"},
        {"recorder_by_id_only", "speed", 1, "MorvaneSetFloatPropertyValueById 1 \"speed\""},
        // Float with more values than it holds: clamped to its value count.
        {"recorder_no_optional_getters", "offset", 2, "MorvaneSetPropertyValueById \"1.0000\" \"offset\""},
        {"recorder", "pos", 3, "MorvaneSetPropertyValueById \"1.0000, 2.0000, 3.0000\" \"pos\""},
        // No clamp for other types.
        {"recorder", "tint", 4, "MorvaneSetPropertyValueById \"1.0000, 2.0000, 3.0000, 4.0000\" \"tint\""},
        {"recorder_text_setter_only", "tint", 9, "MorvaneSetPropertyValueById \"1.0000\" \"tint\""},
        {"recorder_text_setter_only", "tint", 10, "MorvaneSetPropertyValueById \"1.0000\" \"tint\""},
        {"recorder_text_setter_only", "tint", 16, "MorvaneSetPropertyValueById \"1.0000\" \"tint\""},
        {"recorder_text_setter_only", "tint", 7,
         "MorvaneSetPropertyValueById \"1.0000, 2.0000, 3.0000, 4.0000, 5.0000, 6.0000, 7.0000\" \"tint\""},
        {"recorder_text_setter_only", "bones", 2, "MorvaneSetPropertyValueById \"1.0000, 2.0000\" \"bones\""},
        {"recorder_text_setter_only", "speed", 1, "MorvaneSetPropertyValueById \"1.0000\" \"speed\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + c.id + " " + std::to_string(c.count));
        ValueFixture f(c.variant);
        ASSERT_NE(f.instance, nullptr);
        // The count decides how much of the array is used: bones holds three elements, yet a count
        // of 2 is passed on as 2 with the values 1,2.
        EXPECT_TRUE(f.instance->SetFloats(f.P(c.id), v, c.count));
        EXPECT_EQ(f.Take(), (Log{c.expected}));
    }
}

// SetInt writes plain digits without a fraction, and SetValueText passes its text on untouched,
// comma included, even to an int property.
TEST(BlockInstanceValues, IntegersAndTextsAreSentAsText) {
    ValueFixture f("recorder");
    EXPECT_TRUE(f.instance->SetInt(f.P("count"), -42));
    EXPECT_EQ(f.Take(), (Log{"MorvaneSetPropertyValueById \"-42\" \"count\""}));
    EXPECT_TRUE(f.instance->SetValueText(f.P("count"), "hello, world"));
    EXPECT_EQ(f.Take(), (Log{"MorvaneSetPropertyValueById \"hello, world\" \"count\""}));

    // The forced 0 applies to both calls below, so the block's refusal must come back as false
    // whether the text was made from an int or a float.
    f.recorder.SetResult("MorvaneSetPropertyValueById", 0);
    EXPECT_FALSE(f.instance->SetInt(f.P("count"), 1));
    EXPECT_FALSE(f.instance->SetFloat(f.P("tint"), 1.0f));
}

TEST(BlockInstanceValues, ReadValueTextKeepsTheOldTextWhenTheBlockFails) {
    ValueFixture f("recorder");
    VornalExposedProperty& speed = f.P("speed");
    f.instance->ReadValueText(speed);
    EXPECT_EQ(f.Take(), (Log{"MorvaneGetPropertyValueById \"speed\""}));
    EXPECT_EQ(speed.valueText, "0.5");

    // This differs from the 0.5 the block holds, so a failed read that still wrote or cleared the
    // text would show.
    speed.valueText = "kept";
    f.recorder.SetResult("MorvaneGetPropertyValueById", 0);
    f.instance->ReadValueText(speed);
    EXPECT_EQ(speed.valueText, "kept");
}

// The block holds 5000 characters and the buffer takes 1024, so no terminator fits. The read must
// stop at the buffer's end both in discovery, which fills valueText during Load, and in a later
// ReadValueText.
TEST(BlockInstanceValues, AValueTextWithoutTerminatorIsReadUpToTheBuffer) {
    Recorder recorder(TestBlockPath("recorder"));
    const std::string huge(5000, '7');
    recorder.AddProperty(Spec("label", "string", huge.c_str()));
    BareHost bare;
    BlockInstance* instance = bare.Load(TestBlockPath("recorder"));
    ASSERT_NE(instance, nullptr);
    VornalExposedProperty& label = *FindProperty(*instance, "label");
    EXPECT_EQ(label.valueText, std::string(1024, '7'));
    // Emptied so that the second check can't pass on the text discovery left there.
    label.valueText.clear();
    instance->ReadValueText(label);
    EXPECT_EQ(label.valueText, std::string(1024, '7'));
}

// Both instances live in one library, where a single document is current at a time. Without a
// selection before each call, a value could land in the document used last.
TEST(BlockInstanceValues, EveryCallSelectsItsOwnDocument) {
    Recorder recorder(TestBlockPath("recorder"));
    recorder.AddProperty(Spec("speed", "float", "0.5"));
    BareHost bare;
    BlockInstance* first = bare.Load(TestBlockPath("recorder"));
    BlockInstance* second = bare.Load(TestBlockPath("recorder"));
    ASSERT_TRUE(first && second);
    recorder.ClearLog();
    first->SetFloat(*first->properties[0], 1.0f);
    second->SetFloat(*second->properties[0], 2.0f);
    // Going back to document 1 shows that the selection is made again although this instance
    // selected it before. The 3 goes as text even though speed is a float, because SetInt does not
    // use the float setters.
    first->SetInt(*first->properties[0], 3);
    EXPECT_EQ(recorder.Log(), (Log{"MorvaneSetCurrentDocumentHandle 1", "MorvaneSetFloatPropertyValueByIndex 1 0",
                                   "MorvaneSetCurrentDocumentHandle 2", "MorvaneSetFloatPropertyValueByIndex 2 0",
                                   "MorvaneSetCurrentDocumentHandle 1",
                                   "MorvaneSetPropertyValueById \"3\" \"speed\""}));
}

// Covers the text route, where each value has to be formatted. There is no warm-up pass, so even
// the first call may not allocate, and the P lookups inside the loop are counted too.
TEST(BlockInstanceValues, ValueOperationsAllocateNothing) {
    ValueFixture f("recorder_text_setter_only");
    const float v[13] = {};
    f.recorder.SetLogging(false);  // the block's own log would allocate
    const long long before = AllocationCount();
    for (int i = 0; i < 100; ++i) {
        f.instance->SetFloats(f.P("tint"), v, 13);
        f.instance->SetFloat(f.P("speed"), 0.5f);
        f.instance->SetInt(f.P("count"), i);
        f.instance->SetValueText(f.P("count"), "x");
    }
    EXPECT_EQ(AllocationCount(), before);
}

// The result of Render is that of MorvaneRenderFrameToRenderTarget: once that is forced to 0,
// Render returns false.
TEST(BlockInstance, RenderTestsForChangesThenRenders) {
    ValueFixture f("recorder");
    EXPECT_TRUE(f.instance->Render(nullptr, nullptr));
    EXPECT_EQ(f.Take(), (Log{"MorvaneHasExposedPropertiesChanged", "MorvaneRenderFrameToRenderTarget null null"}));
    f.recorder.SetResult("MorvaneRenderFrameToRenderTarget", 0);
    EXPECT_FALSE(f.instance->Render(nullptr, nullptr));
}

// With no layer selector among the properties, any name counts as success and no layer becomes
// current. The log is read directly because Take fails on an empty one: not even the document is
// selected here. CurrentProperties is compared by address, so it must return the instance's own
// list and not a copy.
TEST(BlockInstance, SelectLayerWithoutASelectorCallsNothing) {
    ValueFixture f("recorder");
    EXPECT_TRUE(f.instance->SelectLayer("anything"));
    EXPECT_EQ(f.instance->currentLayer, nullptr);
    EXPECT_TRUE(f.recorder.Log().empty());
    EXPECT_EQ(&f.instance->CurrentProperties(), &f.instance->properties);
}

// The steps run in order on one instance, so each starts from what the one before it sent. An
// equal value is sent again and not skipped. A text kept from an earlier call must give way when a
// component, the count or the kind of number changes: 1 is "1" as an int but "1.0000" as a float.
TEST(BlockInstanceValues, TextsSentAgainFollowEveryChangeOfValue) {
    ValueFixture f("recorder_text_setter_only");
    VornalExposedProperty& tint = f.P("tint");
    // The two arrays differ in the third component alone, so a comparison of just the first values
    // would miss the change.
    const float a[4] = {1, 0.5f, 0.25f, 1}, b[4] = {1, 0.5f, 0.75f, 1};
    const struct Step {
        std::function<void()> op;
        const char* text;
    } steps[] = {
        {[&] { f.instance->SetFloats(tint, a, 4); }, "1.0000, 0.5000, 0.2500, 1.0000"},
        {[&] { f.instance->SetFloats(tint, a, 4); }, "1.0000, 0.5000, 0.2500, 1.0000"},
        {[&] { f.instance->SetFloats(tint, b, 4); }, "1.0000, 0.5000, 0.7500, 1.0000"},
        {[&] { f.instance->SetFloats(tint, b, 3); }, "1.0000, 0.5000, 0.7500"},
        {[&] { f.instance->SetInt(tint, 1); }, "1"},
        {[&] { f.instance->SetFloat(tint, 1.0f); }, "1.0000"},
        {[&] { f.instance->SetInt(tint, 1); }, "1"},
        {[&] { f.instance->SetInt(tint, 2); }, "2"},
    };
    for (const Step& step : steps) {
        step.op();
        EXPECT_EQ(f.Take(), (Log{std::string("MorvaneSetPropertyValueById \"") + step.text + "\" \"tint\""}));
    }
}
