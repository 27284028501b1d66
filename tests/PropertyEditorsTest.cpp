// The editors as the value pump: what each kind of property sends to its
// block on every frame, and what a person changes with the widgets.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "ui/HostUi.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/UiDriver.h"
#include "block/GeneratedArrayValues.h"
#include "block/ValuePump.h"
#include "ui/PropertyEditors.h"

namespace {
// The recorder stands for the block's side: a test gives it properties and layers before Load(),
// because discovery runs while the block loads, and afterwards reads back from its log the calls
// the host made. It is declared before the host, so it is built first and destroyed last.
struct Editors : ::testing::Test {
    Recorder recorder{TestBlockPath("recorder")};
    TestHost test{1024, 768};
    HostApp& host() { return test.host(); }
    // Gives the newest instance, so several calls build up several instances of the block. Null
    // means the load failed or made no instance, which is why tests assert on the result before
    // using it.
    BlockInstance* Load() {
        if (!host().LoadBlock(TestBlockPath("recorder").c_str())) return nullptr;
        return host().instances.empty() ? nullptr : host().instances.back();
    }
    // What the panel sent to the block in one frame: its calls from the first
    // document switch on (the library lines before it are not the pump's).
    Log PanelFrame() {
        // Clearing first keeps the calls made while loading and in earlier frames out of the
        // result.
        recorder.ClearLog();
        host().DrawUi();
        Log log = recorder.Log();
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that ignores the handle number after the name.
        for (auto it = log.begin(); it != log.end(); ++it)
            if (it->rfind("MorvaneSetCurrentDocumentHandle", 0) == 0) return Log(it, log.end());
        // A frame that never switched documents sent nothing, so it gives an empty log, not the
        // library lines.
        return Log();
    }
};

// An unchecked downcast: the caller must know which class discovery made for the property, for
// example VornalExposedPropertyFloat for "float3" and "colour", or VornalExposedPropertyInt for
// "enum".
template <typename T>
T& As(VornalExposedProperty* p) {
    return *static_cast<T*>(p);
}

// The document switch expected ahead of the values. Each case loads a single instance into a host
// of its own, so the handle is 1 throughout.
const std::string kCurrent = "MorvaneSetCurrentDocumentHandle 1";
}  // namespace

// Each case is one property in a host of its own, drawn for two frames. The second frame matters:
// an editor that sent its value only when it changed would pass the first and fail the second.
TEST(EditorRows, EachKindSendsItsValueThroughItsEntryPointEveryFrame) {
    // This variant takes values as text, so discovery reads the values given here.
    const char* const variant = "recorder_no_optional_getters";
    Recorder recorder(TestBlockPath(variant));
    // An empty sent list is a strict expectation: the panel must make no set call and must not
    // switch documents either, since the switch would show up as a first entry.
    struct Case {
        const char* name;
        const char* type;
        const char* value;
        std::function<void(VornalExposedProperty&)> shape;  // fixture: a state discovery cannot give
        Log sent;
    };
    // A single float goes by index, with the value before the index: "0.5 0". Other kinds go by id
    // as text, floats with four decimals, so 0.25,0.5 becomes "0.2500, 0.5000". A value count the
    // type does not allow (5 for float, 6 for posquat, 12 for cameraparams) sends nothing, while a
    // colour with 3 values is still sent, as three components.
    const Case cases[] = {
        {"float", "float", "0.5", nullptr, {kCurrent, "MorvaneSetFloatPropertyValueByIndex 0.5 0"}},
        {"float2", "float2", "0.25,0.5", nullptr, {kCurrent, "MorvaneSetPropertyValueById \"0.2500, 0.5000\" \"p\""}},
        {"float3", "float3", "1,2,3", nullptr,
         {kCurrent, "MorvaneSetPropertyValueById \"1.0000, 2.0000, 3.0000\" \"p\""}},
        {"float4", "float4", "1,2,3,4", nullptr,
         {kCurrent, "MorvaneSetPropertyValueById \"1.0000, 2.0000, 3.0000, 4.0000\" \"p\""}},
        {"float without values", "float", "", nullptr, {}},
        {"float with 5 values", "float", "1", [](VornalExposedProperty& p) { As<VornalExposedPropertyFloat>(&p).valueCount = 5; }, {}},
        {"colour", "colour", "1,0.5,0,1", nullptr,
         {kCurrent, "MorvaneSetPropertyValueById \"1.0000, 0.5000, 0.0000, 1.0000\" \"p\""}},
        {"colour with 3 values", "colour", "1,0.5,0,1",
         [](VornalExposedProperty& p) { As<VornalExposedPropertyFloat>(&p).valueCount = 3; },
         {kCurrent, "MorvaneSetPropertyValueById \"1.0000, 0.5000, 0.0000\" \"p\""}},
        {"int", "int", "7", nullptr, {kCurrent, "MorvaneSetPropertyValueById \"7\" \"p\""}},
        {"string", "string", "hello", nullptr, {kCurrent, "MorvaneSetPropertyValueById \"hello\" \"p\""}},
        {"image", "image", "", nullptr, {}},
        {"resource", "resource", "1", nullptr, {kCurrent, "MorvaneSetPropertyValueById \"1\" \"p\""}},
        {"enum", "enum", "2", nullptr, {kCurrent, "MorvaneSetPropertyValueById \"2\" \"p\""}},
        {"posquat", "posquat", "1,2,3,0,0,0,1", nullptr,
         {kCurrent,
          "MorvaneSetPropertyValueById \"1.0000, 2.0000, 3.0000, 0.0000, 0.0000, 0.0000, 1.0000\" \"p\""}},
        {"posquat with 6 values", "posquat", "1,2,3,0,0,0,1",
         [](VornalExposedProperty& p) { As<VornalExposedPropertyFloat>(&p).valueCount = 6; }, {}},
        {"cameraparams", "cameraparams", "0,0,-5,0,0,0,1,1,1,0.1,100,0,0", nullptr,
         {kCurrent, "MorvaneSetPropertyValueById \"0.0000, 0.0000, -5.0000, 0.0000, 0.0000, 0.0000, 1.0000, "
                    "1.0000, 1.0000, 0.1000, 100.0000, 0.0000, 0.0000\" \"p\""}},
        {"cameraparams with 12 values", "cameraparams", "0",
         [](VornalExposedProperty& p) { As<VornalExposedPropertyFloat>(&p).valueCount = 12; }, {}},
        {"posrotscale without entries", "posrotscale", "", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, the properties of earlier cases would still be there and
        // properties[0] would not be the one under test.
        recorder.Reset();
        RecorderPropertySpec spec = Spec("p", c.type, c.value);
        // Given to every case for simplicity; it matters for "enum", whose value 2 is then the
        // index of the last of three entries.
        spec.enums = "a, b, c";
        recorder.AddProperty(spec);
        TestHost fresh(640, 480);
        ASSERT_TRUE(fresh.host().LoadBlock(TestBlockPath(variant).c_str()));
        BlockInstance& instance = *fresh.host().instances[0];
        // Runs after discovery has filled in the property and before the first frame draws it, so
        // the panel meets the altered state from the start.
        if (c.shape) c.shape(*instance.properties[0]);
        for (int frame = 0; frame < 2; ++frame) {
            // Leaves out what discovery, or the frame before, had already logged.
            recorder.ClearLog();
            fresh.host().DrawUi();
            Log log = Calls(recorder.Log(), "MorvaneSetCurrentDocumentHandle");
            Log sets;
            // Collects every call with "Set" in its name, not just the expected one, so a value
            // sent twice or through the wrong entry point makes the comparison fail.
            for (const std::string& line : recorder.Log())
                if (line.find("Set") != std::string::npos && line.rfind("MorvaneSetCurrentDocumentHandle", 0) != 0)
                    sets.push_back(line);
            // Only the first switch is kept, however many the frame made; the set calls follow in
            // the order they were logged.
            Log sent = log.empty() ? Log() : Log{log[0]};
            sent.insert(sent.end(), sets.begin(), sets.end());
            EXPECT_EQ(sent, c.sent) << "frame " << frame;
        }
    }
}

// Readable properties go the other way: the panel asks the block for their text on every frame and
// shows it as "group.name : value". The image has no value to read, so it appears as a plain line
// and must not add a getter call.
TEST_F(Editors, ReadOutsAreReadEveryFrameAndNeverWritten) {
    RecorderPropertySpec counter = Spec("count", "int", "41");
    // The readable mark is what makes this int a read-out; without it the panel would send 41 to
    // the block, as the int case above does with 7.
    counter.readable = 1;
    counter.group = "stats";
    recorder.AddProperty(counter);
    RecorderPropertySpec label = Spec("tag", "float", "0.5");
    label.readable = 1;
    recorder.AddProperty(label);
    recorder.AddProperty(Spec("input", "image"));
    ASSERT_NE(Load(), nullptr);
    UiDriver ui(test);
    ui.Frame();  // a new window is sized before it is shown
    recorder.ClearLog();
    ui.Frame();
    const Log log = recorder.Log();
    // Comparing the whole list proves one read per property in a frame, in the order the
    // properties were added, and none for the image.
    EXPECT_EQ(Calls(log, "MorvaneGetPropertyValueById"),
              (Log{"MorvaneGetPropertyValueById \"count\"", "MorvaneGetPropertyValueById \"tag\""}));
    // Both ways of sending are checked because a single float such as "tag" would go by index and
    // "count" by id.
    EXPECT_TRUE(Calls(log, "MorvaneSetPropertyValueById").empty());
    EXPECT_TRUE(Calls(log, "MorvaneSetFloatPropertyValueByIndex").empty());
    EXPECT_TRUE(ui.Shows("stats.count : 41")) << ui.Shown();
    EXPECT_TRUE(ui.Shows(".tag : 0.5")) << ui.Shown();  // an empty group leaves the full stop
    EXPECT_TRUE(ui.Shows("Exposed Image: input")) << ui.Shown();

    // A value that cannot be read keeps showing the last one.
    recorder.SetResult("MorvaneGetPropertyValueById", 0);
    ui.Frame();
    EXPECT_TRUE(ui.Shows("stats.count : 41")) << ui.Shown();
}

// Entry i has its position at (i, sin(i * 0.5), 0), so entry 2 starts 2, sin(1.0), 0. What follows
// depends on the type: a rotation of (i, 0, 0) and unit scale for PosRotScale, an identity
// quaternion and unit scale for PosQuatScale, an identity 3x3 part for Matrix4x4.
TEST(GeneratedArrays, EntriesFollowThePatternOfTheirType) {
    GeneratedArrayValues generated;
    // Starts at a value no fill can give, so a count that was never written is noticed.
    int count = -1;
    const float* v = generated.Fill(TypeCode(ExposedPropertyType::PosRotScale), 3, &count);
    ASSERT_EQ(count, 27);
    const float s1 = std::sin(0.5f), s2 = std::sin(1.0f);
    const float expected[27] = {0, 0,  0, 0, 0, 0, 1, 1, 1,  //
                                1, s1, 0, 1, 0, 0, 1, 1, 1,  //
                                2, s2, 0, 2, 0, 0, 1, 1, 1};
    // Compared exactly, not within a tolerance: the generator has to compute the sine in float as
    // this test does.
    for (int i = 0; i < 27; ++i) EXPECT_EQ(v[i], expected[i]) << i;

    v = generated.Fill(TypeCode(ExposedPropertyType::Matrix4x4), 2, &count);
    ASSERT_EQ(count, 32);
    // The second matrix, at floats 16 to 31. Its position sits in elements 12 to 14, and the last
    // element is expected to be 0.
    const float matrix1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, s1, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v[16 + i], matrix1[i]) << i;

    v = generated.Fill(TypeCode(ExposedPropertyType::PosQuatScale), 2, &count);
    ASSERT_EQ(count, 20);
    // Position 1, s1, 0, then the quaternion 0, 0, 0, 1, then scale 1, 1, 1: ten floats per entry.
    const float pqs1[10] = {1, s1, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(v[10 + i], pqs1[i]) << i;

    // A longer array after a shorter one of the same type continues the pattern.
    v = generated.Fill(TypeCode(ExposedPropertyType::PosQuatScale), 4, &count);
    ASSERT_EQ(count, 40);
    // Entry 3 begins at float 3 * 10 = 30, past the two entries the earlier fill made, so it shows
    // that the missing ones were added with their own index and not as copies.
    EXPECT_EQ(v[30], 3.0f);
    EXPECT_EQ(v[31], std::sin(1.5f));
}

// The buffer holds 65536 floats and only whole entries are sent. 7282 entries of 9 would need
// 65538, so 7281 go (65529 floats); 7000 of 10 are cut to 6553 (65530); 5000 matrices of 16 are
// cut to 4096, which fill it exactly. Arrays of float and colour have no generated pattern and go
// out with 0 floats.
TEST_F(Editors, FloatArraysGetGeneratedValuesUpToWhatTheBufferHolds) {
    struct Case {
        const char* type;
        int arrayCount;
        int floats;
    } cases[] = {{"posrotscale", 3, 27},     {"posrotscale", 7282, 7281 * 9}, {"posquatscale", 7000, 6553 * 10},
                 {"matrix4x4", 5000, 65536}, {"float", 4, 0},                 {"colour", 2, 0}};
    int index = 0;
    for (const Case& c : cases) {
        char id[16];
        // The ids a0 to a5 follow the order of the cases, so the property index in a logged call
        // is also the index into cases.
        std::snprintf(id, sizeof id, "a%d", index++);
        RecorderPropertySpec spec = Spec(id, c.type);
        spec.arrayCount = c.arrayCount;
        recorder.AddProperty(spec);
    }
    ASSERT_NE(Load(), nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        const Log arrays = Calls(PanelFrame(), "MorvaneSetFloatArrayPropertyValueByIndex");
        // All six are sent, the two with 0 floats included. This must be an ASSERT, as the loop
        // below indexes the list.
        ASSERT_EQ(arrays.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            char head[64];
            // The space at the end closes the count, so an expected 27 cannot match a call that
            // sent 270.
            std::snprintf(head, sizeof head, "MorvaneSetFloatArrayPropertyValueByIndex %d %d ", i, cases[i].floats);
            EXPECT_EQ(arrays[static_cast<std::size_t>(i)].rfind(head, 0), 0u) << arrays[static_cast<std::size_t>(i)];
        }
        // The whole call, to show the real entries arrive: 0.479426 is sin(0.5) and 0.841471 is
        // sin(1.0), in six digits.
        EXPECT_EQ(arrays[0],
                  "MorvaneSetFloatArrayPropertyValueByIndex 0 27 0,0,0,0,0,0,1,1,1,1,0.479426,0,1,0,0,1,1,1,2,"
                  "0.841471,0,2,0,0,1,1,1");
        // The next list of the same type reuses the entries already made.
        EXPECT_EQ(arrays[1].rfind("MorvaneSetFloatArrayPropertyValueByIndex 1 65529 0,0,0,0,0,0,1,1,1,1,", 0), 0u)
            << arrays[1].substr(0, 80);
    }
}

// The int property with the id "layerlayerlayer" picks the current layer by position. The test
// follows that value from three sources: the block's own default, a click in the list box, and
// numbers outside the list. It checks both the layer that results and the calls sent.
TEST_F(Editors, TheLayerSelectorFollowsItsValueAndIsSentEveryFrame) {
    RecorderPropertySpec selector = Spec("layerlayerlayer", "int", "2");
    selector.name = "Layer";
    selector.enums = "Intro, Main, Outro";
    recorder.AddProperty(selector);
    const float speeds[2] = {0.5f, 0.25f};
    // These take property indexes 1 and 2, after the selector at 0; the index in the float call
    // checked below tells which layer's speed was sent.
    RecorderPropertySpec introSpeed = Spec("intro_speed", "float"), mainSpeed = Spec("main_speed", "float");
    introSpeed.arrayValues = &speeds[0];
    mainSpeed.arrayValues = &speeds[1];
    introSpeed.arrayValueCount = mainSpeed.arrayValueCount = 1;
    recorder.AddProperty(introSpeed);
    recorder.AddProperty(mainSpeed);
    recorder.AddLayer("{intro}", "intro_speed");
    recorder.AddLayer("{main}", "main_speed");
    recorder.AddLayer("{outro}", "");
    // With the duration call answering 0, the only text rows the click position below has to allow
    // for are the block path and the layer duration.
    recorder.SetResult("MorvaneGetBlockDuration", 0);
    BlockInstance* instance = Load();
    ASSERT_NE(instance, nullptr);
    // Discovery starts on the first layer; the block said 2, so the first frame selects the third.
    ASSERT_EQ(instance->currentLayer, instance->layers[0]);
    UiDriver ui(test);
    recorder.ClearLog();
    ui.Frame();
    EXPECT_EQ(instance->currentLayer, instance->layers[2]);
    // The value goes out twice in a frame that changes the layer and once in a frame that does
    // not, as the checks with 7 and -1 further down show.
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetPropertyValueById"),
              (Log{"MorvaneSetPropertyValueById \"2\" \"layerlayerlayer\"",
                   "MorvaneSetPropertyValueById \"2\" \"layerlayerlayer\""}));

    // A person picks "Main": its row is the second of the list box, below the block line.
    ui.Frame();
    const float left = UiDriver::ContentLeft("Instance 0 Properties");
    const float top = UiDriver::ContentTop("Instance 0 Properties");
    const float rowsAbove = 2 * ImGui::GetTextLineHeightWithSpacing();  // block path, layer duration
    ui.MoveTo(left + 20, top + rowsAbove + 9 + 17);
    recorder.ClearLog();
    ui.Click(left + 20, top + rowsAbove + 9 + 17);
    // The click itself changes only the property's value; the layer is checked after the next
    // frame, which acts on it.
    EXPECT_EQ(instance->layerProperty->value, 1);
    recorder.ClearLog();
    ui.Frame();
    ASSERT_EQ(instance->currentLayer, instance->layers[1]);
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetPropertyValueById"),
              (Log{"MorvaneSetPropertyValueById \"1\" \"layerlayerlayer\"",
                   "MorvaneSetPropertyValueById \"1\" \"layerlayerlayer\""}));
    // Only the current layer's properties are pumped: 0.25 goes to index 2, and intro_speed at
    // index 1 is not sent, since its layer is no longer current.
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetFloatPropertyValueByIndex"),
              (Log{"MorvaneSetFloatPropertyValueByIndex 0.25 2"}));
    // The list box marks "Main" as chosen, and no other entry (the mouse away,
    // so no entry is drawn hovered).
    ui.MoveTo(2, 700);
    ui.Frame();
    // ImGui fills a selected row with this colour and a hovered one with another, so the colour
    // tells the two apart.
    const unsigned selected = ImGui::GetColorU32(ImGuiCol_Header);
    EXPECT_TRUE(ui.RowHasBackground("Main", selected)) << ui.Shown();
    EXPECT_FALSE(ui.RowHasBackground("Intro", selected)) << ui.Shown();
    EXPECT_FALSE(ui.RowHasBackground("Outro", selected)) << ui.Shown();
    EXPECT_TRUE(ui.Shows(".main_speed")) << ui.Shown();  // the new layer's row

    // A value outside the layers changes nothing but is still sent.
    instance->layerProperty->value = 7;
    recorder.ClearLog();
    ui.Frame();
    EXPECT_EQ(instance->currentLayer, instance->layers[1]);
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetPropertyValueById"),
              (Log{"MorvaneSetPropertyValueById \"7\" \"layerlayerlayer\""}));
    // The other side of the range: with three layers only 0 to 2 select one, and a negative value
    // must not be used as an index.
    instance->layerProperty->value = -1;
    recorder.ClearLog();
    ui.Frame();
    EXPECT_EQ(instance->currentLayer, instance->layers[1]);
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetPropertyValueById"),
              (Log{"MorvaneSetPropertyValueById \"-1\" \"layerlayerlayer\""}));
}

// ImGui derives a widget's identity from its label, so two sliders both called "motion.speed"
// would share one state unless the panel tells them apart. Dragging the second must leave the
// first alone, both in the model and in what is sent.
TEST_F(Editors, PropertiesWithTheSameLabelEachEditTheirOwnValue) {
    const float five = 5.0f;
    for (const char* id : {"first", "second"}) {
        RecorderPropertySpec spec = Spec(id, "float");
        spec.arrayValues = &five;
        spec.arrayValueCount = 1;
        spec.name = "speed";
        spec.group = "motion";
        spec.writesRange = 1;
        // With a range of 0 to 10 both sliders start in the middle at 5, so a press near the left
        // end gives a clearly different value.
        spec.rangeMin = 0;
        spec.rangeMax = 10;
        recorder.AddProperty(spec);
    }
    recorder.SetResult("MorvaneGetBlockDuration", 0);
    BlockInstance* instance = Load();
    ASSERT_NE(instance, nullptr);
    UiDriver ui(test);
    ui.Frame();
    ui.Frame();
    // The first and the last place the label is found differ only if it is shown at least twice.
    EXPECT_NE(ui.Shown().find("motion.speed"), ui.Shown().rfind("motion.speed")) << ui.Shown();  // shown twice
    const float left = UiDriver::ContentLeft("Instance 0 Properties");
    const float top = UiDriver::ContentTop("Instance 0 Properties");
    const float textRow = ImGui::GetTextLineHeightWithSpacing();
    const float sliderRow = ImGui::GetFrameHeightWithSpacing();
    // Press near the left end of the second slider: it alone jumps towards 0.
    const float y = top + textRow + sliderRow + sliderRow / 2 - 2;
    ui.MoveTo(left + 9, y);
    ui.Click(left + 9, y);
    const float first = As<VornalExposedPropertyFloat>(instance->properties[0]).Values()[0];
    const float second = As<VornalExposedPropertyFloat>(instance->properties[1]).Values()[0];
    EXPECT_EQ(first, 5.0f);
    // Below a tenth of the range. The exact value depends on the pixel pressed, so it is read back
    // for the check on the sent call.
    EXPECT_LT(second, 1.0f);
    recorder.ClearLog();
    ui.Frame();
    char sent[96];
    // Uses %g to match the recorder's text for floats; the 1 after the value is the second
    // property's index.
    std::snprintf(sent, sizeof sent, "MorvaneSetFloatPropertyValueByIndex %g 1", static_cast<double>(second));
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetFloatPropertyValueByIndex"),
              (Log{"MorvaneSetFloatPropertyValueByIndex 5 0", sent}));
}

TEST_F(Editors, AListBoxOffersAtMost256Entries) {
    std::string entries;
    // Builds "e0, e1, ... e299", with the separator before each entry except the first.
    for (int i = 0; i < 300; ++i) entries += (i ? ", e" : "e") + std::to_string(i);
    RecorderPropertySpec spec = Spec("many", "enum", "0");
    spec.enums = entries.c_str();
    recorder.AddProperty(spec);
    BlockInstance* instance = Load();
    ASSERT_NE(instance, nullptr);
    // Discovery keeps all 300 names, so the limit checked below belongs to the list box and not to
    // the model.
    ASSERT_EQ(As<VornalExposedPropertyInt>(instance->properties[0]).enums.size(), 300u);
    UiDriver ui(test);
    ui.Frame();
    ui.Frame();
    // The list box's scrolling region is as tall as the rows it was given.
    ImGuiWindow* list = nullptr;
    // ImGui draws a list box as a child window, so the one wanted is found by its parent, the
    // properties panel.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->ParentWindow == UiDriver::Window("Instance 0 Properties") && (w->Flags & ImGuiWindowFlags_ChildWindow))
            list = w;
    ASSERT_NE(list, nullptr);
    // Content height over row height gives the row count. The last row has no spacing below it, so
    // the result is a little under 256, which the tolerance of half a row allows.
    const float rows = (list->DC.CursorMaxPos.y - list->DC.CursorStartPos.y) / ImGui::GetTextLineHeightWithSpacing();
    EXPECT_NEAR(rows, 256.0f, 0.5f);
}

// Has nearly every kind of row on screen at once, in three instances, and demands that whole host
// frames stop allocating once their buffers have grown.
TEST_F(Editors, PanelFramesAllocateNothingOnceSettled) {
    RecorderPropertySpec selector = Spec("layerlayerlayer", "int", "0");
    selector.enums = "One, Two";
    recorder.AddProperty(selector);
    // The long texts here and below are chosen to exceed the small-string buffer of std::string,
    // so a copy made during a frame would reach the heap and be counted.
    const char* kinds[][3] = {{"f1", "float", "0.5"},      {"f3", "float3", "1,2,3"}, {"c", "colour", "1,0,0,1"},
                              {"i", "int", "3"},           {"s", "string", "a text longer than any small-string buffer"},
                              {"e", "enum", "1"},          {"img", "image", ""},      {"pq", "posquat", "0,0,0,0,0,0,1"},
                              {"cam", "cameraparams", "0,0,-5,0,0,0,1,1,1,0.1,100,0,0"}};
    for (const auto& k : kinds) {
        RecorderPropertySpec spec = Spec(k[0], k[1], k[2]);
        spec.enums = "x, y";
        spec.group = "a group name longer than sixteen characters";
        recorder.AddProperty(spec);
    }
    RecorderPropertySpec readout = Spec("r", "string", "a read-out value longer than sixteen");
    readout.readable = 1;
    recorder.AddProperty(readout);
    RecorderPropertySpec arrayProp = Spec("prs", "posrotscale");
    arrayProp.arrayCount = 100;
    recorder.AddProperty(arrayProp);
    recorder.AddLayer("{one}", nullptr);
    recorder.AddLayer("{two}", nullptr);
    recorder.SetText("creators", "Creators whose names are longer than a small string");
    for (int i = 0; i < 3; ++i) ASSERT_NE(Load(), nullptr);
    // A log that grows with each call would itself need memory, so it is off while the frames are
    // counted.
    recorder.SetLogging(false);
    // Warm-up frames: buffers may grow here, before the count is taken.
    for (int i = 0; i < 10; ++i) host().RenderFrame();
    const long long before = AllocationCount();
    for (int i = 0; i < 50; ++i) host().RenderFrame();
    // Exact equality over 50 frames, so a single allocation in just one of them fails the test.
    EXPECT_EQ(AllocationCount(), before);

    // Open, the Timings and the Block Log windows settle too.
    host().ui->showTimings = true;
    host().ui->showBlockLog = true;
    for (int i = 0; i < 10; ++i) host().RenderFrame();
    // A new starting count, taken after ten more frames, because opening the two windows may
    // allocate once.
    const long long open = AllocationCount();
    for (int i = 0; i < 50; ++i) host().RenderFrame();
    EXPECT_EQ(AllocationCount(), open);
}
