/*
 * Checks how a host opens, shares and releases block libraries, and how a module fills its table
 * of entry points. The loading tests put a Recorder on a library, let a BareHost load it and then
 * compare the calls the library logged. One file gives one module with one engine, and a further
 * load of it adds an instance with its own document. The Recorder is declared before the host, so
 * its log can still be read once the host is gone and the release has been made.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/BlockTestHelpers.h"

TEST(BlockApiTable, HoldsTheFortySevenEntryPointsInBindingOrder) {
    // Name i belongs to pointer i of the table, so a name moved or inserted without the same
    // change in BlockApiTable would put functions in the wrong slots.
    const char* const expected[] = {
        "MorvaneCreate", "MorvaneRelease", "MorvaneInitRenderDeviceD3D11", "MorvaneLoadQVB",
        "MorvaneInitialiseQVB", "MorvaneReleaseQVBInstance", "MorvaneDeactivateQVB", "MorvanePurgeVRAMPool",
        "MorvaneSetCurrentDocumentHandle", "MorvaneGetCurrentDocumentHandle", "MorvaneResetState",
        "MorvaneSetTime", "MorvaneRenderFrameToRenderTarget", "MorvaneGetLayerGUID", "MorvaneGetCurrentLayerGUID",
        "MorvaneGetLayerIndexByGUID", "MorvaneGetLayerDuration", "MorvaneGetBlockDuration",
        "MorvaneGetNumProperties", "MorvaneGetPropertyUniqueIdByIndex", "MorvaneGetPropertyNameById",
        "MorvaneGetPropertyGroupNameById", "MorvaneGetPropertyTypeById", "MorvaneGetPropertyEnumsById",
        "MorvaneGetPropertyValueById", "MorvaneSetPropertyValueById", "MorvaneGetPropertyRangeById",
        "MorvaneSetUnicodePropertyValueById", "MorvaneSetUnicodePropertyValueByIndex",
        "MorvaneSetPropertyDX11TextureSRVValueById", "MorvaneIsPropertyActiveInLayer",
        "MorvaneSetFloatPropertyValueByIndex", "MorvaneSetFloatPropertyValueById", "MorvaneGetPropertyDMXOffset",
        "MorvaneGetPropertyDMX16Bit", "MorvaneGetPropertyReadable", "MorvaneGetUnicodeStringPropertyValueById",
        "MorvaneGetUnicodeStringPropertyValueByIndex", "MorvaneGetPropertyArrayElementCount",
        "MorvaneSetFloatArrayPropertyValueByIndex", "MorvaneSetFloatArrayPropertyValueById",
        "MorvaneGetFloatArrayPropertyValueById", "MorvaneGetVersion", "MorvaneGetVRAMUsage", "GetCreatorsString",
        "MorvaneHasExposedPropertiesChanged", "MorvaneSetLogCallbackC"};
    static_assert(sizeof expected / sizeof expected[0] == kBlockEntryPointCount, "47 names");
    // This holds only while the table is nothing but function pointers, which is what lets names
    // and slots be matched by position.
    static_assert(sizeof(BlockApiTable) == kBlockEntryPointCount * sizeof(void*), "one pointer per slot");
    for (int i = 0; i < kBlockEntryPointCount; ++i) EXPECT_STREQ(kBlockEntryPointNames[i], expected[i]) << i;
}

TEST(BlockModule, ResolvesPresentExportsAndLeavesMissingOnesNull) {
    BlockModule* module = new BlockModule();
    ASSERT_TRUE(module->ResolveEntryPoints(TestBlockPath("recorder_no_version_info").c_str()));
    EXPECT_NE(module->api.MorvaneCreate, nullptr);
    EXPECT_NE(module->api.MorvaneSetLogCallbackC, nullptr);
    EXPECT_EQ(module->api.MorvaneGetVersion, nullptr);
    EXPECT_EQ(module->api.GetCreatorsString, nullptr);
    EXPECT_EQ(module->api.MorvaneDeactivateQVB, nullptr);
    // The entry points were resolved but MorvaneCreate was not called, so no engine exists. An
    // empty table leaves Destroy none of them to call.
    module->api = BlockApiTable();  // nothing to release
    module->Destroy();
}

// The log callback is registered before MorvaneLoadQVB, so that what the block says while loading
// its document is caught. The new document is made current right after MorvaneInitialiseQVB,
// before the calls that discovery makes on it.
TEST(BlockModule, OpensInOrderWithTheCreationOptionsAndThePath) {
    Recorder recorder(TestBlockPath("recorder"));
    BareHost bare;
    const std::string path = TestBlockPath("recorder");
    ASSERT_NE(bare.Load(path), nullptr);
    const Log log = recorder.Log();
    // At least six and not exactly six, since discovery's calls follow these.
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0], "MorvaneCreate \"+document test.qvb +nopassword +debug 1 +exposecoloursascolours 1 \"");
    // The 66 characters include the space after the last 1, which is part of the options.
    EXPECT_EQ(std::string(kBlockCreationOptions).size(), 66u);
    EXPECT_EQ(log[1], "MorvaneSetLogCallbackC ptr");
    EXPECT_EQ(log[2], "MorvaneLoadQVB \"" + path + "\"");
    EXPECT_EQ(log[3], "MorvaneInitRenderDeviceD3D11 null null");
    EXPECT_EQ(log[4], "MorvaneInitialiseQVB");
    EXPECT_EQ(log[5], "MorvaneSetCurrentDocumentHandle 1");
    EXPECT_TRUE(Calls(log, "MorvaneRelease").empty());
    ASSERT_EQ(bare.host.modules.size(), 1u);
    EXPECT_EQ(bare.host.modules[0]->path, path);
    // Host, module and instance must agree: the instance points back to its module, and the module
    // lists the same instance pointers as the host.
    EXPECT_EQ(bare.host.instances[0]->owner, bare.host.modules[0]);
    EXPECT_EQ(bare.host.modules[0]->instances, bare.host.instances);
}

// Each row ends at the step that returns 0, followed by one MorvaneRelease. That holds even when
// MorvaneCreate itself fails, in which case the log callback is not registered either.
TEST(BlockModule, AFailedOpenReleasesTheEngineExactlyOnce) {
    struct Case {
        const char* failing;  // entry point made to return 0
        Log expected;
    } cases[] = {
        {"MorvaneCreate", {"MorvaneCreate", "MorvaneRelease"}},
        {"MorvaneLoadQVB", {"MorvaneCreate", "MorvaneSetLogCallbackC", "MorvaneLoadQVB", "MorvaneRelease"}},
        {"MorvaneInitRenderDeviceD3D11",
         {"MorvaneCreate", "MorvaneSetLogCallbackC", "MorvaneLoadQVB", "MorvaneInitRenderDeviceD3D11",
          "MorvaneRelease"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // A new Recorder for each case, since a result forced to 0 in one case must not carry
        // over: the second row needs MorvaneCreate to work again.
        Recorder recorder(TestBlockPath("recorder"));
        recorder.SetResult(c.failing, 0);
        BareHost bare;
        EXPECT_FALSE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
        EXPECT_TRUE(bare.host.modules.empty());
        EXPECT_TRUE(bare.host.instances.empty());
        Log names;
        // Keeps the text up to the first space. For a line without arguments find returns npos and
        // substr takes the whole line. The host still exists at this point, so the release logged
        // here came from the failed load and not from the host's destruction.
        for (const std::string& line : recorder.Log()) names.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(names, c.expected);
    }
}

// With no MorvaneCreate to call, opening stops before the log callback or the document is touched,
// yet the library's MorvaneRelease is still called once.
TEST(BlockModule, ALibraryWithoutCreateIsReleasedAndNotListed) {
    Recorder recorder(TestBlockPath("recorder_no_create"));
    BareHost bare;
    EXPECT_FALSE(bare.host.LoadBlock(TestBlockPath("recorder_no_create").c_str()));
    EXPECT_EQ(recorder.Log(), (Log{"MorvaneRelease"}));
    EXPECT_TRUE(bare.host.modules.empty());
}

TEST(BlockModule, AFileThatIsNoLibraryCallsNothing) {
    Recorder recorder(TestBlockPath("recorder"));
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string bogus = std::string(temp) + "not_a_block.qvbdll";
    // The temporary stream closes the file at the end of this statement, so it is fully written
    // and no longer open when LoadBlock gets to it.
    std::ofstream(bogus) << "this is not a library";
    BareHost bare;
    EXPECT_FALSE(bare.host.LoadBlock(bogus.c_str()));
    EXPECT_FALSE(bare.host.LoadBlock(TestBlockPath("does_not_exist").c_str()));
    EXPECT_TRUE(bare.host.modules.empty());
    EXPECT_TRUE(recorder.Log().empty());
}

// The second load reuses the module's engine, so MorvaneCreate is logged once but
// MorvaneInitialiseQVB twice, giving documents 1 and 2.
TEST(BlockModule, OnePathLoadedTwiceIsOneModuleWithTwoInstances) {
    Recorder recorder(TestBlockPath("recorder"));
    BareHost bare;
    const std::string path = TestBlockPath("recorder");
    ASSERT_TRUE(bare.host.LoadBlock(path.c_str()));
    ASSERT_TRUE(bare.host.LoadBlock(path.c_str()));
    ASSERT_EQ(bare.host.modules.size(), 1u);
    ASSERT_EQ(bare.host.instances.size(), 2u);
    EXPECT_EQ(bare.host.modules[0]->instances.size(), 2u);
    EXPECT_EQ(bare.host.instances[0]->documentHandle, 1);
    EXPECT_EQ(bare.host.instances[1]->documentHandle, 2);
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneCreate").size(), 1u);
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneInitialiseQVB").size(), 2u);
}

// Unlike a 0 from the earlier opening steps, one from MorvaneInitialiseQVB does not undo the load:
// LoadBlock returns true and the module stays listed.
TEST(BlockModule, ANewModuleWithoutADocumentIsListedWithNoInstance) {
    Recorder recorder(TestBlockPath("recorder"));
    recorder.SetResult("MorvaneInitialiseQVB", 0);
    BareHost bare;
    EXPECT_TRUE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
    EXPECT_EQ(bare.host.modules.size(), 1u);
    EXPECT_TRUE(bare.host.instances.empty());
}

TEST(BlockModule, VersionAndCreatorTexts) {
    EXPECT_EQ(FormatBlockVersion((1u << 20) | (2u << 16) | (3u << 8) | 4u), "1.2.3.004");
    EXPECT_EQ(FormatBlockVersion(0xF0000000u | (1u << 20) | (2u << 16) | (3u << 8) | 4u), "1.2.3.004");
    EXPECT_EQ(FormatBlockVersion(7u), "0.0.0.007");
    EXPECT_EQ(FormatBlockVersion(123u), "0.0.0.123");
    EXPECT_EQ(FormatBlockVersion(0xFFFFFFFFu), "255.15.255.255");

    Recorder recorder(TestBlockPath("recorder"));
    // In 0x30102007 the leading 3 lies in the ignored bits, 01 gives 1, the next digit gives 0,
    // 0x20 gives 32 and 0x07 gives 007.
    recorder.SetResult("MorvaneGetVersion", 0x30102007);
    recorder.SetText("creators", "Ada & Grace");
    BareHost bare;
    ASSERT_NE(bare.Load(TestBlockPath("recorder")), nullptr);
    BlockModule& module = *bare.host.modules[0];
    EXPECT_EQ(module.GetVersionText(), "1.0.32.007");
    EXPECT_EQ(module.GetCreators(), "Ada & Grace");
    // The single entry shows that loading does not ask for the creators: the call is made by
    // GetCreators, with a buffer size of 1024.
    EXPECT_EQ(Calls(recorder.Log(), "GetCreatorsString"), (Log{"GetCreatorsString 1024"}));

    // A creator text that fills the whole buffer without a terminator is read up to the buffer's end.
    recorder.SetText("creators", std::string(3000, 'c').c_str());
    // The new text arrives although the creators were read before, so the first answer is not
    // kept.
    EXPECT_EQ(module.GetCreators(), std::string(1024, 'c'));

    // Where the library lacks these exports, both texts are empty, and the version does not fall
    // back to a row of zeros.
    Recorder bare_recorder(TestBlockPath("recorder_no_version_info"));
    BareHost other;
    ASSERT_NE(other.Load(TestBlockPath("recorder_no_version_info")), nullptr);
    EXPECT_EQ(other.host.modules[0]->GetVersionText(), "");
    EXPECT_EQ(other.host.modules[0]->GetCreators(), "");
}

TEST(BlockModule, ShutdownReleasesEveryModuleOnceAfterItsInstances) {
    Recorder recorder(TestBlockPath("recorder"));
    {
        // Two loads give two instances of one module, so a release for each instance would show up
        // as a second line. ClearLog comes last in this scope, which leaves just the calls made
        // while the host is destroyed.
        BareHost bare;
        ASSERT_TRUE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
        ASSERT_TRUE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
        recorder.ClearLog();
    }
    // Destroying an instance makes no call: only the one release remains.
    EXPECT_EQ(recorder.Log(), (Log{"MorvaneRelease"}));
}

// Comparing the paths as they are spelled would give three modules, each with an engine of its
// own.
TEST(HostLoading, TwoSpellingsOfOneFileAreOneLibrary) {
    Recorder recorder(TestBlockPath("recorder"));
    const std::string path = TestBlockPath("recorder");
    // For C:\blocks\recorder.qvbdll the folder part is C:\blocks, and the second spelling becomes
    // C:\blocks\no-such-folder\..\RECORDER.QVBDLL. Windows resolves the .. from the text of the
    // path, so the folder doesn't have to exist.
    const std::size_t slash = path.find_last_of('\\');
    // Another case and a detour through a folder that is not there; forward slashes.
    const std::string other = path.substr(0, slash) + "\\no-such-folder\\..\\RECORDER.QVBDLL";
    std::string slashed = path;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    {
        BareHost bare;
        ASSERT_TRUE(bare.host.LoadBlock(path.c_str()));
        ASSERT_TRUE(bare.host.LoadBlock(other.c_str()));
        ASSERT_TRUE(bare.host.LoadBlock(slashed.c_str()));
        EXPECT_EQ(bare.host.modules.size(), 1u);
        EXPECT_EQ(bare.host.instances.size(), 3u);
        EXPECT_EQ(bare.host.modules[0]->path, path);  // shown as first given
    }
    // Read after the host's scope has closed, so that the one release is in the log.
    const Log log = recorder.Log();
    EXPECT_EQ(Calls(log, "MorvaneCreate").size(), 1u);
    EXPECT_EQ(Calls(log, "MorvaneInitialiseQVB").size(), 3u);
    EXPECT_EQ(Calls(log, "MorvaneRelease").size(), 1u);
}
