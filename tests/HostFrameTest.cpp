/*
 * Runs the host against real Direct3D 11 targets and a recording block, then checks the pixels it
 * produced and the calls the block received. Loading a block yields instances; a frame feeds them
 * the host's image, sets their time, renders each into one shared output target and copies that
 * into the instance's tile. The tests pin down the order of these steps, the clock that drives
 * them, and what happens when targets are absent, refused or resized. The last part of the life
 * cycle is covered too: the order of shutdown and the release of the device.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "app/GpuFrameTimer.h"
#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/BlockTestHelpers.h"

namespace {
// Members are destroyed in reverse order, so the host, with the modules it loaded, goes before the
// recorder that is set up for the block's path.
struct HostFrame : ::testing::Test {
    HostFrame() : recorder(TestBlockPath("recorder")) {}
    HostApp& host() { return test.host(); }
    // Null means that loading failed or that the host holds no instance at all; otherwise the
    // newest instance is returned. Callers assert on it before they go on.
    BlockInstance* Load() {
        if (!host().LoadBlock(TestBlockPath("recorder").c_str()) || host().instances.empty()) return nullptr;
        return host().instances.back();
    }
    // One frame with a chosen averaged frame rate.
    void Frame(float framerate = 50.0f) {
        // The rate is set before the frame because the clock's step is taken from it: 50 gives
        // 0.02 s, 25 gives 0.04 s.
        ImGui::GetIO().Framerate = framerate;
        host().RenderFrame();
    }
    // The blocks' part of a frame only: the back buffer is read before Present discards it.
    void Tiles() { host().RenderBlocks(0.02); }
    // Each call reads the whole back buffer back from the GPU. Rows are w pixels long, and at()
    // throws for a point outside the image instead of reading stray memory.
    std::uint32_t BackBufferPixel(unsigned x, unsigned y) {
        unsigned w = 0;
        const std::vector<std::uint32_t> pixels =
            ReadPixels(host().renderer->device, host().renderer->context, host().renderer->backBuffer, &w);
        return pixels.at(std::size_t(y) * w + x);
    }
    Recorder recorder;
    TestHost test{640, 480};
};

// The text is compared with addresses in the recorder's log, so both have to be printed in the
// same form.
std::string Pointer(const void* p) {
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Red sits in the lowest byte of the packed value and alpha in the highest. The clear colour is
// zero in alpha too, so it differs from opaque black.
const std::uint32_t kRed = PackRgba(1, 0, 0, 1), kGreen = PackRgba(0, 1, 0, 1), kBlue = PackRgba(0, 0, 1, 1),
                    kYellow = PackRgba(1, 1, 0, 1), kClear = PackRgba(0, 0, 0, 0);
}  // namespace

TEST_F(HostFrame, InitBuildsTargetsAtFullAndHalfClientSize) {
    ASSERT_NE(host().renderer, nullptr);
    EXPECT_EQ(host().imageSource->width, 640);
    EXPECT_EQ(host().imageSource->height, 480);
    EXPECT_EQ(host().blockOutput->width, 320);
    EXPECT_EQ(host().blockOutput->height, 240);
    EXPECT_EQ(host().outputWidth, 320);
    EXPECT_EQ(host().outputHeight, 240);
    EXPECT_EQ(host().outputFormat, 28);
    EXPECT_NE(host().gpuTimer, nullptr);
    EXPECT_NE(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(HostFrame, EachInstanceLandsInItsTile) {
    // The recorder's instances paint red, green, blue and yellow in the order they were loaded, so
    // a pixel's colour tells which instance reached that tile.
    for (int i = 0; i < 4; ++i) ASSERT_NE(Load(), nullptr);
    Tiles();
    // The probes lie 5 pixels inside opposite corners of each 320x240 tile, so a tile that is
    // shifted or cut short shows up as a wrong colour.
    const struct {
        unsigned x, y;
        std::uint32_t colour;
    } probes[] = {{5, 5, kRed},       {315, 235, kRed},    {325, 5, kGreen}, {635, 235, kGreen},
                  {5, 245, kBlue},    {315, 475, kBlue},   {325, 245, kYellow}, {635, 475, kYellow}};
    for (const auto& p : probes) EXPECT_EQ(BackBufferPixel(p.x, p.y), p.colour) << p.x << "," << p.y;

    // A smaller output target lays the tiles out at its own size from the next frame on.
    host().blockOutput->Release();
    host().blockOutput = new RenderTarget();
    ASSERT_TRUE(host().renderer->CreateRenderTarget(host().blockOutput, 100, 100, kHostTextureFormat));
    Tiles();
    EXPECT_EQ(BackBufferPixel(50, 50), kRed);
    EXPECT_EQ(BackBufferPixel(150, 50), kGreen);
    EXPECT_EQ(BackBufferPixel(50, 150), kBlue);
    EXPECT_EQ(BackBufferPixel(150, 150), kYellow);
    // In the frame before, this point lay in the blue tile, so it is clear now only if the back
    // buffer is wiped at the start of the tile pass.
    EXPECT_EQ(BackBufferPixel(250, 250), kClear);
}

TEST_F(HostFrame, TilesBeyondTheBackBufferAreClippedOrSkipped) {
    // With 400x300 tiles in a 640x480 back buffer, the third row starts at y 600. All six
    // instances must still render, so that a block keeps running when its tile cannot be seen.
    for (int i = 0; i < 6; ++i) ASSERT_NE(Load(), nullptr);
    host().blockOutput->Release();
    host().blockOutput = new RenderTarget();
    ASSERT_TRUE(host().renderer->CreateRenderTarget(host().blockOutput, 400, 300, kHostTextureFormat));
    Tiles();
    EXPECT_EQ(BackBufferPixel(399, 10), kRed);
    EXPECT_EQ(BackBufferPixel(639, 10), kGreen);    // tile 1 clipped at the right edge
    EXPECT_EQ(BackBufferPixel(10, 479), kBlue);     // tile 2 clipped at the bottom
    EXPECT_EQ(BackBufferPixel(639, 479), kYellow);  // tile 3 clipped in both directions
    // Tiles 4 and 5 lie wholly below the back buffer: rendered, never copied.
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneRenderFrameToRenderTarget").size(), 6u);
}

TEST_F(HostFrame, TheImageSourceStartsAtTheClocksColour) {
    recorder.AddProperty(Spec("input", "image"));
    ASSERT_NE(Load(), nullptr);
    Frame();
    const std::vector<std::uint32_t> pixels =
        ReadPixels(host().renderer->device, host().renderer->context, host().imageSource->texture);
    ASSERT_FALSE(pixels.empty());
    const std::uint32_t p = pixels[0];
    // 0.5 * 255 is 127.5, so the tolerance of 1 accepts rounding either way. The expected colour
    // is the one for time 0: the image is painted before the frame's step is added to the clock.
    EXPECT_NEAR(double(p & 0xFF), 0.5 * 255, 1.0);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 0.8917 * 255, 1.0);
    EXPECT_NEAR(double((p >> 16) & 0xFF), 0.5993 * 255, 1.0);
    EXPECT_EQ(p >> 24, 255u);
}

TEST_F(HostFrame, TheClockRunsOnlyWhileABlockIsLoaded) {
    Frame();
    Frame();
    EXPECT_EQ(host().time, 0.0);
    BlockInstance* a = Load();
    BlockInstance* b = Load();
    ASSERT_TRUE(a && b);
    recorder.ClearLog();
    Frame(50.0f);
    Frame(50.0f);
    Frame(25.0f);
    EXPECT_DOUBLE_EQ(host().time, 0.02 + 0.02 + 0.04);
    // The two numbers are the time before the step and the step itself, and both instances get the
    // same pair in one frame. The third frame starts at 0.04 and, at 25 frames a second, also
    // steps by 0.04.
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetTime"),
              (Log{"MorvaneSetTime 0 0.02", "MorvaneSetTime 0 0.02", "MorvaneSetTime 0.02 0.02",
                   "MorvaneSetTime 0.02 0.02", "MorvaneSetTime 0.040000000000000001 0.040000000000000001",
                   "MorvaneSetTime 0.040000000000000001 0.040000000000000001"}));
}

TEST_F(HostFrame, AModuleWithoutInstancesStillDrivesTheClock) {
    // A zero result from this call leaves the module loaded without an instance. The clock has to
    // go by loaded modules, not by instances.
    recorder.SetResult("MorvaneInitialiseQVB", 0);
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_TRUE(host().instances.empty());
    Frame(50.0f);
    EXPECT_DOUBLE_EQ(host().time, 0.02);
    // Before any frame rate is known the clock stands still instead of jumping to infinity.
    Frame(0.0f);
    EXPECT_DOUBLE_EQ(host().time, 0.02);
}

TEST_F(HostFrame, ImagePropertiesOfTheCurrentLayerGetTheHostTextureEachFrame) {
    RecorderPropertySpec selector = Spec("layerlayerlayer", "int", "0");
    selector.enums = "Intro, Main";
    recorder.AddProperty(selector);
    recorder.AddProperty(Spec("first", "image"));
    recorder.AddProperty(Spec("speed", "float", "0.5"));
    recorder.AddProperty(Spec("second", "image"));
    recorder.AddProperty(Spec("third", "image"));
    // The first layer names its properties, so "second" must not be fed while it is selected, and
    // "speed" is named but is no image. The other layer has no list, which makes all three images
    // count.
    recorder.AddLayer("{intro}", "first,speed,third");
    recorder.AddLayer("{main}", nullptr);
    BlockInstance* instance = Load();
    ASSERT_NE(instance, nullptr);
    const int h = instance->documentHandle;
    const std::string current = "MorvaneSetCurrentDocumentHandle " + std::to_string(h);
    const std::string feed = "MorvaneSetPropertyDX11TextureSRVValueById " + Pointer(host().imageSource->texture) +
                             " " + Pointer(host().imageSource->srv) + " ";
    recorder.ClearLog();
    Tiles();
    // The document is made current again before each group of calls, and textures and time are set
    // before the render, so the frame is drawn with this frame's inputs.
    EXPECT_EQ(recorder.TakeLog(),
              (Log{current, feed + "\"first\"", current, feed + "\"third\"", current, "MorvaneSetTime 0 0.02", current,
                   "MorvaneHasExposedPropertiesChanged", "MorvaneRenderFrameToRenderTarget ptr ptr"}));

    instance->SelectLayer("{main}");
    recorder.ClearLog();
    Tiles();
    EXPECT_EQ(Calls(recorder.TakeLog(), "MorvaneSetPropertyDX11TextureSRVValueById"),
              (Log{feed + "\"first\"", feed + "\"second\"", feed + "\"third\""}));
}

TEST(HostFrameFeed, ABlockWithoutTextureInputsStillSeesItsDocumentMadeCurrentPerImage) {
    // This variant of the block records no texture call, yet each of its two images still costs
    // one call to make the document current. The third such call belongs to MorvaneSetTime.
    Recorder recorder(TestBlockPath("recorder_no_optional_getters"));
    recorder.AddProperty(Spec("first", "image"));
    recorder.AddProperty(Spec("second", "image"));
    TestHost test;
    ASSERT_TRUE(test.host().LoadBlock(TestBlockPath("recorder_no_optional_getters").c_str()));
    recorder.ClearLog();
    test.host().RenderBlocks(0.02);
    const std::string current = "MorvaneSetCurrentDocumentHandle 1";
    const Log log = recorder.Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(Log(log.begin(), log.begin() + 3), (Log{current, current, current}));
    EXPECT_EQ(log[3], "MorvaneSetTime 0 0.02");
}

TEST_F(HostFrame, FramesAllocateNothing) {
    recorder.AddProperty(Spec("input", "image"));
    recorder.AddProperty(Spec("speed", "float", "0.5"));
    for (int i = 0; i < 3; ++i) ASSERT_NE(Load(), nullptr);
    // Recording a call builds strings, and those allocations would be counted as the host's own.
    recorder.SetLogging(false);
    for (int i = 0; i < 5; ++i) Frame();  // let Dear ImGui and the driver settle
    const long long before = AllocationCount();
    for (int i = 0; i < 50; ++i) Frame();
    EXPECT_EQ(AllocationCount(), before);
}

TEST_F(HostFrame, ARefusedOutputTargetSkipsRenderingButKeepsTheClock) {
    ASSERT_NE(Load(), nullptr);
    host().blockOutput->Release();
    host().blockOutput = new RenderTarget();
    // The target object exists but has no usable texture, so testing the pointer for null is not
    // enough to decide whether a block can render.
    EXPECT_FALSE(host().renderer->CreateRenderTarget(host().blockOutput, 0, 0, kHostTextureFormat));
    recorder.ClearLog();
    Frame(50.0f);
    EXPECT_TRUE(Calls(recorder.Log(), "MorvaneRenderFrameToRenderTarget").empty());
    EXPECT_DOUBLE_EQ(host().time, 0.02);
}

TEST_F(HostFrame, TheShippedColourFieldBlockShowsItsPropertiesAndPaintsItsTile) {
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("colour_field").c_str()));
    ASSERT_EQ(host().instances.size(), 1u);
    BlockInstance& instance = *host().instances[0];
    ASSERT_EQ(instance.properties.size(), 3u);
    // The casts are unchecked and rely on the block's order of properties: colour, speed, mode. A
    // change of that order in the block has to be followed here.
    auto& colour = *static_cast<VornalExposedPropertyFloat*>(instance.properties[0]);
    EXPECT_EQ(colour.GetType(), TypeCode(ExposedPropertyType::Colour));
    EXPECT_EQ(colour.valueCount, 4);
    auto& speed = *static_cast<VornalExposedPropertyFloat*>(instance.properties[1]);
    EXPECT_EQ(speed.rangeMax, 5.0f);
    auto& mode = *static_cast<VornalExposedPropertyInt*>(instance.properties[2]);
    EXPECT_EQ(mode.GetType(), TypeCode(ExposedPropertyType::Enum));
    EXPECT_EQ(mode.enums, (std::vector<std::string>{"Solid", "Pulse", "Cycle"}));
    EXPECT_EQ(host().modules[0]->GetVersionText(), "1.0.0.001");

    // Value 0 selects "Solid", the first name in the list, so the colour set below must appear
    // unchanged whatever the clock says.
    instance.SetInt(mode, 0);
    const float red[4] = {1, 0, 0, 1};
    instance.SetFloats(colour, red, 4);
    Tiles();
    EXPECT_EQ(BackBufferPixel(10, 10), kRed);
}

namespace {
// Holds what was still alive at the moment the block was released. It is filled in during Shutdown
// because afterwards everything is gone and the order can no longer be seen.
struct ShutdownSnapshot {
    bool taken = false;
    bool instancesGone = false, moduleListsEmpty = false, timerGone = false, targetsAlive = false,
         rendererAlive = false, uiGone = false;
};
// The release hook is a plain function without arguments, so the snapshot and the host it looks at
// are passed through globals.
ShutdownSnapshot g_snapshot;
const HostApp* g_shuttingDown = nullptr;  // the host the release hook looks at
void TakeShutdownSnapshot() {
    // Only the first release counts; a later one would overwrite the snapshot with a state further
    // into the shutdown.
    if (g_snapshot.taken) return;
    g_snapshot.taken = true;
    g_snapshot.instancesGone = g_shuttingDown->instances.empty();
    g_snapshot.moduleListsEmpty = true;
    for (BlockModule* m : g_shuttingDown->modules) g_snapshot.moduleListsEmpty &= m->instances.empty();
    g_snapshot.timerGone = g_shuttingDown->gpuTimer == nullptr;
    g_snapshot.targetsAlive = g_shuttingDown->blockOutput && g_shuttingDown->blockOutput->texture && g_shuttingDown->imageSource &&
                              g_shuttingDown->imageSource->texture;
    g_snapshot.rendererAlive = g_shuttingDown->renderer && g_shuttingDown->renderer->device;
    g_snapshot.uiGone = ImGui::GetCurrentContext() == nullptr;
}
}  // namespace

TEST_F(HostFrame, ShutdownGoesUiInstancesTimerModulesTargetsRenderer) {
    ASSERT_NE(Load(), nullptr);
    ASSERT_NE(Load(), nullptr);
    Frame();
    g_snapshot = ShutdownSnapshot();
    // The hook runs inside MorvaneRelease. By then the UI, the instances and the timer must be
    // gone, while the targets and the renderer must still be there for the block to release
    // against.
    recorder.SetReleaseHook(&TakeShutdownSnapshot);
    recorder.ClearLog();
    HostApp& h = host();
    g_shuttingDown = &h;
    h.Shutdown();
    recorder.SetReleaseHook(nullptr);
    // Both instances came from one module, so it is released once and gets no other call during
    // shutdown.
    EXPECT_EQ(recorder.Log(), (Log{"MorvaneRelease"}));
    ASSERT_TRUE(g_snapshot.taken);
    EXPECT_TRUE(g_snapshot.uiGone);
    EXPECT_TRUE(g_snapshot.instancesGone);
    EXPECT_TRUE(g_snapshot.moduleListsEmpty);
    EXPECT_TRUE(g_snapshot.timerGone);
    EXPECT_TRUE(g_snapshot.targetsAlive);
    EXPECT_TRUE(g_snapshot.rendererAlive);
    EXPECT_TRUE(h.modules.empty());
    EXPECT_TRUE(!h.blockOutput && !h.imageSource && !h.renderer && !h.gpuTimer);
    h.RenderFrame();  // a frame after shutdown does nothing
    test.Destroy();   // and the destructor's second shutdown is harmless
}

TEST(HostWithoutDevice, InitKeepsTheReasonAndFramesDoNothing) {
    // A swap chain needs a window: without one the device cannot be made.
    HostApp host;
    // Init returns true even without a device, so its result alone does not tell whether there is
    // a renderer; callers have to look at the pointer or at deviceError.
    EXPECT_TRUE(host.Init(nullptr));
    EXPECT_EQ(host.renderer, nullptr);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(host.deviceError.rfind("Using adapter: ", 0), 0u) << host.deviceError;
    EXPECT_TRUE(!host.imageSource && !host.blockOutput && !host.gpuTimer);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    host.RenderFrame();
    host.Shutdown();
}

TEST(HostShutdown, ReleasesEveryDeviceReferenceEvenAfterTheBackBufferViewIsGone) {
    struct Case {
        bool secondModule;
        bool losesView;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        const bool losesView = c.losesView;
        SCOPED_TRACE(std::string(c.secondModule ? "two modules" : "one module") +
                     (losesView ? ", back-buffer view gone" : ""));
        Recorder recorder(TestBlockPath("recorder"));
        TestHost test;
        HostApp& host = test.host();
        ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
        if (c.secondModule) {
            ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder_by_id_only").c_str()));
        }
        // Drawing a few frames first leaves views and buffers bound to the context, and such
        // bindings can keep the device alive after their owners have let go.
        for (int i = 0; i < 3; ++i) host.RenderFrame();
        // As after a resize whose new back buffer could not be made.
        if (losesView) SafeRelease(host.renderer->backBufferRtv);
        ID3D11Device* device = host.renderer->device;
        // The extra reference keeps the device valid past Shutdown. Release returns the count that
        // is left, so 0 means the test held the last one and the host kept none.
        device->AddRef();
        host.Shutdown();
        EXPECT_EQ(device->Release(), 0u);
    }
}

TEST_F(HostFrame, TheBackBufferFollowsAResizeAfterFramesHaveBoundIt) {
    ASSERT_NE(Load(), nullptr);
    ASSERT_NE(Load(), nullptr);
    Frame();  // leaves the back buffer bound for the panel
    // A swap chain cannot resize its buffers while a view of them is still referenced, and being
    // bound to the context counts. The host has to unbind and release the view first.
    host().Resize(800, 600);
    EXPECT_EQ(host().renderer->backBufferWidth, 800u);
    EXPECT_EQ(host().renderer->backBufferHeight, 600u);
    Tiles();
    unsigned w = 0, h = 0;
    const std::vector<std::uint32_t> pixels =
        ReadPixels(host().renderer->device, host().renderer->context, host().renderer->backBuffer, &w, &h);
    ASSERT_EQ(w, 800u);
    ASSERT_EQ(h, 600u);
    // The tiles keep their size: the second ends at x 640, the rest stays clear.
    EXPECT_EQ(pixels[100 * w + 630], kGreen);
    EXPECT_EQ(pixels[100 * w + 700], kClear);
    EXPECT_EQ(pixels[500 * w + 100], kClear);
}

TEST(HostStartedMinimised, MakesItsTargetsAtTheFirstNonEmptySizeAndNeverHandsOutNothing) {
    Recorder recorder(TestBlockPath("recorder"));
    recorder.AddProperty(Spec("input", "image"));
    // An empty client area stands for a window that starts minimised: the device can be made, but
    // there is no size yet for the targets.
    HWND window = CreateTestWindow(0, 0);
    HostApp host;
    host.Init(window);
    ASSERT_NE(host.renderer, nullptr);
    EXPECT_TRUE(host.imageSource == nullptr && host.blockOutput == nullptr);
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
    recorder.ClearLog();
    // Frames without targets must neither hand the block a null texture nor ask it to render.
    for (int i = 0; i < 3; ++i) host.RenderFrame();
    EXPECT_TRUE(Calls(recorder.Log(), "MorvaneSetPropertyDX11TextureSRVValueById").empty());
    EXPECT_TRUE(Calls(recorder.Log(), "MorvaneRenderFrameToRenderTarget").empty());

    host.Resize(0, 0);  // still minimised
    EXPECT_EQ(host.imageSource, nullptr);
    SetWindowPos(window, nullptr, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
    // The first size that is not empty creates both targets, the image at 640x480 and the output
    // at half of that. From then on they are kept, as the comparison of pointers after the next
    // resize shows.
    host.Resize(640, 480);
    ASSERT_TRUE(host.imageSource && host.imageSource->texture && host.blockOutput && host.blockOutput->texture);
    EXPECT_EQ(host.imageSource->width, 640);
    EXPECT_EQ(host.blockOutput->width, 320);
    EXPECT_EQ(host.blockOutput->height, 240);
    EXPECT_EQ(host.outputWidth, 320);
    EXPECT_EQ(host.outputHeight, 240);
    RenderTarget* const output = host.blockOutput;
    host.Resize(800, 600);  // later sizes leave the targets alone
    EXPECT_EQ(host.blockOutput, output);

    recorder.ClearLog();
    host.RenderFrame();
    const Log feeds = Calls(recorder.Log(), "MorvaneSetPropertyDX11TextureSRVValueById");
    ASSERT_EQ(feeds.size(), 1u);
    // Sixteen zeros are how a null pointer prints in a 64-bit build, so finding them would mean
    // that the texture or its view was missing.
    EXPECT_EQ(feeds[0].find("0000000000000000"), std::string::npos) << feeds[0];
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneRenderFrameToRenderTarget"), (Log{"MorvaneRenderFrameToRenderTarget ptr ptr"}));
    // The swap chain presents to this window, so the host is shut down before the window is
    // destroyed.
    host.Shutdown();
    DestroyWindow(window);
}

TEST_F(HostFrame, CopyFrameTakesTheInstancesOutputRightAfterItsRender) {
    ASSERT_NE(Load(), nullptr);  // red
    ASSERT_NE(Load(), nullptr);  // green, rendered last into the shared output
    host().pendingCapture = HostApp::Capture::Clipboard;
    // Instance 0 renders first and instance 1 then draws over the same output target. Red can be
    // captured only between the two renders; a copy taken at the end of the frame would be green.
    host().captureInstance = 0;
    Tiles();
    // The request is cleared once it is served, so one request copies one frame.
    EXPECT_EQ(host().pendingCapture, HostApp::Capture::None);
    ASSERT_TRUE(OpenClipboard(test.window()));
    HANDLE data = GetClipboardData(CF_DIB);
    ASSERT_NE(data, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    EXPECT_EQ(header->biWidth, host().blockOutput->width);
    EXPECT_EQ(header->biHeight, host().blockOutput->height);
    EXPECT_EQ(header->biBitCount, 32);
    // In this format the pixels follow directly after the header, with blue first and red third.
    // The output is one flat colour, so it does not matter which row is stored first.
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(header + 1);
    EXPECT_EQ(pixel[0], 0);    // blue
    EXPECT_EQ(pixel[1], 0);    // green
    EXPECT_EQ(pixel[2], 255);  // red: the first instance's, not the last one rendered
    // The memory belongs to the clipboard, so it is unlocked but not freed, and the header must
    // not be read after this.
    GlobalUnlock(data);
    CloseClipboard();
}
