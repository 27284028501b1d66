// Reloading a library: a new build opened from a fresh copy of its file, its
// instances given back what the user changed, on a real device.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "loading/BlockFileCopy.h"
#include "block/BlockGuard.h"
#include "gfx/D3D11Renderer.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/UiDriver.h"

namespace {
// A block file of the test's own, which it can overwrite as a rebuild would.
std::string WorkingCopy(const char* block, const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the folder name keeps test runs going on at the same time from overwriting
    // each other's files.
    const std::string folder = std::string(temp) + "tavrin-reload-tests-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\" + name;
    // An EXPECT, since googletest's ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(CopyFileA(TestBlockPath(block).c_str(), path.c_str(), FALSE)) << path;
    return path;
}

// Copies a build over a file as a linker writes it: the write time is now.
void Rebuild(const char* block, const std::string& path) {
    ASSERT_TRUE(CopyFileA(TestBlockPath(block).c_str(), path.c_str(), FALSE));
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now;
    // CopyFile gives the copy the source's write time, which may be older than that of the file it
    // replaces; a real linker would leave the current time, so it is set by hand.
    GetSystemTimeAsFileTime(&now);
    SetFileTime(file, nullptr, nullptr, &now);
    CloseHandle(file);
}

std::string LoadedFrom(HMODULE module) {
    // Zeroed, so a failed lookup gives an empty string.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

// Looks up an exported function by name. Fn must match the export exactly, as nothing checks it,
// and a missing name gives a null pointer that must not be called.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The id must exist and name a float property: the result is cast and dereferenced without a
// check.
VornalExposedPropertyFloat& FloatProperty(BlockInstance& instance, const char* id) {
    return *static_cast<VornalExposedPropertyFloat*>(FindProperty(instance, id));
}

// ui drives the host in test, so it is declared after it and goes away first.
struct Reload : ::testing::Test {
    TestHost test{640, 480};
    UiDriver ui{test};
    HostApp& host() { return test.host(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ui.Frame();
    }
};
}  // namespace

// Two instances of one library are reloaded together. The first has a float, a colour, a string,
// an int and the layer changed; the second is left alone to show that its values come from the new
// build's defaults and are not carried over.
TEST_F(Reload, ChangedValuesAndTheLayerComeBackUntouchedOnesFollowTheNewBuild) {
    const std::string original = WorkingCopy("demo_scene", "demo_scene.qvbdll");
    ASSERT_TRUE(host().LoadBlock(original.c_str()));
    ASSERT_TRUE(host().LoadBlock(original.c_str()));
    Frames(2);
    BlockInstance& changed = *host().instances[0];
    FloatProperty(changed, "spin").Values()[0] = 2.2500001f;
    const float tint[4] = {0.1f, 0.2f, 0.3f, 1.0f};
    std::memcpy(FloatProperty(changed, "tint").Values(), tint, sizeof tint);
    std::strcpy(static_cast<VornalExposedPropertyString*>(FindProperty(changed, "caption"))->editBuffer, "Hello");
    static_cast<VornalExposedPropertyInt*>(FindProperty(changed, "palette"))->value = 2;
    changed.layerProperty->value = 1;  // the portal layer, as picked in the list
    host().outputWidth = 300;
    host().outputHeight = 200;
    // Lets the changes reach the block and the layer switch take effect before the reload; the
    // next line checks the layer.
    Frames(3);
    ASSERT_EQ(changed.currentLayer->index, 1);
    // A copy of the text, because the layer it came from belongs to the instance that the reload
    // replaces.
    const std::string portalGuid = changed.currentLayer->guid;
    BlockModule* old = host().modules[0];

    ASSERT_TRUE(host().ReloadLibrary(0)) << host().loadFailure;
    BlockModule* fresh = host().modules[0];
    EXPECT_NE(fresh, old);
    // The module keeps the path the user chose, although the code itself runs from a copy under
    // another path.
    EXPECT_EQ(fresh->path, original);
    EXPECT_NE(LoadedFrom(fresh->library), original);  // run from a copy
    EXPECT_NE(LoadedFrom(fresh->library).find("\\Tavrin\\"), std::string::npos) << LoadedFrom(fresh->library);
    ASSERT_EQ(host().instances.size(), 2u);
    Frames(3);

    // Looked up again: the reference called changed belongs to the old build and must not be used
    // from here on.
    BlockInstance& back = *host().instances[0];
    EXPECT_EQ(back.owner, fresh);
    EXPECT_EQ(FloatProperty(back, "spin").Values()[0], 2.2500001f);
    EXPECT_EQ(std::memcmp(FloatProperty(back, "tint").Values(), tint, sizeof tint), 0);
    EXPECT_STREQ(static_cast<VornalExposedPropertyString*>(FindProperty(back, "caption"))->editBuffer, "Hello");
    EXPECT_EQ(static_cast<VornalExposedPropertyInt*>(FindProperty(back, "palette"))->value, 2);
    ASSERT_NE(back.currentLayer, nullptr);
    EXPECT_EQ(back.currentLayer->guid, portalGuid);
    EXPECT_EQ(back.reloadLine.rfind("Reloaded ", 0), 0u) << back.reloadLine;
    // With nothing lost, the line shown to the user must not mention values that were not
    // restored.
    EXPECT_EQ(back.reloadLine.find("not restored"), std::string::npos) << back.reloadLine;
    EXPECT_TRUE(ui.Shows(back.reloadLine)) << ui.Shown();
    // The block itself got them: it reads the caption back in its echo.
    back.ReadValueText(*FindProperty(back, "echo"));
    // The echo was fetched from the block just now, so this shows the caption reached the new
    // document and not just the editor's buffer.
    EXPECT_EQ(FindProperty(back, "echo")->valueText, "Hello");

    BlockInstance& untouched = *host().instances[1];
    // 0.6 is the block's own starting value for spin, not the 2.25 given to the other instance.
    EXPECT_EQ(FloatProperty(untouched, "spin").Values()[0], 0.6f);
    EXPECT_EQ(untouched.currentLayer->index, 0);
    // The output size set before the reload is still in force after it.
    EXPECT_EQ(host().blockOutput->width, 300);
    EXPECT_EQ(host().blockOutput->height, 200);
}

// Both mismatches are made by editing the old instance's model, so the same file can serve as the
// new build. Both values are changed as well, since values left untouched are not restored and
// would not count.
TEST_F(Reload, ValuesWhoseIdIsGoneOrWhoseTypeChangedAreCounted) {
    const std::string original = WorkingCopy("demo_scene", "demo_counted.qvbdll");
    ASSERT_TRUE(host().LoadBlock(original.c_str()));
    Frames(1);
    BlockInstance& instance = *host().instances[0];
    // As if the old build had had a property the new one lacks, and one of another type.
    FloatProperty(instance, "spin").Values()[0] = 1.5f;
    // The new build still calls it "spin", so a search for "spin_gone" finds nothing: the first of
    // the two.
    FindProperty(instance, "spin")->id = "spin_gone";
    // The id is found again, but the type no longer agrees with the new build's: the second of the
    // two.
    FloatProperty(instance, "light").type = TypeCode(ExposedPropertyType::Colour);
    FloatProperty(instance, "light").Values()[0] = 0.5f;
    ASSERT_TRUE(host().ReloadLibrary(0));
    EXPECT_NE(host().instances[0]->reloadLine.find(", 2 values not restored"), std::string::npos)
        << host().instances[0]->reloadLine;
}

TEST_F(Reload, ANewBuildThatDoesNotOpenLeavesTheOldOneRunning) {
    const std::string original = WorkingCopy("rebuild_probe_1", "probe_broken.qvbdll");
    // Run from a copy, so the original can be written (Windows refuses a loaded DLL).
    host().Libraries().SetWatch(true);
    ASSERT_TRUE(host().LoadBlock(original.c_str()));
    host().Libraries().SetWatch(false);
    Frames(1);
    BlockModule* old = host().modules[0];
    BlockInstance* instance = host().instances[0];
    FILE* f = std::fopen(original.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("half a build\n", f);
    std::fclose(f);
    EXPECT_FALSE(host().ReloadLibrary(0));
    EXPECT_NE(host().loadFailure.find("The file is not a Windows DLL."), std::string::npos) << host().loadFailure;
    EXPECT_EQ(host().modules[0], old);
    EXPECT_EQ(host().instances[0], instance);
    Frames(1);
    EXPECT_FALSE(old->faulted);
}

// How soon is measured and printed, not judged: a loaded machine may take
// longer, and the wait on the condition has a deadline of its own.
TEST_F(Reload, TheWatchTakesARebuild) {
    const std::string original = WorkingCopy("rebuild_probe_1", "probe_watched.qvbdll");
    host().Libraries().SetWatch(true);
    ASSERT_TRUE(host().LoadBlock(original.c_str()));
    EXPECT_NE(LoadedFrom(host().modules[0]->library), original);  // the linker may write the original
    Frames(2);
    FloatProperty(*host().instances[0], "speed").Values()[0] = 0.75f;
    Frames(2);

    Rebuild("rebuild_probe_2", original);
    const ULONGLONG start = GetTickCount64();
    auto build = [&] { return Export<int (*)()>(host().modules[0]->library, "Probe_Build")(); };
    while (build() != 2 && GetTickCount64() - start < 30000) ui.Frame();
    const ULONGLONG took = GetTickCount64() - start;
    ASSERT_EQ(build(), 2) << "the watch did not take the rebuild within 30 s";
    std::printf("the rebuild was taken %llu ms after it was written\n", static_cast<unsigned long long>(took));
    EXPECT_NE(LoadedFrom(host().modules[0]->library), original);
    Frames(2);
    EXPECT_EQ(FloatProperty(*host().instances[0], "speed").Values()[0], 0.75f);
    EXPECT_EQ(Export<float (*)()>(host().modules[0]->library, "Probe_Speed")(), 0.75f);
}

// The figure the README gives: from the file's last write to the first frame
// the new build renders (printed; the wait has a deadline, the figure no limit).
TEST_F(Reload, TheDemoBlocksRebuildComesOnScreen) {
    const std::string original = WorkingCopy("demo_scene", "demo_watched.qvbdll");
    host().Libraries().SetWatch(true);
    ASSERT_TRUE(host().LoadBlock(original.c_str()));
    Frames(3);
    BlockModule* old = host().modules[0];
    Rebuild("demo_scene", original);
    const ULONGLONG start = GetTickCount64();
    while (host().modules[0] == old && GetTickCount64() - start < 30000) ui.Frame();
    ui.Frame();  // the new build's first frame
    const ULONGLONG took = GetTickCount64() - start;
    ASSERT_NE(host().modules[0], old) << "the watch did not take the rebuild within 30 s";
    std::printf("demo block: %llu ms from the write to the new build's first frame (300 ms of it settling)\n",
                static_cast<unsigned long long>(took));
}

TEST_F(Reload, AFaultedLibraryComesBackWithAReload) {
    BlockGuardSettings settings;
    settings.hangLimitSeconds = 1.0;
    BlockGuard::Install(settings);
    const std::string original = WorkingCopy("crasher", "crasher_reloaded.qvbdll");
    // Loading the path that the host loads next gives both the same module in this process, so the
    // crash armed here happens in the host's instance.
    HMODULE control = LoadLibraryA(original.c_str());
    Export<void (*)(const char*, const char*, int)>(control, "Crasher_Arm")("MorvaneRenderFrameToRenderTarget",
                                                                            "access", 0);
    ASSERT_TRUE(host().LoadBlock(original.c_str()));
    // An upper limit of 20 seconds, so a block that never faults fails the check below instead of
    // looping for ever.
    const ULONGLONG end = GetTickCount64() + 20000;
    while (!host().modules[0]->faulted && GetTickCount64() < end) ui.Frame();
    ASSERT_TRUE(host().modules[0]->faulted);

    ASSERT_TRUE(host().ReloadLibrary(0)) << host().loadFailure;
    Frames(3);
    EXPECT_FALSE(host().modules[0]->faulted);
    // Exactly the three frames since the reload: the count starts from zero because the new module
    // has its own data, and the armed crash did not come along either.
    EXPECT_EQ(Export<int (*)()>(host().modules[0]->library, "Crasher_Renders")(), 3);
    // The host goes first, so the calls that close the block are still made with the guard
    // installed.
    test.Destroy();
    BlockGuard::Uninstall();
}

TEST(BlockCopies, FoldersOfProcessesNoLongerRunningAreRemoved) {
    const std::string own = BlockCopiesFolder();
    // The folder above holds one folder for each process that keeps copies; the cleanup has to
    // work through all of them.
    const std::string root = own.substr(0, own.find_last_of('\\'));
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA(own.c_str(), nullptr);
    // This process's id with another start time: a process that has ended.
    const std::string ended = own.substr(0, own.find_last_of('-')) + "-12345";
    CreateDirectoryA(ended.c_str(), nullptr);
    // A subfolder with a file in it, since Windows will not remove a folder that still has
    // contents: the cleanup has to go all the way down.
    CreateDirectoryA((ended + "\\1").c_str(), nullptr);
    std::fclose(std::fopen((ended + "\\1\\old.qvbdll").c_str(), "wb"));
    // Makes sure the file was really there, or its absence afterwards would prove nothing.
    ASSERT_NE(GetFileAttributesA((ended + "\\1\\old.qvbdll").c_str()), INVALID_FILE_ATTRIBUTES);

    RemoveOldBlockCopies();
    EXPECT_EQ(GetFileAttributesA(ended.c_str()), INVALID_FILE_ATTRIBUTES);
    // This process is still running, so its own folder must stay, even though the id in both names
    // is the same.
    EXPECT_NE(GetFileAttributesA(own.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A reload and a session opened instead both make new documents: each one's
// first render already has the value the user set (and its layer), sent
// after the switch to its document.
TEST_F(Reload, RestoredValuesReachTheNewDocumentBeforeItsFirstRender) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string setup = std::string(temp) + "tavrin-first-frame-" + std::to_string(GetCurrentProcessId()) + ".txt";
    {
        std::FILE* f = std::fopen(setup.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Two properties, the layer selector starting at 0 and speed starting at 1, then two
        // layers that both list speed. The changes made below, layer 1 and speed 2.5, therefore
        // differ from what a new document starts with.
        std::fputs("property\tlayerlayerlayer\tint\t0\tA, B\t0\t-\n"
                   "property\tspeed\tfloat\t1\t-\t0\t0,4\n"
                   "layer\t{a}\tspeed\nlayer\t{b}\tspeed\n",
                   f);
        std::fclose(f);
    }
    // Every load of the recorder below, the copies a reload makes included, sets itself up from the file.
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", setup.c_str());
    const std::string original = WorkingCopy("recorder", "recorder-first-frame.qvbdll");
    const std::string session = std::string(temp) + "tavrin-first-frame.tavrin";
    for (const char* how : {"reload", "session"}) {
        SCOPED_TRACE(how);
        // Hides the fixture's host on purpose: each way of restoring starts from a new host of its
        // own.
        TestHost test(640, 480);
        UiDriver ui(test);
        HostApp& host = test.host();
        ASSERT_TRUE(host.LoadBlock(original.c_str())) << host.loadFailure;
        ui.Frame();
        FloatProperty(*host.instances[0], "speed").Values()[0] = 2.5f;
        host.instances[0]->layerProperty->value = 1;
        // Carries both changes through to the old document before it is replaced.
        ui.Frame();
        ui.Frame();
        std::string error, message;
        if (std::string(how) == "reload") {
            ASSERT_TRUE(host.ReloadLibrary(0)) << host.loadFailure;
        } else {
            ASSERT_TRUE(host.SaveSession(session, &error)) << error;
            ASSERT_TRUE(host.OpenSession(session, true, &message)) << message;
        }
        // A single frame, the first the new document gets; a value sent one frame late would fall
        // after the render found below.
        ui.Frame();
        // Attached to the module now loaded, since after a reload that is another copy of the
        // library with a log of its own.
        const Log log = Recorder(host.modules[0]->library).Log();
        // From the newest document's creation to its first render.
        std::size_t made = 0, render = log.size();
        // Keeps the last match, as the log may hold the creation of earlier documents too.
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i] == "MorvaneInitialiseQVB") made = i;
        for (std::size_t i = made; i < log.size() && render == log.size(); ++i)
            if (log[i].rfind("MorvaneRenderFrameToRenderTarget", 0) == 0) render = i;
        // If no render followed, render still equals the log's size, and the slice below would not
        // end at a render.
        ASSERT_LT(render, log.size()) << ::testing::PrintToString(log);
        const Log before(log.begin() + static_cast<std::ptrdiff_t>(made), log.begin() + static_cast<std::ptrdiff_t>(render));
        // Position of the first call that starts with the prefix, or -1 when there is none.
        auto at = [&](const std::string& prefix) {
            for (std::size_t i = 0; i < before.size(); ++i)
                if (before[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
            return -1;
        };
        const int layer = at("MorvaneSetPropertyValueById \"1\" \"layerlayerlayer\"");
        const int speed = at("MorvaneSetFloatPropertyValueByIndex 2.5");
        const int document = at("MorvaneSetCurrentDocumentHandle");
        EXPECT_GE(layer, 0) << ::testing::PrintToString(before);
        // The order wanted is document, layer, speed. As layer is at least 0, this also fails when
        // speed was never sent, since that gives -1.
        EXPECT_GT(speed, layer) << ::testing::PrintToString(before);
        EXPECT_GE(document, 0);
        EXPECT_LT(document, layer);
        test.Destroy();
    }
    // Environment variables last for the whole process, so a recorder loaded by a later test would
    // otherwise look for the file deleted below.
    SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", nullptr);
    DeleteFileA(setup.c_str());
    DeleteFileA(session.c_str());
}
