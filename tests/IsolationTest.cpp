// Block libraries run in a process of their own, on a real device: the block
// sees what it sees in-process, and whatever kills its process leaves Tavrin
// and the other libraries running.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "block/BlockGuard.h"
#include "block/BlockLog.h"
#include "properties/PropertyText.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/FrameMath.h"
#include "imgui.h"
#include "sources/SharedSources.h"
#include "sources/TestPatterns.h"
#include "stb_image_write.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/UiDriver.h"

namespace {
std::string TempFile(const std::string& name) { return TestTempFile("tavrin-isolation", name); }


// Pointers differ between processes: only whether there was one counts.
Log WithoutAddresses(Log log) {
    static const std::regex address("\\b[0-9A-Fa-f]{16}\\b");
    for (std::string& line : log) line = std::regex_replace(line, address, "ptr");
    return log;
}

// A block library in a child whose environment says how to behave: the
// variables are set while the child starts and taken away after.
BlockModule* LoadIsolated(HostApp& host, const std::string& path,
                          const std::vector<std::pair<const char*, std::string>>& environment) {
    for (const auto& v : environment) SetEnvironmentVariableA(v.first, v.second.c_str());
    const std::size_t before = host.modules.size();
    host.LoadBlock(path.c_str(), true);
    for (const auto& v : environment) SetEnvironmentVariableA(v.first, nullptr);
    return host.modules.size() > before ? host.modules.back() : nullptr;
}

const char* const kSetup =
    "property\tlayerlayerlayer\tint\t0\tIntro, Main\t0\t-\n"
    "property\tspeed\tfloat\t0.5\t-\t0\t0,2\n"
    "property\tcount\tint\t3\t-\t0\t-\n"
    "property\ttint\tcolour\t1, 0.5, 0.25, 1\t-\t0\t-\n"
    "property\tbones\tposrotscale\t\t-\t3\t-\n"
    "property\tportal\timage\t\t-\t0\t-\n"
    "layer\t{intro}\tspeed,portal\n"
    "layer\t{main}\t-\n"
    "changed\t1\n";

// Loading, discovery, the value pump, a layer switch, the image feed, time
// and frames, a second instance, and the end: what every contract test covers.
void RunScenario(TestHost& test, const std::string& path, bool isolated, std::vector<std::uint32_t>* pixels) {
    HostApp& host = test.host();
    ASSERT_TRUE(host.LoadBlock(path.c_str(), isolated)) << host.loadFailure;
    BlockInstance* instance = host.instances.back();
    instance->SetFloat(*FindProperty(*instance, "speed"), 0.25f);
    const float tint[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    instance->SetFloats(*FindProperty(*instance, "tint"), tint, 4);
    instance->SetValueText(*FindProperty(*instance, "count"), "7");
    float bones[27];
    for (int i = 0; i < 27; ++i) bones[i] = 0.5f * static_cast<float>(i) - 3.0f;
    instance->SetFloats(*FindProperty(*instance, "bones"), bones, 27);
    instance->ReadValueText(*FindProperty(*instance, "speed"));
    host.RenderBlocks(0.02);  // the block reports a change: discovery again
    instance = host.instances.back();
    instance->SelectLayer("{main}");
    host.RenderBlocks(0.02);
    *pixels = ReadPixels(host.renderer->device, host.renderer->context, host.blockOutput->texture);
    ASSERT_TRUE(host.LoadBlock(path.c_str(), isolated));
    host.RenderBlocks(0.02);
    test.Destroy();
}
}  // namespace

TEST(IsolatedBlock, SeesTheSameCallsTextsAndFloatsAsInProcess) {
    const std::string setup = TempFile("setup.txt"), log = TempFile("calls.txt");
    WriteTextFile(setup, kSetup);
    const std::string path = TestBlockPath("recorder");

    Recorder recorder(path);
    recorder.ApplySetup(setup);
    std::vector<std::uint32_t> inProcessPixels, isolatedPixels;
    {
        TestHost test(640, 480);
        RunScenario(test, path, false, &inProcessPixels);
    }
    const Log inProcess = recorder.Log();

    DeleteFileA(log.c_str());
    {
        TestHost test(640, 480);
        // Read by the recorder as its process starts; gone again however the scenario ends.
        struct Environment {
            Environment(const std::string& setup, const std::string& log) {
                SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", setup.c_str());
                SetEnvironmentVariableA("TAVRIN_RECORDER_LOG", log.c_str());
            }
            ~Environment() {
                SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", nullptr);
                SetEnvironmentVariableA("TAVRIN_RECORDER_LOG", nullptr);
            }
        } environment(setup, log);
        RunScenario(test, path, true, &isolatedPixels);
    }
    const Log isolated = ReadTextLines(log);
    ASSERT_GT(inProcess.size(), 60u);
    const Log a = WithoutAddresses(isolated), b = WithoutAddresses(inProcess);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) ASSERT_EQ(a[i], b[i]) << "call " << i;
    EXPECT_EQ(a.size(), b.size());
    // The frame came back from the child's own device.
    ASSERT_FALSE(isolatedPixels.empty());
    EXPECT_EQ(isolatedPixels, inProcessPixels);
    EXPECT_EQ(isolatedPixels[0], PackRgba(1, 0, 0, 1));
}

TEST(IsolatedBlock, CallsWhoseResultIsNotReadCostNoRoundTrip) {
    const std::string setup = TempFile("pump-setup.txt"), log = TempFile("pump-calls.txt");
    WriteTextFile(setup, kSetup);
    DeleteFileA(log.c_str());
    TestHost test(640, 480);
    BlockModule* module = LoadIsolated(test.host(), TestBlockPath("recorder"),
                                       {{"TAVRIN_RECORDER_SETUP", setup}, {"TAVRIN_RECORDER_LOG", log}});
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->proxy, nullptr);
    BlockInstance* instance = module->instances.back();
    test.host().RenderBlocks(0.02);  // the reported change is taken first: a new mirror
    VornalExposedProperty& speed = *FindProperty(*instance, "speed");

    const std::uint64_t before = AsProxy(module)->RoundTrips();
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(instance->SetFloat(speed, 0.01f * static_cast<float>(i)));
    EXPECT_EQ(AsProxy(module)->RoundTrips(), before);
    // A frame: the change test and the render are answered; the document
    // switches, the image, the time and the hundred values went with them.
    test.host().RenderBlocks(0.02);
    EXPECT_EQ(AsProxy(module)->RoundTrips(), before + 2);
    const Log setters = Calls(ReadTextLines(log), "MorvaneSetFloatPropertyValueByIndex");
    ASSERT_EQ(setters.size(), 100u) << ::testing::PrintToString(ReadTextLines(log));
    EXPECT_EQ(setters[99], "MorvaneSetFloatPropertyValueByIndex 0.99 1");
    test.Destroy();
}

TEST(IsolatedBlock, MoreQueuedCallsThanTheSharedAreaHoldsGoEarly) {
    const std::string setup = TempFile("flood-setup.txt");
    WriteTextFile(setup, kSetup);
    TestHost test(640, 480);
    BlockModule* module = LoadIsolated(test.host(), TestBlockPath("recorder"), {{"TAVRIN_RECORDER_SETUP", setup}});
    ASSERT_NE(module, nullptr);
    BlockInstance* instance = module->instances.back();
    test.host().RenderBlocks(0.02);
    VornalExposedProperty& speed = *FindProperty(*instance, "speed");
    const std::uint64_t before = AsProxy(module)->RoundTrips();
    int refused = 0;
    for (int i = 0; i < 60000; ++i) refused += instance->SetFloat(speed, 0.5f) ? 0 : 1;
    EXPECT_EQ(refused, 0);
    test.host().RenderBlocks(0.02);
    EXPECT_FALSE(module->faulted) << module->faultLine;
    // A few early sends of a full area, then the frame's two calls.
    EXPECT_GT(AsProxy(module)->RoundTrips(), before + 2);
    EXPECT_LT(AsProxy(module)->RoundTrips(), before + 10);
    test.Destroy();
}

TEST(IsolatedBlock, EachInstanceGetsItsOwnFrameOneFrameLate) {
    TestHost test(640, 480);
    HostApp& host = test.host();
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str(), true)) << host.loadFailure;
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str(), true));
    ASSERT_EQ(host.modules.size(), 1u);  // one library, one process, two documents
    auto tile = [&](unsigned x) {
        unsigned w = 0;
        const std::vector<std::uint32_t> pixels =
            ReadPixels(host.renderer->device, host.renderer->context, host.renderer->backBuffer, &w);
        return pixels.at(std::size_t(100) * w + x);
    };
    // The block's process hands back each document's frame at its next render.
    host.RenderBlocks(0.02);
    EXPECT_EQ(tile(100), PackRgba(0, 0, 0, 0));
    EXPECT_EQ(tile(420), PackRgba(0, 0, 0, 0));
    host.RenderBlocks(0.02);
    EXPECT_EQ(tile(100), PackRgba(1, 0, 0, 1));  // document 1
    EXPECT_EQ(tile(420), PackRgba(0, 1, 0, 1));  // document 2
    test.Destroy();
}

TEST(IsolatedBlock, AFrameAllocatesNothingInTavrin) {
    TestHost test(640, 480);
    HostApp& host = test.host();
    // Values the panel pumps every frame, an image fed every frame, two documents of one library.
    const std::string setup = TempFile("frame-setup.txt");
    WriteTextFile(setup, kSetup);
    ASSERT_NE(LoadIsolated(host, TestBlockPath("recorder"), {{"TAVRIN_RECORDER_SETUP", setup}}), nullptr);
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str(), true));
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("panel_probe").c_str(), true));
    for (int i = 0; i < 5; ++i) host.RenderFrame();  // let Dear ImGui, the driver and the shared areas settle
    const long long before = AllocationCount();
    for (int i = 0; i < 30; ++i) host.RenderFrame();
    EXPECT_EQ(AllocationCount(), before);
    test.Destroy();
}

TEST(IsolatedBlock, ARefusedQueuedCallIsSaidInTheBlockLog) {
    const std::string setup = TempFile("refuse-setup.txt");
    WriteTextFile(setup, std::string(kSetup) + "result\tMorvaneSetPropertyValueById\t0\n");
    TestHost test(640, 480);
    BlockModule* module = LoadIsolated(test.host(), TestBlockPath("recorder"), {{"TAVRIN_RECORDER_SETUP", setup}});
    ASSERT_NE(module, nullptr);
    BlockInstance* instance = module->instances.back();
    EXPECT_TRUE(instance->SetValueText(*FindProperty(*instance, "count"), "9"));  // queued: no answer yet
    test.host().RenderBlocks(0.02);
    const ULONGLONG end = GetTickCount64() + 10000;
    bool said = false;
    while (!said && GetTickCount64() < end) {
        {
            std::lock_guard<std::mutex> lock(TheBlockLog().Mutex());
            for (std::uint64_t s = TheBlockLog().FirstSerial(); s < TheBlockLog().EndSerial(); ++s)
                said = said || TheBlockLog().At(s).text ==
                                   "MorvaneSetPropertyValueById returned 0 for \"count\": the block refused it after "
                                   "Tavrin had gone on";
        }
        if (!said) Sleep(20);
    }
    EXPECT_TRUE(said);
    test.Destroy();
}

namespace {
struct IsolatedFault {
    const char* name;
    const char* crasher;  // TAVRIN_CRASHER, or empty: the test kills the child
    const char* expected;
    const char* alsoExpected = "";  // a second part of the line, when there is one to check
    const char* block = "crasher";
};
void PrintTo(const IsolatedFault& c, std::ostream* os) { *os << c.name; }

const IsolatedFault kIsolatedFaults[] = {
    {"render_crash", "MorvaneRenderFrameToRenderTarget:access:2",
     "Stopped: MorvaneRenderFrameToRenderTarget raised an access violation (0xC0000005) at tavrin-isolation-"},
    {"own_thread", "MorvaneRenderFrameToRenderTarget:thread:2",
     "Stopped: a thread of the block's own raised an access violation (0xC0000005) at tavrin-isolation-"},
    // The heap's own records overwritten: the block's next use of it fails.
    {"heap_corruption", "MorvaneRenderFrameToRenderTarget:heap:2",
     "Stopped: MorvaneRenderFrameToRenderTarget raised an access violation (0xC0000005)"},
    {"exit_process", "MorvaneRenderFrameToRenderTarget:exit:2",
     "Stopped: the block's process ended (exit code 0) during MorvaneRenderFrameToRenderTarget"},
    {"endless_wait", "MorvaneRenderFrameToRenderTarget:wait:2",
     "Stopped: MorvaneRenderFrameToRenderTarget did not return within 8 s"},
    {"killed", "", "Stopped: the block's process ended (exit code "},
    // A queued setter that faults is named, with what it was setting, as in-process.
    {"setter_crash", "MorvaneSetPropertyValueById:access:2",
     "Stopped: MorvaneSetPropertyValueById raised an access violation (0xC0000005) at tavrin-isolation-",
     "setting \"speed\" to 0.75"},
    // By index too: the line names the property by its id, not its index.
    {"setter_by_index_crash", "MorvaneSetFloatPropertyValueByIndex:access:2",
     "Stopped: MorvaneSetFloatPropertyValueByIndex raised an access violation (0xC0000005) at tavrin-isolation-",
     "setting \"speed\" to 0.75", "crasher_by_index"},
};

bool ProcessEnded(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

struct IsolatedFaults : ::testing::TestWithParam<IsolatedFault> {
    IsolatedFaults() {
        BlockGuardSettings settings;
        // Long enough for a busy two-core machine to let a crashed child
        // write its fault record and end: a crash must not read as a hang.
        settings.hangLimitSeconds = 8;
        settings.writeDumps = false;
        BlockGuard::Install(settings);
    }
    ~IsolatedFaults() override { BlockGuard::Uninstall(); }
};
}  // namespace

TEST_P(IsolatedFaults, OnlyTheLibraryGoesAndAReloadBringsItBack) {
    const IsolatedFault& c = GetParam();
    // A copy of its own, so the fault line names this case's file.
    const std::string path = TempFile(std::string("isolated-") + c.name + ".qvbdll");
    ASSERT_TRUE(CopyFileA(TestBlockPath(c.block).c_str(), path.c_str(), FALSE));
    Recorder recorder(TestBlockPath("recorder"));
    std::vector<DWORD> children;
    {
        TestHost test(640, 480);
        UiDriver ui(test);
        HostApp& host = test.host();
        ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
        BlockModule* module = LoadIsolated(host, path, {{"TAVRIN_CRASHER", c.crasher}});
        ASSERT_NE(module, nullptr);
        ASSERT_FALSE(module->faulted) << module->faultLine;
        children.push_back(AsProxy(module)->ChildProcessId());
        BlockInstance* instance = module->instances.back();
        // A value the user changed, which the reload must give back.
        ASSERT_TRUE(ApplySavedValueText(*FindProperty(*instance, "speed"), "0.75"));
        ASSERT_TRUE(instance->SetValueText(*FindProperty(*instance, "speed"), "0.75"));
        ui.Frame();
        if (!*c.crasher) {
            HANDLE child = OpenProcess(PROCESS_TERMINATE, FALSE, children.back());
            ASSERT_NE(child, nullptr);
            TerminateProcess(child, 9);
            CloseHandle(child);
        }
        const ULONGLONG end = GetTickCount64() + 30000;
        while (!module->faulted && GetTickCount64() < end) ui.Frame();
        ASSERT_TRUE(module->faulted) << "the library was never stopped";
        EXPECT_NE(module->faultLine.find(c.expected), std::string::npos) << module->faultLine;
        EXPECT_NE(module->faultLine.find(c.alsoExpected), std::string::npos) << module->faultLine;
        EXPECT_TRUE(ProcessEnded(children.back()));

        // The other library goes on; the stopped one's window says why.
        const std::size_t renders = Calls(recorder.Log(), "MorvaneRenderFrameToRenderTarget").size();
        for (int i = 0; i < 5; ++i) ui.Frame();
        EXPECT_EQ(Calls(recorder.Log(), "MorvaneRenderFrameToRenderTarget").size(), renders + 5);
        // Its first words: the line wraps in the window.
        EXPECT_TRUE(ui.Shows("\n" + module->faultLine.substr(0, 40))) << ui.Shown();

        // Reload, with the block mended: a new process, the instance, the value.
        ASSERT_TRUE(host.ReloadLibrary(1)) << host.loadFailure;
        BlockModule* fresh = host.modules[1];
        ASSERT_NE(fresh->proxy, nullptr);
        EXPECT_TRUE(fresh->isolated);
        children.push_back(AsProxy(fresh)->ChildProcessId());
        EXPECT_NE(children[1], children[0]);
        for (int i = 0; i < 3; ++i) ui.Frame();
        EXPECT_FALSE(fresh->faulted) << fresh->faultLine;
        ASSERT_EQ(fresh->instances.size(), 1u);
        EXPECT_EQ(fresh->instances[0]->reloadLine.find("not restored"), std::string::npos)
            << fresh->instances[0]->reloadLine;
        std::string speed;
        ASSERT_TRUE(SavedValueText(*FindProperty(*fresh->instances[0], "speed"), &speed));
        EXPECT_EQ(speed, "0.75");
    }
    // Tavrin's end is the children's end.
    for (DWORD child : children) EXPECT_TRUE(ProcessEnded(child)) << child;
}

INSTANTIATE_TEST_SUITE_P(Table, IsolatedFaults, ::testing::ValuesIn(kIsolatedFaults),
                         [](const ::testing::TestParamInfo<IsolatedFault>& info) { return std::string(info.param.name); });

TEST(IsolatedBlock, EachImageInputGetsItsOwnPictureAndStillsAndTheTestColourCrossOnce) {
    const std::string setup = TempFile("pictures-setup.txt"), log = TempFile("pictures-calls.txt");
    WriteTextFile(setup,
                  "property\tbars\timage\t\t-\t0\t-\n"
                  "property\tramp\timage\t\t-\t0\t-\n"
                  "property\tplain\timage\t\t-\t0\t-\n"
                  "property\tphoto\timage\t\t-\t0\t-\n"
                  "property\tlight\timage\t\t-\t0\t-\n"
                  "text\tsample-image\tbars:4,4;60,4|ramp:128,0|plain:3,3|photo:1,0|light:0,0\n");
    // A 2 x 1 PNG and a one-pixel Radiance HDR of (2, 0.5, 0.25), from code.
    const unsigned char photoPixels[8] = {10, 20, 30, 255, 200, 150, 100, 128};
    std::string png;
    stbi_write_png_to_func(
        [](void* c, void* data, int size) { static_cast<std::string*>(c)->append(static_cast<char*>(data), size); }, &png,
        2, 1, 4, photoPixels, 8);
    const std::string photo = TempFile("photo.png"), light = TempFile("light.hdr");
    WriteTextFile(photo, png);
    WriteTextFile(light, std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n") + "\x80\x20\x10\x82");
    DeleteFileA(log.c_str());
    TestHost test(640, 480);
    HostApp& host = test.host();
    BlockModule* module =
        LoadIsolated(host, TestBlockPath("recorder"), {{"TAVRIN_RECORDER_SETUP", setup}, {"TAVRIN_RECORDER_LOG", log}});
    ASSERT_NE(module, nullptr);
    ImageInputs& images = host.instances.back()->inputs->images;
    images.For("bars").settings.kind = ImageSourceKind::Pattern;
    images.For("bars").settings.width = 64;
    images.For("bars").settings.height = 8;
    images.For("ramp").settings.kind = ImageSourceKind::Pattern;
    images.For("ramp").settings.pattern = TestPattern::Ramp;
    images.For("ramp").settings.width = 256;
    images.For("ramp").settings.height = 1;
    images.For("photo").settings.kind = ImageSourceKind::File;
    images.For("photo").settings.path = photo;
    images.For("light").settings.kind = ImageSourceKind::File;
    images.For("light").settings.path = light;
    const auto frame = [&] {
        ImGui::GetIO().Framerate = 50.0f;
        host.RenderFrame();
    };
    ASSERT_TRUE(FramesUntilInputsShow(images, {"photo", "light"}, frame));
    for (int i = 0; i < 3; ++i) frame();
    // The stills crossed once each; frames after that read nothing back.
    const std::uint64_t readBacks = BlockProxy::ImageReadBacks();
    DeleteFileA(log.c_str());
    const double clock = host.time;
    frame();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(BlockProxy::ImageReadBacks(), readBacks);

    Log sampled;
    for (const std::string& line : ReadTextLines(log))
        if (line.rfind("image ", 0) == 0) sampled.push_back(line);
    ASSERT_GE(sampled.size(), 11u) << ::testing::PrintToString(sampled);
    EXPECT_EQ(sampled[0], "image bars size 64 x 8");
    EXPECT_EQ(sampled[1], "image bars 4,4 FFFFFFFF");
    EXPECT_EQ(sampled[2], "image bars 60,4 FF000000");
    EXPECT_EQ(sampled[3], "image ramp size 256 x 1");
    EXPECT_EQ(sampled[4], "image ramp 128,0 FF808080");
    // The test colour, cleared by the block's own process to the colour of the frame's clock.
    EXPECT_EQ(sampled[5], "image plain size 640 x 480");
    float colour[4];
    ImageSourceColour(clock, colour);
    unsigned pixel = 0;
    ASSERT_EQ(std::sscanf(sampled[6].c_str(), "image plain 3,3 %X", &pixel), 1) << sampled[6];
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(static_cast<double>((pixel >> (8 * c)) & 0xFF), colour[c] * 255.0, 1.0) << c << " " << sampled[6];
    // A file's own pixels, alpha kept; an HDR file's half floats.
    EXPECT_EQ(sampled[7], "image photo size 2 x 1");
    EXPECT_EQ(sampled[8], "image photo 1,0 806496C8");
    EXPECT_EQ(sampled[9], "image light size 1 x 1");
    EXPECT_EQ(sampled[10], "image light 0,0 h:4000,3800,3400,3C00");
    test.Destroy();
}

// Two isolated libraries' inputs on one picture share its decode; each
// process gets the picture, and it is read back once for both: a shared
// picture keeps one version.
TEST(IsolatedBlock, InputsOnASharedPictureEachGetItAndItIsReadBackOnce) {
    const std::string setup = TempFile("shared-setup.txt");
    WriteTextFile(setup, "property\tphoto\timage\t\t-\t0\t-\ntext\tsample-image\tphoto:1,0\n");
    const unsigned char photoPixels[8] = {10, 20, 30, 255, 200, 150, 100, 128};
    std::string png;
    stbi_write_png_to_func(
        [](void* c, void* data, int size) { static_cast<std::string*>(c)->append(static_cast<char*>(data), size); }, &png,
        2, 1, 4, photoPixels, 8);
    const std::string photo = TempFile("shared-photo.png");
    WriteTextFile(photo, png);
    TestHost test(640, 480);
    HostApp& host = test.host();
    // The second library a copy of the first: two processes, each with its log.
    const std::string copy = TempFile("shared-recorder.qvbdll"), logs[2] = {TempFile("shared-0.txt"), TempFile("shared-1.txt")};
    ASSERT_TRUE(CopyFileA(TestBlockPath("recorder").c_str(), copy.c_str(), FALSE));
    for (const std::string& log : logs) DeleteFileA(log.c_str());
    ASSERT_NE(LoadIsolated(host, TestBlockPath("recorder"), {{"TAVRIN_RECORDER_SETUP", setup}, {"TAVRIN_RECORDER_LOG", logs[0]}}),
              nullptr);
    ASSERT_NE(LoadIsolated(host, copy, {{"TAVRIN_RECORDER_SETUP", setup}, {"TAVRIN_RECORDER_LOG", logs[1]}}), nullptr);
    ASSERT_EQ(host.instances.size(), 2u);
    const std::uint64_t before = BlockProxy::ImageReadBacks();
    for (BlockInstance* instance : host.instances) {
        instance->inputs->images.For("photo").settings.kind = ImageSourceKind::File;
        instance->inputs->images.For("photo").settings.path = photo;
    }
    const auto frame = [&] {
        ImGui::GetIO().Framerate = 50.0f;
        host.RenderFrame();
    };
    for (BlockInstance* instance : host.instances) ASSERT_TRUE(FramesUntilInputsShow(instance->inputs->images, {"photo"}, frame));
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(OpenSharedSources(), 1u);
    EXPECT_EQ(BlockProxy::ImageReadBacks() - before, 1u) << "one read-back serves both processes";
    for (const std::string& log : logs) {
        const std::vector<std::string> lines = ReadTextLines(log);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "image photo 1,0 806496C8"), lines.end()) << log;
    }
}
