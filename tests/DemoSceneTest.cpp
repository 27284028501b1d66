// The demo block we ship, loaded by the real host on a real device: what it
// exposes, how the values the panel sends change its picture, and how it
// treats input it cannot take.
#include <cmath>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "gfx/FrameMath.h"
#include "block/BlockApi.h"
#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "tests/support/BlockTestHelpers.h"
#include "checker/ProcessHoldings.h"
#include "tests/support/UiDriver.h"

namespace {
// Each test gets its own host with one block loaded and the block time at 2.0. The accessors index
// instances[0] and modules[0] unchecked, which holds because a failed ASSERT in SetUp keeps the
// test body from running.
struct DemoScene : ::testing::Test {
    TestHost test{1024, 1400};  // tall enough to show every row of the instance window
    // Must stay declared after test: members are built in declaration order, and the driver is
    // constructed from the host.
    UiDriver ui{test};
    HostApp& host() { return test.host(); }
    BlockInstance& instance() { return *host().instances[0]; }
    const BlockApiTable& api() { return host().modules[0]->api; }
    void SetUp() override {
        ASSERT_TRUE(host().LoadBlock(TestBlockPath("demo_scene").c_str()));
        host().time = 2.0;
    }
    // Whole frames with the block clock held, so pictures can be compared.
    void Frames(int n = 2) {
        // ImGui recomputes Framerate as frames begin, so the zero is written before each frame and
        // not once ahead of the loop.
        for (int i = 0; i < n; ++i) {
            ImGui::GetIO().Framerate = 0.0f;
            host().RenderFrame();
        }
    }
    // Reads back the block's own output texture, not the window, so panel redraws do not count as
    // changes.
    std::vector<std::uint32_t> Picture() {
        return ReadPixels(host().renderer->device, host().renderer->context, host().blockOutput->texture);
    }
    VornalExposedPropertyFloat& F(const char* id) { return *static_cast<VornalExposedPropertyFloat*>(P(id)); }
    VornalExposedPropertyInt& I(const char* id) { return *static_cast<VornalExposedPropertyInt*>(P(id)); }
    // Searches the whole instance, whichever layer is current. Null for an unknown id is a result
    // in its own right: the rediscovery test uses it to prove that a property has gone.
    VornalExposedProperty* P(const char* id) {
        for (VornalExposedProperty* p : instance().properties)
            if (p->id == id) return p;
        return nullptr;
    }
};

const float kGreenish[4] = {0.2f, 1.0f, 0.3f, 1.0f};

// Counts pixels that differ in any bit, over the shorter of the two pictures. Two empty pictures
// give 0, so a caller expecting equality must know that it has pixels at all.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}
}  // namespace

TEST_F(DemoScene, ExposesAPropertyOfEveryKindWithLayersAndReadOuts) {
    // In the values column -1 means that the count is not checked for that row.
    const struct {
        const char* id;
        ExposedPropertyType type;
        int values;
    } expected[] = {
        {"spin", ExposedPropertyType::Float, 1},          {"wobble", ExposedPropertyType::Float, 2},
        {"light", ExposedPropertyType::Float, 3},         {"fog", ExposedPropertyType::Float, 4},
        {"tint", ExposedPropertyType::Colour, 4},         {"count", ExposedPropertyType::Int, -1},
        {"shading", ExposedPropertyType::Enum, -1},       {"palette", ExposedPropertyType::Resource, -1},
        {"caption", ExposedPropertyType::String, -1},     {"portal", ExposedPropertyType::Image, -1},
        {"hero", ExposedPropertyType::PosQuat, 7},        {"camera", ExposedPropertyType::CameraParams, 13},
        {"rows_prs", ExposedPropertyType::PosRotScale, -1}, {"rows_pqs", ExposedPropertyType::PosQuatScale, -1},
        {"rows_m4", ExposedPropertyType::Matrix4x4, -1},  {"extra", ExposedPropertyType::Int, -1},
    };
    for (const auto& e : expected) {
        VornalExposedProperty* p = P(e.id);
        ASSERT_NE(p, nullptr) << e.id;
        EXPECT_EQ(p->GetType(), TypeCode(e.type)) << e.id;
        EXPECT_EQ(p->readable, 0) << e.id;
        // The cast is reached just for rows that give a count, and those are all float-backed
        // kinds; an Int or String row must keep its -1.
        if (e.values > 0) {
            EXPECT_EQ(static_cast<VornalExposedPropertyFloat*>(p)->valueCount, e.values) << e.id;
        }
    }
    EXPECT_EQ(F("spin").rangeMax, 5.0f);
    EXPECT_EQ(F("rows_prs").arrayCount, 12);
    EXPECT_EQ(I("shading").enums, (std::vector<std::string>{"Lit", "Flat", "Normals"}));
    // The read-outs are the opposite of the rows above: readable is 1 for what the block reports
    // and 0 for what the panel sends.
    for (const char* readOut : {"echo", "frame", "time"}) EXPECT_EQ(P(readOut)->readable, 1) << readOut;

    // These two are ASSERTs because the lines below index layers[0] and layers[1].
    ASSERT_NE(instance().layerProperty, nullptr);
    ASSERT_EQ(instance().layers.size(), 2u);
    EXPECT_EQ(instance().currentLayer, instance().layers[0]);
    // Looks in one layer's own list, unlike P, which would find a property of either layer.
    auto has = [](const BlockLayer& layer, const char* id) {
        for (VornalExposedProperty* p : layer.properties)
            if (p->id == id) return true;
        return false;
    };
    // One property belongs to each layer alone and tint is shared, so both a missing entry and one
    // leaking into the other layer are caught.
    EXPECT_TRUE(has(*instance().layers[0], "camera") && !has(*instance().layers[0], "portal"));
    EXPECT_TRUE(has(*instance().layers[1], "portal") && !has(*instance().layers[1], "camera"));
    EXPECT_TRUE(has(*instance().layers[0], "tint") && has(*instance().layers[1], "tint"));

    Frames(3);
    ui.Frame();
    EXPECT_TRUE(ui.Shows("Text.Caption echo : Hello from the demo block")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("Layer Duration: 20.00 seconds")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("Block Duration: 30.00 seconds")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("    Version: 1.2.0.003")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("    Creator: The Tavrin developers")) << ui.Shown();
}

TEST_F(DemoScene, ValuesSentByThePanelChangeThePicture) {
    // The first frame renders before the panel has sent anything; from the
    // second on, the generated transform lists place three rows of objects.
    Frames(1);
    const std::vector<std::uint32_t> beforeArrays = Picture();
    Frames(1);
    EXPECT_GT(Differing(beforeArrays, Picture()), 500) << "the generated arrays";
    Frames();
    const std::vector<std::uint32_t> start = Picture();
    // Without pixels Differing would return 0, and the final check for a still picture would pass
    // on nothing.
    ASSERT_FALSE(start.empty());
    struct Edit {
        const char* what;
        std::function<void()> change;
    } edits[] = {
        {"a float (spin)", [&] { F("spin").Values()[0] = 2.5f; }},
        {"the colour", [&] { std::memcpy(F("tint").Values(), kGreenish, sizeof kGreenish); }},
        {"the camera", [&] { F("camera").Values()[2] = -8.0f; }},
        {"an array's entries (objects per row)", [&] { I("count").value = 4; }},
    };
    // Edits accumulate. Each picture is compared with the one just before it, not with start, so
    // an edit without effect cannot hide behind an earlier one.
    std::vector<std::uint32_t> before = start;
    for (const Edit& e : edits) {
        e.change();
        Frames();  // the pump sends the value, the next render shows it
        const std::vector<std::uint32_t> after = Picture();
        // Asking for more than 500 changed pixels keeps a few stray ones from passing as an
        // effect.
        EXPECT_GT(Differing(before, after), 500) << e.what;
        before = after;
    }
    // No edit is made here, so the exact 0 also shows that the differences above came from the
    // edits and not from passing time.
    Frames();
    EXPECT_EQ(Differing(before, Picture()), 0) << "with the clock held, the picture holds still";
}

TEST_F(DemoScene, SwitchingLayersChangesThePropertiesAndThePicture) {
    // At block time 4.5 the host's image is far from white, so a portal fed
    // nothing (the block's white stand-in) cannot pass for one fed the image.
    host().time = 4.5;
    Frames();
    const std::vector<std::uint32_t> scene = Picture();
    // The layer is picked the way the panel does it, through the property's value; currentLayer
    // follows once frames have run.
    instance().layerProperty->value = 1;
    Frames();
    ASSERT_EQ(instance().currentLayer, instance().layers[1]);
    bool portalListed = false;
    for (VornalExposedProperty* p : instance().CurrentProperties()) portalListed |= p->id == "portal";
    EXPECT_TRUE(portalListed);
    const std::vector<std::uint32_t> portal = Picture();
    EXPECT_GT(Differing(scene, portal), 10000);
    // The portal's centre shows the host's image source, tinted, with 30 % of the fog over it.
    unsigned w = 0, h = 0;
    // Called again just for the width and height, which Picture drops. No frame runs in between,
    // so they belong to the picture already held.
    ReadPixels(host().renderer->device, host().renderer->context, host().blockOutput->texture, &w, &h);
    // Row h/2, column w/2: at 1920 x 1080 that is 540 * 1920 + 960 = 1037760. The product is made
    // in size_t.
    const std::uint32_t centre = portal[std::size_t(h / 2) * w + w / 2];
    float image[4];
    // The time has to equal host().time above, as the expected colour is worked out for that
    // moment.
    ImageSourceColour(4.5, image);
    const float* tint = F("tint").Values();
    const float* fog = F("fog").Values();
    for (int c = 0; c < 3; ++c) {
        // Fog is laid over the tinted image by its fourth value. With fog 0.5 at 0.3, image 0.5
        // and tint 0.8 this gives 0.15 + 0.28 = 0.43; unfed, with white for the image, it gives
        // 0.15 + 0.56 = 0.71.
        const float fed = fog[c] * fog[3] + image[c] * tint[c] * (1.0f - fog[3]);
        const float unfed = fog[c] * fog[3] + tint[c] * (1.0f - fog[3]);
        // Channel 0 sits in the lowest byte of the pixel, so channel c is shifted down by 8 * c
        // bits; a byte of 128 becomes about 0.502.
        const float got = static_cast<float>((centre >> (8 * c)) & 0xFF) / 255.0f;
        // Three steps of an 8-bit channel are allowed for rounding on the way through the texture.
        EXPECT_NEAR(got, fed, 3.0f / 255.0f) << "channel " << c;
        // Where image and white predict nearly the same colour the channel cannot tell them apart,
        // so it is left out of this check.
        if (std::fabs(fed - unfed) > 0.1f) {
            EXPECT_GT(std::fabs(got - unfed), 0.1f) << "channel " << c;
        }
    }
}

TEST_F(DemoScene, ExtraPropertiesAreRediscoveredAndThePanelFollows) {
    Frames();
    const std::size_t before = instance().properties.size();
    I("extra").value = 3;
    Frames(3);  // sent, reported as changed, rediscovered
    // The growth equals the value sent, so this also relies on the block starting with no extra
    // properties.
    EXPECT_EQ(instance().properties.size(), before + 3);
    ASSERT_NE(P("extra_3"), nullptr);
    // The value just sent and the chosen layer have to survive the rebuilding of the property
    // list.
    EXPECT_EQ(I("extra").value, 3);
    EXPECT_EQ(instance().currentLayer, instance().layers[0]);
    ui.Frame();
    ui.Frame();
    EXPECT_TRUE(ui.Shows("Extras.Extra 3")) << ui.Shown();
    I("extra").value = 1;
    Frames(3);
    // Going from 3 to 1 must remove the surplus and keep the rest; P searches the current list, so
    // null here means really gone.
    EXPECT_EQ(P("extra_3"), nullptr);
    EXPECT_NE(P("extra_1"), nullptr);
}

TEST_F(DemoScene, InputItCannotTakeLeavesThePreviousValue) {
    Frames();
    // The calls below name a property but no instance, so the instance they act on has to be made
    // current first.
    instance().MakeCurrent();
    const BlockApiTable& a = api();
    // The getters are given no length, so the buffer must have the full size agreed for the block
    // API.
    char text[kBlockTextBufferSize];
    // A return of 0 means refused. The entries of shading are numbered 0 to 2, which is why 7
    // fails, and an index below zero fails the same way.
    EXPECT_EQ(a.MorvaneSetPropertyValueById("not a number", "spin"), 0);
    EXPECT_EQ(a.MorvaneSetPropertyValueById("1, 2", "light"), 0);  // too few values
    EXPECT_EQ(a.MorvaneSetPropertyValueById("7", "shading"), 0);    // no such entry
    EXPECT_EQ(a.MorvaneSetPropertyValueById("-1", "palette"), 0);
    EXPECT_EQ(a.MorvaneSetPropertyValueById("5", "frame"), 0);      // a read-out
    // Reading back proves that a refused value was not half applied: nothing in this test sets
    // spin or shading successfully, so both still hold what they started with.
    ASSERT_NE(a.MorvaneGetPropertyValueById(text, "spin"), 0);
    EXPECT_STREQ(text, "0.6");
    ASSERT_NE(a.MorvaneGetPropertyValueById(text, "shading"), 0);
    EXPECT_STREQ(text, "0");
    // rows_prs has 12 entries of 9 floats, 108 in all; these 117 are exactly one entry too many.
    const float many[12 * 9 + 9] = {};
    EXPECT_EQ(a.MorvaneSetFloatArrayPropertyValueById(many, "rows_prs", 12 * 9 + 9), 0);
    // The length is acceptable here, so the null pointer is the sole reason to refuse.
    EXPECT_EQ(a.MorvaneSetFloatArrayPropertyValueById(nullptr, "rows_prs", 9), 0);
    a.MorvaneSetPropertyDX11TextureSRVValueById(nullptr, nullptr, "portal");  // keeps the last image
    std::string longText(5000, 'x');
    // Over-long text is accepted, not refused; the cut shows when it is read back through echo.
    EXPECT_EQ(a.MorvaneSetPropertyValueById(longText.c_str(), "caption"), 1);
    // Filled with non-zero bytes so that strlen can stop just at a terminator the block wrote:
    // 1023 characters and the terminator make 1024 bytes.
    std::memset(text, 0x7F, sizeof text);
    ASSERT_NE(a.MorvaneGetPropertyValueById(text, "echo"), 0);
    EXPECT_EQ(std::strlen(text), 1023u);  // cut to fit the host's buffer
    Frames();
    EXPECT_FALSE(Picture().empty());
}

TEST_F(DemoScene, VideoMemoryIsHonestPurgedAndFlatOverAThousandFrames) {
    // Several frames run first so that the reading includes what the block creates while
    // rendering.
    Frames(5);
    const std::uint64_t working = api().MorvaneGetVRAMUsage();
    // In kilobytes, and at least its depth buffer.
    EXPECT_GE(working, std::uint64_t(host().blockOutput->width) * host().blockOutput->height * 4 / 1024);
    api().MorvanePurgeVRAMPool();
    EXPECT_LT(api().MorvaneGetVRAMUsage(), working);
    Frames(1);
    EXPECT_EQ(api().MorvaneGetVRAMUsage(), working);  // made again when needed

    // RenderFrame is called directly, so the frame rate is not forced to zero as in Frames. The
    // first 100 frames let caches and pools fill before the baseline is taken.
    for (int i = 0; i < 100; ++i) host().RenderFrame();
    const unsigned long long memoryAt100 = CommittedPrivateBytes();
    for (int i = 0; i < 900; ++i) host().RenderFrame();
    EXPECT_EQ(api().MorvaneGetVRAMUsage(), working);
    // Both readings are made signed because memory may also shrink, and an unsigned difference
    // would then wrap to a huge number. 1 << 20 bytes over 900 frames allows about 1165 bytes a
    // frame.
    EXPECT_LT(static_cast<long long>(CommittedPrivateBytes()) - static_cast<long long>(memoryAt100), 1 << 20);
}
