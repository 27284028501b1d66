// Blocks in folders named in any script: the path a block is handed, the
// characters the panel needs glyphs for, and the panel showing such a path
// as it was typed.
#include <gtest/gtest.h>

#include "loading/BlockAnsiPath.h"
#include "loading/FileIdentity.h"
#include "platform/TextConversion.h"
#include "imgui.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/UiDriver.h"
#include "ui/GlyphCoverage.h"

namespace {
// A folder in the temporary folder holding a copy of the recording block; the
// UTF-8 path of the copy.
std::string CopyRecorderInto(const std::string& folderName) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string folder = WideToUtf8(temp) + folderName;
    CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
    const std::string path = folder + "\\recorder.qvbdll";
    CopyFileW(Utf8ToWide(TestBlockPath("recorder")).c_str(), Utf8ToWide(path).c_str(), FALSE);
    return path;
}

std::wstring NoShortNames(const std::wstring&) { return std::wstring(); }

const char* const kCyrillic = u8"Иван блоки";
const char* const kCjk = u8"測試";
const char* const kLatin1 = u8"Blöcke é";
}  // namespace

TEST(GlyphCoverage, NotesOnlyWellFormedCharactersBeyondLatin1) {
    const struct {
        const char* text;
        std::vector<std::uint16_t> ranges;
    } cases[] = {
        {"plain ASCII", {0}},
        {u8"Latin-1 é ü ß", {0}},
        {u8"Иван", {0x418, 0x418, 0x430, 0x430, 0x432, 0x432, 0x43D, 0x43D, 0}},
        {u8"АБВ", {0x410, 0x412, 0}},  // neighbours share one range
        {u8"測試", {0x6E2C, 0x6E2C, 0x8A66, 0x8A66, 0}},
        // A truncated sequence before the NUL, an overlong "/", a surrogate, a stray byte.
        {"\xE6\xB8", {0}},
        {"\xC0\xAF \xED\xA0\x80 \xFF", {0}},
        {u8"emoji \U0001F600 is beyond the atlas", {0}},
    };
    for (const auto& c : cases) {
        GlyphCoverage coverage;
        coverage.Note(c.text);
        EXPECT_EQ(coverage.HasNew(), c.ranges.size() > 1) << c.text;
        EXPECT_EQ(coverage.TakeRanges(), c.ranges) << c.text;
        EXPECT_FALSE(coverage.HasNew());
        coverage.Note(c.text);
        EXPECT_FALSE(coverage.HasNew()) << "noted twice: " << c.text;
    }
}

TEST(BlockAnsiPath, ThePathItselfItsShortFormOrTheNearestAnsiText) {
    // Under the test locale the ANSI code page is 1252.
    ASSERT_EQ(GetACP(), 1252u);
    const BlockAnsiPath plain = AnsiPathForBlock("C:\\blocks\\glow.qvbdll");
    EXPECT_EQ(plain.text, "C:\\blocks\\glow.qvbdll");
    EXPECT_EQ(plain.note, "");
    const BlockAnsiPath latin1 = AnsiPathForBlock(u8"C:\\Blöcke é\\glow.qvbdll");
    EXPECT_EQ(latin1.text, "C:\\Bl\xF6" "cke \xE9\\glow.qvbdll");
    EXPECT_EQ(latin1.note, "");

    for (const char* folder : {kCyrillic, kCjk}) {
        const std::string path = CopyRecorderInto(folder);
        const BlockAnsiPath shortForm = AnsiPathForBlock(path);
        EXPECT_NE(shortForm.note.find("short form"), std::string::npos) << shortForm.note;
        // The short form names the very same file, through the ANSI API a block uses.
        HANDLE file = CreateFileA(shortForm.text.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << shortForm.text;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        EXPECT_TRUE(IdentifyFile(path) == IdentifyFile(shortForm.text)) << shortForm.text;

        // A volume without short names: the nearest text, and the note says so.
        const BlockAnsiPath nearest = AnsiPathForBlock(path, NoShortNames);
        EXPECT_FALSE(nearest.text.empty());
        EXPECT_NE(nearest.note.find("nearest ANSI text"), std::string::npos) << nearest.note;
    }
}

TEST(AnyPath, TheBlockOpensAndThePanelShowsThePathAsTyped) {
    TestHost test{1024, 768};
    UiDriver ui{test};
    HostApp& host = test.host();
    for (const char* folder : {kCyrillic, kCjk, kLatin1}) {
        const std::string path = CopyRecorderInto(folder);
        ASSERT_TRUE(host.LoadBlock(path.c_str())) << path << ": " << host.loadFailure;
        BlockModule& module = *host.modules.back();
        EXPECT_EQ(module.path, path);
        // What MorvaneLoadQVB received opens the same file.
        Recorder recorder(module.library);
        const Log loads = Calls(recorder.Log(), "MorvaneLoadQVB");
        ASSERT_EQ(loads.size(), 1u);
        const std::string given = loads[0].substr(loads[0].find('"') + 1, loads[0].rfind('"') - loads[0].find('"') - 1);
        HANDLE file = CreateFileA(given.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << given;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    // The first frame notes the new characters; the next draws them.
    ui.Frame();
    ui.Frame();
    for (const char* folder : {kCyrillic, kCjk, kLatin1}) {
        const std::string path = CopyRecorderInto(folder);
        EXPECT_TRUE(ui.Shows("Block: " + path + " (1 instances) :")) << path << "\n" << ui.Shown();
        EXPECT_TRUE(ui.Shows("Block: " + path + "\n")) << path << "\n" << ui.Shown();
    }
    // Latin text keeps the built-in font: "x" is as wide as ever.
    EXPECT_EQ(ImGui::GetFont()->FindGlyph('x')->AdvanceX, 7.0f);
}
