// The crash guard on a real device: blocks that fault in every way the guard
// knows, each next to a healthy block that must go on rendering.
#include <cstdio>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include <mutex>

#include "block/BlockLog.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <windows.h>
#include <dbghelp.h>

#include "block/BlockGuard.h"
#include "gfx/D3D11Renderer.h"
#include "platform/TextConversion.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/CrasherCopy.h"
#include "tests/support/UiDriver.h"

namespace {
// One row of the fault table. `name` picks the crasher's copy and names the test, the next three
// fields go to the crasher's `arm`, and `expected` is searched for within the module's fault line,
// so it may be just a part of it.
struct FaultCase {
    const char* name;
    const char* entryPoint;
    const char* kind;
    int callsBefore;
    const char* expected;  // in the fault line
    bool dump = true;  // off for one case, which must then name no dump
};

// Lets a failing test print the case's name; without it googletest would print the struct's raw
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// Several rows give only the fault's description and its code, others the entry point as well.
// Where the text ends in "at render_access-" or "at render_busy-", the line must also go on to a
// place whose name starts with the case's name.
const FaultCase kFaultCases[] = {
    {"render_access", "MorvaneRenderFrameToRenderTarget", "access", 2,
     "Stopped: MorvaneRenderFrameToRenderTarget raised an access violation (0xC0000005) at render_access-"},
    {"pump_setter", "MorvaneSetPropertyValueById", "access", 2,
     "Stopped: MorvaneSetPropertyValueById raised an access violation (0xC0000005)"},
    {"discovery_getter", "MorvaneGetPropertyTypeById", "access", 0,
     "Stopped: MorvaneGetPropertyTypeById raised an access violation"},
    {"set_time", "MorvaneSetTime", "divide", 1, "Stopped: MorvaneSetTime raised an integer divide by zero (0xC0000094)",
     false},
    {"render_illegal", "MorvaneRenderFrameToRenderTarget", "illegal", 0, "an illegal instruction (0xC000001D)"},
    {"render_privileged", "MorvaneRenderFrameToRenderTarget", "privileged", 0, "a privileged instruction (0xC0000096)"},
    {"render_breakpoint", "MorvaneRenderFrameToRenderTarget", "breakpoint", 0, "a breakpoint (0x80000003)"},
    {"render_throw", "MorvaneRenderFrameToRenderTarget", "throw", 0,
     "Stopped: MorvaneRenderFrameToRenderTarget raised an abort (0x40000015)"},
    {"render_overflow", "MorvaneRenderFrameToRenderTarget", "overflow", 0, "a stack overflow (0xC00000FD)"},
    {"render_busy", "MorvaneRenderFrameToRenderTarget", "busy", 1,
     "Stopped: MorvaneRenderFrameToRenderTarget did not return within 0.5 s at render_busy-"},
    {"render_sleeps", "MorvaneRenderFrameToRenderTarget", "sleeps", 1,
     "Stopped: MorvaneRenderFrameToRenderTarget did not return within 0.5 s"},
    // The block takes over the last-chance filter in one call and faults in a later one.
    {"own_filter", "MorvaneSetTime", "filter", 0,
     "Stopped: MorvaneRenderFrameToRenderTarget raised an access violation (0xC0000005)"},
};

// Ignores case, as Windows file names do. The length test comes first because the pointer
// arithmetic would otherwise start before the text.
bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() && _wcsicmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

// What a dump file holds, read back with dbghelp's own reader.
struct DumpReadBack {
    // Stays false when the file cannot be opened or mapped, or has no thread list. A missing
    // module or exception stream leaves it true and shows as an empty list or `hasException`
    // false.
    bool read = false;
    ULONG32 threads = 0;
    CONTEXT context = {};
    ULONG64 stackStart = 0;
    std::vector<unsigned char> stack;
    bool hasException = false;
    ULONG32 code = 0;
    ULONG64 address = 0;
    struct Module {
        std::wstring name;
        ULONG64 base, size;
    };
    std::vector<Module> modules;

    // Null when no module matches; In accepts that null and answers false.
    const Module* ModuleEndingIn(const std::wstring& name) const {
        for (const Module& m : modules)
            if (EndsWith(m.name, name)) return &m;
        return nullptr;
    }
    // Subtracting the base avoids an overflow that base + size could have. The end is exclusive:
    // for base 0x1000 and size 0x200, 0x11FF is inside and 0x1200 is not.
    static bool In(const Module* m, ULONG64 address) { return m && address >= m->base && address - m->base < m->size; }
    // Whether an 8-byte word of the copied stack points into the module: a return address.
    bool StackPointsInto(const Module* m) const {
        // Steps by whole words from the start of the copy, which the fault test expects to equal
        // Rsp. A tail shorter than 8 bytes is left out.
        for (std::size_t i = 0; i + 8 <= stack.size(); i += 8) {
            ULONG64 word;
            // Copied out, since a byte vector promises no alignment for a 64-bit read.
            std::memcpy(&word, &stack[i], 8);
            if (In(m, word)) return true;
        }
        return false;
    }
};

// Maps the file and copies what the tests need into the result. Nothing in the result may point
// into the mapping, because the view is closed before returning.
DumpReadBack ReadDump(const std::string& path) {
    DumpReadBack r;
    HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return r;
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    void* base = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    // True only when the stream exists and has data, so a caller can use the pointer without
    // another test.
    auto stream = [&](ULONG type, void** data) {
        ULONG size = 0;
        return MiniDumpReadDumpStream(base, type, nullptr, data, &size) && *data;
    };
    // Positions inside a dump are offsets from the start of the file, which is where the view
    // begins.
    auto at = [&](RVA rva) { return static_cast<const unsigned char*>(base) + rva; };
    void* data = nullptr;
    if (base && stream(ThreadListStream, &data)) {
        const auto* list = static_cast<const MINIDUMP_THREAD_LIST*>(data);
        r.threads = list->NumberOfThreads;
        if (r.threads > 0) {
            // Only the first thread is read; the fault test expects exactly one.
            const MINIDUMP_THREAD& t = list->Threads[0];
            // A whole CONTEXT is copied, and the tests use its Rsp and Rip, so this reads dumps of
            // x64 processes.
            std::memcpy(&r.context, at(t.ThreadContext.Rva), sizeof r.context);
            r.stackStart = t.Stack.StartOfMemoryRange;
            r.stack.assign(at(t.Stack.Memory.Rva), at(t.Stack.Memory.Rva) + t.Stack.Memory.DataSize);
        }
        if (stream(ModuleListStream, &data)) {
            const auto* modules = static_cast<const MINIDUMP_MODULE_LIST*>(data);
            for (ULONG32 i = 0; i < modules->NumberOfModules; ++i) {
                const MINIDUMP_MODULE& m = modules->Modules[i];
                const auto* name = reinterpret_cast<const MINIDUMP_STRING*>(at(m.ModuleNameRva));
                // Length counts bytes, not characters: 30 bytes are 15 UTF-16 units.
                r.modules.push_back({std::wstring(name->Buffer, name->Length / 2), m.BaseOfImage, m.SizeOfImage});
            }
        }
        if (stream(ExceptionStream, &data)) {
            const auto* e = static_cast<const MINIDUMP_EXCEPTION_STREAM*>(data);
            r.hasException = true;
            r.code = e->ExceptionRecord.ExceptionCode;
            r.address = e->ExceptionRecord.ExceptionAddress;
        }
        r.read = true;
    }
    if (base) UnmapViewOfFile(base);
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
    return r;
}

// The dump is written beside the frames that follow the fault.
bool WaitForFile(const std::string& path) {
    // Allows 30 s and looks every 20 ms, so a slow disk delays the test but a dump that never
    // comes still fails it.
    const ULONGLONG end = GetTickCount64() + 30000;
    while (GetFileAttributesW(Utf8ToWide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > end) return false;
        Sleep(20);
    }
    return true;
}

// A fresh host, UI driver and guard for each test. The members are built before the constructor's
// body, so the guard goes in once the host exists, and the destructor takes the host down while
// the guard is still in place.
struct GuardedHost : ::testing::Test {
    GuardedHost() { Install(false); }
    static void Install(bool writeDumps) {
        // Removing the guard first lets a derived fixture call this again with other settings
        // after the base constructor has run.
        BlockGuard::Uninstall();
        BlockGuardSettings settings;
        // Keeps the hanging cases short. The expected fault lines say "within 0.5 s", so the two
        // must change together.
        settings.hangLimitSeconds = 0.5;
        settings.writeDumps = writeDumps;
        BlockGuard::Install(settings);
    }
    ~GuardedHost() override {
        test.Destroy();
        BlockGuard::Uninstall();
    }
    HostApp& host() { return test.host(); }
    // Counted from the recorder's own log, so it tells how often the library was really called.
    int RecorderRenders() { return static_cast<int>(Calls(recorder.Log(), "MorvaneRenderFrameToRenderTarget").size()); }
    // Frames until a library faults (or 20 s pass).
    bool FramesUntilFaulted(BlockModule* module) {
        // A library that faulted while loading returns true at once, without a frame. The time
        // limit turns a fault that never comes into a failed assertion in place of an endless
        // loop.
        const ULONGLONG end = GetTickCount64() + 20000;
        while (!module->faulted && GetTickCount64() < end) ui.Frame();
        return module->faulted;
    }
    // Returns the first match. After a faulted path is opened again, two modules can carry the
    // same path, so that test goes by index.
    BlockModule* ModuleOf(const std::string& path) {
        for (BlockModule* m : host().modules)
            if (m->path == path) return m;
        return nullptr;
    }
    std::uint32_t TilePixel(unsigned x, unsigned y) {
        // Renders the blocks once more before reading, so take any count of render calls before
        // calling this.
        host().RenderBlocks(0.02);
        unsigned w = 0;
        const std::vector<std::uint32_t> pixels =
            ReadPixels(host().renderer->device, host().renderer->context, host().renderer->backBuffer, &w);
        // Rows lie one after another: with a width of 640, (420, 100) is element 100 * 640 + 420 =
        // 64420. A position outside the image throws from `at`.
        return pixels.at(std::size_t(y) * w + x);
    }
    static bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

    Recorder recorder{TestBlockPath("recorder")};
    // Tall enough for the instance windows' fault lines below the Properties window.
    TestHost test{640, 960};
    UiDriver ui{test};
};

// The base constructor has already installed a guard without dumps; this replaces it with the
// case's own choice.
struct BlockFaults : GuardedHost, ::testing::WithParamInterface<FaultCase> {
    BlockFaults() { Install(GetParam().dump); }
};
}  // namespace

TEST_P(BlockFaults, StopOnlyTheFaultedLibrary) {
    const FaultCase& c = GetParam();
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    Crasher crasher(c.name);
    ASSERT_NE(crasher.arm, nullptr);
    crasher.arm(c.entryPoint, c.kind, c.callsBefore);
    host().LoadBlock(crasher.path.c_str());
    BlockModule* module = ModuleOf(crasher.path);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(FramesUntilFaulted(module)) << "the block never faulted";

    EXPECT_NE(module->faultLine.find(c.expected), std::string::npos) << module->faultLine;
    EXPECT_NE(module->faultLine.find(", frame "), std::string::npos) << module->faultLine;
    const std::size_t dump = module->faultLine.find(", dump: ");
    if (c.dump) {
        ASSERT_NE(dump, std::string::npos) << module->faultLine;
        const std::string path = module->faultLine.substr(dump + 8);
        ASSERT_TRUE(WaitForFile(path)) << module->faultLine;
        // On a machine loaded to its limit Wine has been seen to refuse the first
        // mapping of a dump that had just taken its name: read again within the deadline.
        DumpReadBack d = ReadDump(path);
        for (const ULONGLONG end = GetTickCount64() + 10000; !d.read && GetTickCount64() < end; d = ReadDump(path)) Sleep(50);
        // The faulted thread as it stood: its registers, the stack it had
        // (holding the return addresses that lead to the fault) and the
        // modules to read them against.
        ASSERT_TRUE(d.read) << path;
        EXPECT_EQ(d.threads, 1u);
        ASSERT_FALSE(d.stack.empty());
        EXPECT_EQ(d.stackStart, d.context.Rsp);
        const std::wstring copyName = Utf8ToWide(crasher.path.substr(crasher.path.rfind('\\') + 1));
        const DumpReadBack::Module* block = d.ModuleEndingIn(copyName);
        const DumpReadBack::Module* host = d.ModuleEndingIn(L"guard_tests.exe");
        ASSERT_NE(block, nullptr);
        ASSERT_NE(host, nullptr);
        const std::string kind = c.kind;
        // A hang and an abort raise nothing: the dump holds the thread alone.
        const bool raised = kind != "busy" && kind != "sleeps" && kind != "throw";
        EXPECT_EQ(d.hasException, raised);
        if (raised) {
            char code[16];
            std::snprintf(code, sizeof code, "(0x%08lX)", static_cast<unsigned long>(d.code));
            EXPECT_NE(module->faultLine.find(code), std::string::npos) << code << " " << module->faultLine;
            // DebugBreak raises inside Windows' own code, called from the block.
            EXPECT_TRUE(DumpReadBack::In(block, d.address) || (kind == "breakpoint" && d.StackPointsInto(block)));
        }
        if (kind == "busy") {
            EXPECT_TRUE(DumpReadBack::In(block, d.context.Rip));
        }
        // An overflowed stack keeps its innermost part: the block's own recursion.
        EXPECT_TRUE(d.StackPointsInto(std::string(c.kind) == "overflow" ? block : host));
    } else {
        EXPECT_EQ(dump, std::string::npos) << module->faultLine;
    }

    // The healthy library goes on rendering and its window on showing editors;
    // the faulted one is never called again, and its window shows the line.
    const int before = RecorderRenders();
    for (int i = 0; i < 5; ++i) ui.Frame();
    EXPECT_EQ(RecorderRenders(), before + 5);
    EXPECT_EQ(crasher.callsAfterFault(), 0);
    // The instance window's line, by its first words: it wraps.
    EXPECT_TRUE(ui.Shows("\n" + module->faultLine.substr(0, 40))) << ui.Shown();
    EXPECT_FALSE(ui.Shows("Motion.Speed")) << ui.Shown();
    EXPECT_EQ(TilePixel(100, 100), PackRgba(1, 0, 0, 1));
    EXPECT_EQ(TilePixel(420, 100), PackRgba(0.45f, 0.05f, 0.05f, 1));
}

// Each row becomes a test of its own, ending in its name, as in
// StopOnlyTheFaultedLibrary/render_access. Names must differ and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, BlockFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(GuardedHost, AFaultInCreateFailsTheLoadAndNamesTheEntryPoint) {
    Crasher crasher("create");
    crasher.arm("MorvaneCreate", "access", 0);
    EXPECT_FALSE(host().LoadBlock(crasher.path.c_str()));
    EXPECT_NE(host().loadFailure.find("Stopped: MorvaneCreate raised an access violation"), std::string::npos)
        << host().loadFailure;
    // The load fails, yet the module stays in the list, so there is something to hold the fault
    // line the panel shows below.
    ASSERT_NE(ModuleOf(crasher.path), nullptr);
    EXPECT_TRUE(ModuleOf(crasher.path)->faulted);
    // Loaded after the fault, to show that the host still takes other blocks.
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    for (int i = 0; i < 3; ++i) ui.Frame();
    EXPECT_EQ(crasher.callsAfterFault(), 0);
    EXPECT_TRUE(ui.Shows("    Stopped: MorvaneCreate raised an access violation")) << ui.Shown();
}

TEST_F(GuardedHost, ABlockThatHandlesItsOwnFaultIsNotStopped) {
    Crasher crasher("handled");
    crasher.arm("MorvaneRenderFrameToRenderTarget", "handled", 1);
    ASSERT_TRUE(host().LoadBlock(crasher.path.c_str()));
    // Six frames must give six renders, the one with the handled fault included: the guard must
    // neither stop the library nor skip a call.
    for (int i = 0; i < 6; ++i) ui.Frame();
    EXPECT_EQ(crasher.handledFaults(), 1);
    EXPECT_FALSE(host().modules[0]->faulted) << host().modules[0]->faultLine;
    EXPECT_EQ(crasher.renders(), 6);
}

TEST_F(GuardedHost, StackOverflowsAreCaughtAgainAndAgain) {
    // The first overflow uses up the stack's guard page; each later one needs it back.
    std::vector<BlockModule*> stopped;
    // Two libraries overflow one after the other. A single overflow would pass even if the guard
    // page were not put back; the second is the real check.
    for (const char* name : {"overflow_a", "overflow_b"}) {
        Crasher crasher(name);
        crasher.arm("MorvaneRenderFrameToRenderTarget", "overflow", 0);
        host().LoadBlock(crasher.path.c_str());
        BlockModule* module = ModuleOf(crasher.path);
        ASSERT_TRUE(FramesUntilFaulted(module));
        EXPECT_NE(module->faultLine.find("a stack overflow (0xC00000FD)"), std::string::npos) << module->faultLine;
    }
}

// A fault during property discovery jumps back past whatever discovery had
// made so far (no destructor runs): nothing of it may be left behind.
TEST_F(GuardedHost, AFaultDuringDiscoveryLeavesNothingOfItBehind) {
    Crasher crasher("discovery");
    // Opens the block, makes an instance (its discovery faulting when `entryPoint`
    // is the range getter: the float property made, its values not yet read),
    // and ends it all; the allocations left after 20 of them.
    auto leftAfter20 = [&](const char* entryPoint) {
        auto round = [&] {
            crasher.arm(entryPoint, "access", 0);
            auto* module = new BlockModule();
            if (module->Open(crasher.path.c_str(), host().renderer->device, host().renderer->context))
                module->CreateInstance();
            const bool faulted = module->faulted;
            module->EndInstances();
            module->Destroy();
            TheBlockLog().Clear();  // each fault's line is kept there on purpose
            return faulted;
        };
        for (int i = 0; i < 3; ++i) round();  // what opening keeps once, made
        const long long before = LiveAllocationCount();
        int faults = 0;
        for (int i = 0; i < 20; ++i) faults += round() ? 1 : 0;
        EXPECT_EQ(faults, std::strcmp(entryPoint, "MorvaneGetPropertyRangeById") == 0 ? 20 : 0);
        return LiveAllocationCount() - before;
    };
    // What every open keeps (the log callback a block's thread may call for as
    // long as the process runs), and then the faults beside it.
    const long long opening = leftAfter20("none");
    const long long faulting = leftAfter20("MorvaneGetPropertyRangeById");
    EXPECT_LE(faulting, opening + 2) << "20 faults in discovery left " << faulting - opening
                                     << " allocations behind beyond the " << opening << " that 20 opens keep";
}

TEST_F(GuardedHost, OpeningAFaultedPathAgainLoadsAFreshCopy) {
    Crasher crasher("reopen");
    crasher.arm("MorvaneRenderFrameToRenderTarget", "access", 0);
    ASSERT_TRUE(host().LoadBlock(crasher.path.c_str()));
    BlockModule* first = host().modules[0];
    ASSERT_TRUE(FramesUntilFaulted(first));

    ASSERT_TRUE(host().LoadBlock(crasher.path.c_str()));
    // The faulted module stays at index 0 and the new one goes behind it.
    ASSERT_EQ(host().modules.size(), 2u);
    BlockModule* second = host().modules[1];
    // Windows gives the same handle for a library already loaded from the same file, so a
    // different handle means that another file was loaded.
    EXPECT_NE(second->library, first->library);
    EXPECT_EQ(second->path, crasher.path);  // shown as the user's own path
    char loaded[MAX_PATH] = {};
    GetModuleFileNameA(second->library, loaded, MAX_PATH);
    EXPECT_NE(std::string(loaded), crasher.path);
    for (int i = 0; i < 3; ++i) ui.Frame();
    // Only the first library was armed. The copy starts with its own data and must get through
    // three frames.
    EXPECT_FALSE(second->faulted) << second->faultLine;
    EXPECT_EQ(second->instances.size(), 1u);
    // The copy is a library of its own: another instance of the path joins it.
    ASSERT_TRUE(host().LoadBlock(crasher.path.c_str()));
    EXPECT_EQ(second->instances.size(), 2u);
    EXPECT_EQ(host().modules.size(), 2u);
}

TEST_F(GuardedHost, ABlockThatWritesIntoAGeneratedListIsStoppedAndLeavesItIntact) {
    // Two libraries with the same transform list; one writes into what it is handed.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string careless = WideToUtf8(temp) + "tavrin-careless-recorder.qvbdll";
    // FALSE overwrites a copy left by an earlier run. A separate file makes a separate library,
    // with its own log and settings.
    CopyFileW(Utf8ToWide(TestBlockPath("recorder")).c_str(), Utf8ToWide(careless).c_str(), FALSE);
    Recorder writer(careless);
    RecorderPropertySpec list = Spec("prs", "posrotscale");
    list.arrayCount = 3;
    recorder.AddProperty(list);
    writer.AddProperty(list);
    // Set on the writer alone, so only that library spoils its list and the recorder serves as the
    // witness.
    writer.SetResult("spoil-arrays", 1);
    ASSERT_TRUE(host().LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_TRUE(host().LoadBlock(careless.c_str()));
    BlockModule* module = ModuleOf(careless);
    ASSERT_TRUE(FramesUntilFaulted(module));
    // The write itself has to fault: a block may read the generated list, but not change it.
    EXPECT_NE(module->faultLine.find("MorvaneSetFloatArrayPropertyValueByIndex raised an access violation"),
              std::string::npos)
        << module->faultLine;
    // Cleared so that the log holds just the calls of the next frame.
    recorder.ClearLog();
    ui.Frame();
    // Three transforms of nine floats make 27. Element i has position (i, sin(i / 2), 0), rotation
    // (i, 0, 0) and scale 1, so i = 1 gives 0.479426 and i = 2 gives 0.841471. A write that got
    // through would show here.
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneSetFloatArrayPropertyValueByIndex"),
              (Log{"MorvaneSetFloatArrayPropertyValueByIndex 0 27 0,0,0,0,0,0,1,1,1,1,0.479426,0,1,0,0,1,1,1,2,"
                   "0.841471,0,2,0,0,1,1,1"}));
}

// A saved value that crashes its block: the fault line names the property and
// the value, and the library comes back, through its fault line, with the
// block's own values instead.
TEST_F(GuardedHost, AFaultWhileSavedValuesAreRestoredIsNamedAndTheLibraryComesBackWithoutThem) {
    Crasher crasher("restore");
    ASSERT_TRUE(host().LoadBlock(crasher.path.c_str()));
    ui.Frame();
    // Looks the property up on each call, because the reload below replaces the instance and a
    // kept pointer would be stale.
    auto speed = [&] {
        return static_cast<VornalExposedPropertyFloat*>(FindProperty(*host().instances[0], "speed"))->Values()[0];
    };
    static_cast<VornalExposedPropertyFloat*>(FindProperty(*host().instances[0], "speed"))->Values()[0] = 0.75f;
    ui.Frame();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test runs going on at the same time from sharing the file.
    const std::string session = std::string(temp) + "tavrin-restore-fault-" + std::to_string(GetCurrentProcessId()) + ".tavrin";
    std::string error, message;
    ASSERT_TRUE(host().SaveSession(session, &error)) << error;

    // Armed only after saving, so the first call to fault is the one that restores the saved
    // value.
    crasher.arm("MorvaneSetPropertyValueById", "access", 0);
    // Opening still succeeds: the fault is reported on the module and does not fail the session.
    ASSERT_TRUE(host().OpenSession(session, true, &message)) << message;
    BlockModule* module = host().modules[0];
    ASSERT_TRUE(module->faulted);
    EXPECT_NE(module->faultLine.find("setting \"speed\" to 0.75 (a saved value being restored)"), std::string::npos)
        << module->faultLine;

    ui.Frame();
    // Scrolled to, as a person would, should the window not show it whole.
    float x = 0, y = 0;
    ImGuiWindow* window = UiDriver::Window("Instance 0 Properties");
    ASSERT_NE(window, nullptr);
    // At most 20 notches downwards, looking again after each. FindText also fills in the position
    // that the click below uses.
    for (int i = 0; i < 20 && !ui.FindText("Reload Without Saved Values", &x, &y); ++i)
        ui.Wheel(window->Pos.x + 40, window->Pos.y + 30, -1);
    ASSERT_TRUE(ui.FindText("Reload Without Saved Values", &x, &y)) << ui.Shown();
    ui.Click(x, y);
    ui.Frame();
    BlockModule* fresh = host().modules[0];
    // The reload puts a new module in the old one's place. From here on the old pointer is only
    // compared, not followed.
    ASSERT_NE(fresh, module);
    EXPECT_FALSE(fresh->faulted) << fresh->faultLine;
    // The instance is replaced, not added to.
    ASSERT_EQ(host().instances.size(), 1u);
    EXPECT_EQ(speed(), 0.5f);  // the block's own
    EXPECT_NE(host().instances[0]->reloadLine.find("with the block's own values"), std::string::npos);
    DeleteFileA(session.c_str());
}

// A hang while a value is sent names the property and the value.
TEST_F(GuardedHost, AHangWhileAValueIsSentNamesThePropertyAndTheValue) {
    Crasher crasher("hang-setting");
    ASSERT_TRUE(host().LoadBlock(crasher.path.c_str()));
    ui.Frame();
    static_cast<VornalExposedPropertyFloat*>(FindProperty(*host().instances[0], "speed"))->Values()[0] = 0.25f;
    crasher.arm("MorvaneSetPropertyValueById", "sleeps", 0);
    BlockModule* module = host().modules[0];
    ASSERT_TRUE(FramesUntilFaulted(module));
    EXPECT_NE(module->faultLine.find("MorvaneSetPropertyValueById did not return within 0.5 s"), std::string::npos)
        << module->faultLine;
    EXPECT_NE(module->faultLine.find("setting \"speed\" to 0.25"), std::string::npos) << module->faultLine;
    EXPECT_EQ(module->faultLine.find("saved value"), std::string::npos) << module->faultLine;
    // The Block Log (and so --log) has the line too.
    bool logged = false;
    {
        std::lock_guard<std::mutex> lock(TheBlockLog().Mutex());
        for (std::uint64_t s = TheBlockLog().FirstSerial(); s < TheBlockLog().EndSerial(); ++s)
            logged |= TheBlockLog().At(s).text == module->faultLine;
    }
    EXPECT_TRUE(logged) << "the fault line is not in the Block Log";
}
