// The "Properties" window and the instance windows, driven for whole frames
// on a real device, with input through Dear ImGui's own handler.
#include <gtest/gtest.h>

#include "gfx/D3D11Renderer.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/UiDriver.h"
#include "gfx/FrameMath.h"
#include "ui/PropertiesPanel.h"

namespace {
struct Panel : ::testing::Test {
    Recorder recorder{TestBlockPath("recorder")};
    TestHost test{1024, 768};
    UiDriver ui{test};
    HostApp& host() { return test.host(); }
    bool Load(const char* variant = "recorder") { return host().LoadBlock(TestBlockPath(variant).c_str()); }
    // Clicks the "Output Width" field, which selects its text, and types over it.
    void TypeWidth(const char* digits) {
        const float x = UiDriver::ContentLeft("Properties") + 20;
        const float y = UiDriver::ContentTop("Properties") + ImGui::GetFrameHeight() / 2;
        ui.Click(x, y);
        ui.Type(digits);
        ui.Key(VK_RETURN);
    }
};
}  // namespace

TEST_F(Panel, WithoutBlocksItShowsSizeLoadingRateAndAdapter) {
    ui.Frame();
    ui.Frame();
    ImGuiWindow* properties = UiDriver::Window("Properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->Pos.x, 10.0f);
    EXPECT_EQ(properties->Pos.y, 10.0f);
    EXPECT_EQ(properties->Size.x, 800.0f);
    for (const char* line : {"Output Width", "Output Height", "Load Block..", "Application average ", " FPS)"})
        EXPECT_TRUE(ui.Shows(line)) << line << "\n" << ui.Shown();
    // The adapter line as given; a trailing blank draws nothing.
    std::string adapter = host().renderer->adapterText;
    while (!adapter.empty() && adapter.back() == ' ') adapter.pop_back();
    EXPECT_TRUE(ui.Shows(adapter + "\n")) << ui.Shown();
    EXPECT_EQ(adapter.rfind("Using adapter: ", 0), 0u);
    EXPECT_EQ(UiDriver::Window("Instance 0 Properties"), nullptr);
}

TEST_F(Panel, AnOutputSizeIsAppliedOnlyWhenNewAndWithinBounds) {
    ASSERT_TRUE(Load());
    ui.Frame();
    ui.Frame();
    RenderTarget* const start = host().blockOutput;
    // Holding a reference keeps the old texture's address from being reused.
    ID3D11Texture2D* const startTexture = start->texture;
    startTexture->AddRef();

    TypeWidth("3");
    EXPECT_EQ(host().outputWidth, 3);
    EXPECT_EQ(host().blockOutput->texture, startTexture);
    EXPECT_EQ(host().blockOutput->width, 512);

    TypeWidth("4");
    EXPECT_EQ(host().outputWidth, 4);
    ASSERT_NE(host().blockOutput->texture, startTexture);
    EXPECT_EQ(host().blockOutput->width, 4);
    EXPECT_EQ(host().blockOutput->height, 384);
    ID3D11Texture2D* const narrow = host().blockOutput->texture;
    narrow->AddRef();

    TypeWidth("4");  // the size it already has
    EXPECT_EQ(host().blockOutput->texture, narrow);
    narrow->Release();
    startTexture->Release();

    // The edges of the range, and the tiles laid out at the new size.
    EXPECT_FALSE(OutputSizeApplies(16385, 100, 4, 384));
    EXPECT_FALSE(OutputSizeApplies(100, 3, 4, 384));
    EXPECT_TRUE(OutputSizeApplies(16384, 4, 4, 384));
}

TEST_F(Panel, EachLibraryShowsItsPathInstancesVersionCreatorsAndVram) {
    // A short path: the window is 800 wide, and a checkout's long path would be cut.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "panel-recorder.qvbdll";
    ASSERT_TRUE(CopyFileA(TestBlockPath("recorder").c_str(), path.c_str(), FALSE));
    Recorder copy(path);
    copy.SetResult("MorvaneGetVRAMUsage", 5242880);
    ASSERT_TRUE(host().LoadBlock(path.c_str()));
    ASSERT_TRUE(host().LoadBlock(path.c_str()));
    ui.Frame();  // new windows are sized before they are shown
    ui.Frame();
    EXPECT_TRUE(ui.Shows("Block: " + path + " (2 instances) :")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("    Version: 1.0.32.048")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("    Creator: Recorder Authors")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("    VRAM Used: 5120 mb")) << ui.Shown();
    EXPECT_NE(UiDriver::Window("Instance 0 Properties"), nullptr);
    EXPECT_NE(UiDriver::Window("Instance 1 Properties"), nullptr);
    EXPECT_EQ(UiDriver::Window("Instance 2 Properties"), nullptr);
    EXPECT_EQ(VramMegabytes(0), 0);
    EXPECT_EQ(VramMegabytes(1023), 0);
}

TEST_F(Panel, InstanceWindowsOpenStackedBelowThePropertiesWindow) {
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Load());
    ui.Frame();  // the library lines and both instance windows appear in this one frame
    ui.Frame();
    ImGuiWindow* properties = UiDriver::Window("Properties");
    ImGuiWindow* first = UiDriver::Window("Instance 0 Properties");
    ImGuiWindow* second = UiDriver::Window("Instance 1 Properties");
    ASSERT_TRUE(properties && first && second);
    EXPECT_EQ(first->Pos.x, 10.0f);
    EXPECT_EQ(first->Pos.y, properties->Pos.y + properties->Size.y + 10);
    EXPECT_EQ(second->Pos.y, first->Pos.y + first->Size.y);
}

TEST_F(Panel, ALibraryWithoutInfoExportsShowsEmptyTextsAndZero) {
    // Another library uses video memory; the one without the exports shows none.
    recorder.SetResult("MorvaneGetVRAMUsage", 5 << 10);
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Load("recorder_no_version_info"));
    ui.Frame();
    ui.Frame();
    // The library lines in order (the path itself may be cut by the window's width).
    const std::string shown = ui.Shown();
    const std::size_t first = shown.find("    VRAM Used: 5 mb\n");
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_NE(shown.find("    Version:\n    Creator:\n    VRAM Used: 0 mb\n", first), std::string::npos) << shown;
}

TEST_F(Panel, EveryPurgeButtonPurgesItsOwnLibrary) {
    Recorder other(TestBlockPath("recorder_by_id_only"));
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Load("recorder_by_id_only"));
    ui.Frame();
    ui.Frame();
    const float frameRow = ImGui::GetFrameHeightWithSpacing(), textRow = ImGui::GetTextLineHeightWithSpacing();
    const float firstModule = UiDriver::ContentTop("Properties") + 3 * frameRow + 2 * textRow;
    const float secondPurge = firstModule + (4 * textRow + frameRow) + 4 * textRow + ImGui::GetFrameHeight() / 2;
    recorder.ClearLog();
    other.ClearLog();
    ui.Click(UiDriver::ContentLeft("Properties") + 20, secondPurge);
    EXPECT_EQ(Calls(other.Log(), "MorvanePurgeVRAMPool").size(), 1u);
    EXPECT_TRUE(Calls(recorder.Log(), "MorvanePurgeVRAMPool").empty());
}

TEST_F(Panel, InstanceWindowsShowTheBlockAndItsDurations) {
    RecorderPropertySpec selector = Spec("layerlayerlayer", "int", "0");
    selector.enums = "Only";
    recorder.AddProperty(selector);
    recorder.AddLayer("{only}", nullptr);
    ASSERT_TRUE(Load());
    ui.Frame();
    ui.Frame();
    const std::string path = TestBlockPath("recorder");
    EXPECT_TRUE(ui.Shows("Block: " + path + "\n")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("Layer Duration: 2.50 seconds")) << ui.Shown();
    EXPECT_TRUE(ui.Shows("Block Duration: 10.00 seconds")) << ui.Shown();
    // Neither query switches documents: they go to whichever the library has
    // current, which a second instance shows: its queries still meet the
    // first instance's document.
    ASSERT_TRUE(Load());
    ui.Frame();
    recorder.ClearLog();
    ui.Frame();
    const Log log = recorder.Log();
    const std::string first = "MorvaneSetCurrentDocumentHandle " + std::to_string(host().instances[0]->documentHandle);
    const std::string second = "MorvaneSetCurrentDocumentHandle " + std::to_string(host().instances[1]->documentHandle);
    std::vector<std::string> current;  // the document current at each duration query
    std::string document;
    for (const std::string& line : log) {
        if (line.rfind("MorvaneSetCurrentDocumentHandle ", 0) == 0) document = line;
        if (line.rfind("MorvaneGetLayerDuration", 0) == 0 || line == "MorvaneGetBlockDuration") current.push_back(document);
    }
    // Each instance's window asks for its layer's and the block's duration.
    ASSERT_EQ(current.size(), 4u) << ::testing::PrintToString(log);
    // The second window's queries meet the document the first one's pump left current.
    EXPECT_EQ(current[2], first);
    EXPECT_EQ(current[3], first);
    EXPECT_NE(first, second);

    // A block that declines, or an instance without a current layer, shows no duration line.
    recorder.SetResult("MorvaneGetBlockDuration", 0);
    for (BlockInstance* instance : host().instances) {
        instance->currentLayer = nullptr;
        instance->layerProperty->value = -1;
    }
    ui.Frame();
    EXPECT_FALSE(ui.Shows("Layer Duration")) << ui.Shown();
    EXPECT_FALSE(ui.Shows("Block Duration")) << ui.Shown();
}

// Sixty-four editors do not fit: the window ends above the bottom of Tavrin's
// window and the wheel brings its last editor into view.
TEST_F(Panel, ATallInstanceWindowEndsAboveTheBottomAndScrollsToItsLastEditor) {
    ASSERT_TRUE(Load("property_bench"));
    for (int i = 0; i < 3; ++i) ui.Frame();
    ImGuiWindow* window = UiDriver::Window("Instance 0 Properties");
    ASSERT_NE(window, nullptr);
    EXPECT_LE(window->Pos.y + window->Size.y, 768.0f);
    EXPECT_GT(window->ScrollMax.y, 0.0f);
    const char* const last = "bench.p63 (Position)";
    EXPECT_FALSE(ui.Shows(last));
    for (int i = 0; i < 80 && !ui.Shows(last); ++i) ui.Wheel(window->Pos.x + 60, window->Pos.y + 120, -1);
    EXPECT_TRUE(ui.Shows(last));
    EXPECT_LE(window->Pos.y + window->Size.y, 768.0f);
}

// Where the user moved a window is kept (imgui.ini); the layout places only
// windows it has never seen.
TEST_F(Panel, AWindowTheUserMovedStaysWhereTheSettingsKeepIt) {
    ImGui::LoadIniSettingsFromMemory("[Window][Properties]\nPos=300,200\nSize=800,100\nCollapsed=0\n");
    ASSERT_TRUE(Load());
    ui.Frame();
    ui.Frame();
    ImGuiWindow* properties = UiDriver::Window("Properties");
    ImGuiWindow* instance = UiDriver::Window("Instance 0 Properties");
    ASSERT_TRUE(properties && instance);
    EXPECT_EQ(properties->Pos.x, 300.0f);
    EXPECT_EQ(properties->Pos.y, 200.0f);
    EXPECT_EQ(instance->Pos.x, 10.0f);  // new to the settings: placed by the layout
}

// The way back from a set-up that went wrong, through the windows as a person
// uses them: an instance's title offers reset and removal, a library's lines
// an added instance and unloading.
TEST_F(Panel, InstancesAndLibrariesCanBeResetRemovedAddedAndUnloaded) {
    recorder.AddProperty(Spec("speed", "float", "0.5"));
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Load());
    ui.Frame();
    ui.Frame();
    auto choose = [&](const char* where, const char* item, bool rightClick) {
        float x = 0, y = 0;
        ASSERT_TRUE(ui.FindText(where, &x, &y)) << where << " not shown:\n" << ui.Shown();
        if (rightClick) {
            ui.RightClick(x, y);
            ui.Frame();  // a popup shows from its second frame
            ASSERT_TRUE(ui.FindText(item, &x, &y)) << item << " not offered:\n" << ui.Shown();
        }
        ui.Click(x, y);
        ui.Frame();
    };

    // Reset: the value the block reported, sent again.
    BlockInstance* first = host().instances[0];
    static_cast<VornalExposedPropertyFloat*>(FindProperty(*first, "speed"))->Values()[0] = 1.75f;
    ui.Frame();
    recorder.ClearLog();
    choose("Instance 0 Properties", "Reset All to the Block's Values", true);
    EXPECT_EQ(static_cast<VornalExposedPropertyFloat*>(FindProperty(*first, "speed"))->Values()[0], 0.0f);

    // Remove: the instance's document is released and its tile and window go.
    const int handle = first->documentHandle;
    recorder.ClearLog();
    choose("Instance 0 Properties", "Remove Instance", true);
    ASSERT_EQ(host().instances.size(), 1u);
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneReleaseQVBInstance"),
              Log{"MorvaneReleaseQVBInstance " + std::to_string(handle)});
    ui.Frame();
    EXPECT_FALSE(ui.Shows("Instance 1 Properties"));

    // Add: a new instance of the library already loaded.
    choose("Add Instance", "", false);
    ASSERT_EQ(host().instances.size(), 2u);
    EXPECT_EQ(host().modules.size(), 1u);

    // Unload: every instance, then MorvaneRelease.
    recorder.ClearLog();
    choose("Unload Library", "", false);
    EXPECT_TRUE(host().instances.empty());
    EXPECT_TRUE(host().modules.empty());
    EXPECT_EQ(Calls(recorder.Log(), "MorvaneRelease").size(), 1u);
    ui.Frame();
    EXPECT_FALSE(ui.Shows("Instance 0 Properties"));
}
