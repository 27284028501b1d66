// Sessions: the file's shape, and save, close and open through the host with
// the recording block.
#include <algorithm>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "app/Autosave.h"
#include "app/Session.h"
#include "app/SessionStore.h"
#include "platform/PathText.h"
#include "platform/Utf8Files.h"
#include "platform/TextConversion.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "ui/HostUi.h"
#include "block/ValuePump.h"

namespace {
std::string TempPath(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the name can follow directly.
    return std::string(temp) + name;
}

// A path as a JSON string's contents.

// The value calls of one frame's pump, without the document switches (a
// reopened block numbers its documents anew).
Log ValueCalls(const Log& log) {
    Log out;
    // rfind with position 0 tests for a prefix. MorvaneSetTime shares the common prefix too, so it
    // has to be dropped by name.
    for (const std::string& line : log)
        if (line.rfind("MorvaneSet", 0) == 0 && line.rfind("MorvaneSetCurrentDocumentHandle", 0) != 0 &&
            line.rfind("MorvaneSetTime", 0) != 0)
            out.push_back(line);
    return out;
}
}  // namespace

TEST(SessionFile, ComesBackAsItWasWritten) {
    Session session;
    session.outputWidth = 956;
    session.outputHeight = 532;
    SessionInstance first, second;
    first.saved = {"{A}", {{"speed", 0, "0.649999976"}, {"title", 3, "Hello"}}};
    session.blocks.push_back({"C:\\blocks\\glow.qvbdll", false, {first, second}});
    session.blocks.push_back({"C:\\blocks\\risky.qvbdll", true, {second}});
    Session back;
    std::string error;
    ASSERT_TRUE(SessionFromJson(SessionToJson(session), "C:\\sessions", &back, &error)) << error;
    EXPECT_EQ(back.outputWidth, 956);
    EXPECT_EQ(back.outputHeight, 532);
    ASSERT_EQ(back.blocks.size(), 2u);
    EXPECT_EQ(back.blocks[0].path, "C:\\blocks\\glow.qvbdll");
    EXPECT_FALSE(back.blocks[0].isolated);
    EXPECT_TRUE(back.blocks[1].isolated);  // runs in a process of its own again
    EXPECT_EQ(SessionToJson(session).find("\"isolated\": false"), std::string::npos);
    ASSERT_EQ(back.blocks[0].instances.size(), 2u);
    EXPECT_EQ(back.blocks[0].instances[0].saved.layerGuid, "{A}");
    ASSERT_EQ(back.blocks[0].instances[0].saved.values.size(), 2u);
    EXPECT_EQ(back.blocks[0].instances[0].saved.values[0].id, "speed");
    EXPECT_EQ(back.blocks[0].instances[0].saved.values[0].text, "0.649999976");
    EXPECT_TRUE(back.blocks[0].instances[1].saved.layerGuid.empty());
    // The tile layout is written only when the tiles keep clear of the windows.
    EXPECT_EQ(SessionToJson(session).find("\"view\""), std::string::npos);
    EXPECT_FALSE(back.hasView);
    session.tilesInFreeArea = true;
    ASSERT_TRUE(SessionFromJson(SessionToJson(session), "C:\\sessions", &back, &error)) << error;
    EXPECT_TRUE(back.hasView);
    EXPECT_TRUE(back.tilesInFreeArea);
    // The output windows, written only when there are some.
    EXPECT_EQ(SessionToJson(session).find("\"outputs\""), std::string::npos);
    EXPECT_FALSE(back.hasOutputs);
    session.outputs.resize(2);
    session.outputs[0].monitor = 2;
    session.outputs[1].show = OutputTarget::Kind::TestCard;
    ASSERT_TRUE(SessionFromJson(SessionToJson(session), "C:\\sessions", &back, &error)) << error;
    EXPECT_TRUE(back.hasOutputs);
    EXPECT_TRUE(back.outputs == session.outputs);

    // A relative path is the session folder's.
    ASSERT_TRUE(SessionFromJson(R"({"tavrinSession": 1, "outputWidth": 4, "outputHeight": 4,
        "blocks": [{"path": "glow.qvbdll", "instances": [{}]}]})", "C:\\sessions", &back, &error)) << error;
    EXPECT_EQ(back.blocks[0].path, "C:\\sessions\\glow.qvbdll");
}

TEST(SessionFile, WhatIsWrongIsNamedByLineAndColumn) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\n  \"tavrinSession\": 1,\n  oops\n}", "line 3, column 3"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 4,", "line 1, column 39"},
        {"", "line 1, column 1"},
        {"[1, 2]", "first line"},
        {"{\"tavrinSession\": \"1\", \"outputWidth\": 4, \"outputHeight\": 4, \"blocks\": []}", "first line"},
        {"{\"tavrinSession\": 2, \"outputWidth\": 4, \"outputHeight\": 4, \"blocks\": []}", "first line"},
        {"{\"tavrinSession\": 1, \"outputWidth\": \"wide\", \"outputHeight\": 4, \"blocks\": []}", "output size"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, \"blocks\": [{\"path\": 3}]}", "block"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, \"blocks\": [{\"path\": \"a\", "
         "\"instances\": [{\"values\": {\"x\": 1}}]}]}",
         "value"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, \"blocks\": [{\"path\": \"a\", "
         "\"isolated\": 1, \"instances\": []}]}",
         "isolated"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, \"blocks\": [], "
         "\"view\": {\"tilesInFreeArea\": 1}}",
         "tilesInFreeArea"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, \"blocks\": [], "
         "\"outputs\": [{\"show\": 0, \"monitor\": 0}]}",
         "outputs do not fit: output 1's monitor"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 100000, \"outputHeight\": 100000, \"blocks\": []}",
         "the output size, 100000 x 100000, is not from 4 to 16384"},
        {"{\"tavrinSession\": 1, \"outputWidth\": -5, \"outputHeight\": 0, \"blocks\": []}", "-5 x 0"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 4294967297, \"outputHeight\": 64, \"blocks\": []}", "4294967297 x 64"},
        {"{\"tavrinSession\": 1, \"outputWidth\": 3, \"outputHeight\": 64, \"blocks\": []}", "3 x 64"},
        // Found by the session fuzz target: nlohmann throws another exception for it than for bad syntax.
        {"{\"tavrinSession\": 1, \"outputWidth\": 16666e66666, \"outputHeight\": 4, \"blocks\": []}", "too large"},
    };
    for (const auto& c : cases) {
        Session session;
        std::string error;
        EXPECT_FALSE(SessionFromJson(c.text, "C:\\", &session, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  says: " << error;
    }
}

TEST(SessionFile, ASaveReplacesTheOldFileWholeOrNotAtAll) {
    const std::string path = TempPath("tavrin-write-test.tavrin");
    std::string error;
    ASSERT_TRUE(WriteFileWhole(path, "old", &error)) << error;
    ASSERT_TRUE(WriteFileWhole(path, "new", &error)) << error;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, &text, 1 << 20));
    EXPECT_EQ(text, "new");
    // The new contents go through a neighbouring file with this suffix, which must be gone once
    // the save has succeeded.
    EXPECT_EQ(GetFileAttributesA((path + ".saving").c_str()), INVALID_FILE_ATTRIBUTES);
    // When the new file cannot be written, the old one stays as it was.
    CreateDirectoryA((path + ".saving").c_str(), nullptr);
    // The directory made above occupies the temporary name, so no file can be opened there and the
    // write has to fail while the old file is still untouched.
    EXPECT_FALSE(WriteFileWhole(path, "half", &error));
    // If the directory stayed, it would also block the first write of the next run.
    RemoveDirectoryA((path + ".saving").c_str());
    ASSERT_TRUE(ReadWholeFile(path, &text, 1 << 20));
    EXPECT_EQ(text, "new");
    // The extension counts in either case.
    EXPECT_TRUE(IsSessionPath("C:\\a\\b.TAVRIN"));
    EXPECT_FALSE(IsSessionPath("C:\\a\\b.qvbdll"));
}

TEST(Sessions, SaveCloseOpenGivesTheBlockTheSameValuesInTheSameOrder) {
    RecorderHost r;
    r.recorder.AddProperty(Spec("speed", "float", "0.5"));
    r.recorder.AddProperty(Spec("tint", "colour", "1, 1, 1, 1"));
    r.recorder.AddProperty(Spec("count", "int", "3"));
    RecorderPropertySpec mode = Spec("mode", "enum", "0");
    mode.enums = "Low, Medium, High";
    r.recorder.AddProperty(mode);
    r.recorder.AddProperty(Spec("title", "string", "Hi"));
    ASSERT_NE(r.Load(), nullptr);
    // Loads the recorder a second time, so the session has two instances whose values must be kept
    // apart.
    ASSERT_NE(r.bare.Load(TestBlockPath("recorder")), nullptr);
    HostApp& host = r.bare.host;
    BlockInstance& first = *host.instances[0];
    static_cast<VornalExposedPropertyFloat*>(FindProperty(first, "speed"))->Values()[0] = 0.65f;
    float* tint = static_cast<VornalExposedPropertyFloat*>(FindProperty(first, "tint"))->Values();
    // Neither 0.1f nor 0.123456789f is a short decimal exactly, so a save that rounded them to a
    // few digits would show up in the calls compared at the end.
    tint[0] = 0.1f;
    tint[2] = 0.123456789f;
    static_cast<VornalExposedPropertyInt*>(FindProperty(first, "mode"))->value = 2;
    // Only the second instance gets this title and the first keeps Hi, so values restored to the
    // wrong instance would be noticed.
    std::strcpy(static_cast<VornalExposedPropertyString*>(FindProperty(*host.instances[1], "title"))->editBuffer,
                "Hello, world");
    host.outputWidth = 300;
    host.outputHeight = 200;
    // Sends each property of each instance once, in the host's order, so the recorder's log
    // captures the order as well as the values.
    auto pumpAll = [&] {
        for (BlockInstance* instance : host.instances)
            for (VornalExposedProperty* p : instance->properties) SendPropertyValue(*instance, *p, host.generatedValues);
    };
    // Drops the calls made while loading, so that the log holds the pump's calls alone.
    r.recorder.ClearLog();
    pumpAll();
    const Log before = ValueCalls(r.recorder.TakeLog());
    ASSERT_EQ(before.size(), 10u);  // five values of each instance

    const std::string path = TempPath("tavrin-session-test.tavrin");
    std::string error;
    ASSERT_TRUE(host.SaveSession(path, &error)) << error;
    // Moves the width away from the saved 300, so the check after opening can pass only if the
    // file's value was applied.
    host.outputWidth = 10;
    std::string message;
    ASSERT_TRUE(host.OpenSession(path, true, &message)) << message;
    EXPECT_TRUE(message.empty()) << message;
    // Two instances were open but one release is expected: it belongs to the module they share,
    // not to each instance.
    EXPECT_EQ(Calls(r.recorder.Log(), "MorvaneRelease").size(), 1u);  // closed as at exit
    ASSERT_EQ(host.instances.size(), 2u);
    EXPECT_EQ(host.outputWidth, 300);
    EXPECT_EQ(host.outputHeight, 200);
    r.recorder.ClearLog();
    // The lambda walks host.instances anew, so this call reaches the reopened instances. The
    // pointers taken before the save belong to the closed ones and must not be used from here on.
    pumpAll();
    EXPECT_EQ(ValueCalls(r.recorder.TakeLog()), before);
}

TEST(Sessions, AMissingBlockIsSkippedAndNamedAMalformedFileChangesNothing) {
    RecorderHost r;
    const std::string bin = FolderOf(TestBlockPath("recorder"));
    const std::string path = TempPath("tavrin-missing-test.tavrin");
    std::string error;
    // Relative to the session's own folder, so the recorder is named by its full path.
    ASSERT_TRUE(WriteFileWhole(path, R"({"tavrinSession": 1, "outputWidth": 320, "outputHeight": 240, "blocks": [
        {"path": "Z:\\no\\such\\block.qvbdll", "instances": [{}]},
        {"path": ")" + JsonEscaped(TestBlockPath("recorder")) + R"(", "instances": [{}, {}]}]})", &error));
    std::string message;
    // A missing block does not make the open fail. The result is still true, and the message
    // carries the complaint about it.
    ASSERT_TRUE(r.bare.host.OpenSession(path, true, &message));
    EXPECT_NE(message.find("Z:\\no\\such\\block.qvbdll: The file does not exist."), std::string::npos) << message;
    // Both come from the recorder's entry, which lists two empty instances; the missing block adds
    // none.
    EXPECT_EQ(r.bare.host.instances.size(), 2u);

    ASSERT_TRUE(WriteFileWhole(path, "{\"tavrinSession\": 1,\n\"blocks\": [", &error));
    EXPECT_FALSE(r.bare.host.OpenSession(path, true, &message));
    // The second line is 11 characters long, so the text ends at column 12.
    EXPECT_NE(message.find("line 2, column 12"), std::string::npos) << message;
    // The instances of the earlier session are still there, which shows that a file is parsed
    // before anything open is closed.
    EXPECT_EQ(r.bare.host.instances.size(), 2u);
    EXPECT_EQ(r.bare.host.modules.size(), 1u);

    // A session beside its blocks names them by their file name alone.
    const std::string beside = bin + "\\tavrin-relative-test.tavrin";
    ASSERT_TRUE(WriteFileWhole(beside, R"({"tavrinSession": 1, "outputWidth": 320, "outputHeight": 240,
        "blocks": [{"path": "recorder.qvbdll", "instances": [{}]}]})", &error));
    ASSERT_TRUE(r.bare.host.OpenSession(beside, true, &message)) << message;
    EXPECT_TRUE(message.empty()) << message;
    // One instance, not three: opening replaces the two that were loaded before.
    ASSERT_EQ(r.bare.host.instances.size(), 1u);
    // This file lies among the test blocks and not in the temp folder, so it is removed again.
    DeleteFileA(beside.c_str());
}

// Thousands of missing blocks: the message names the first few and counts the
// rest, so its box fits a screen; the blocks that are there still open.
TEST(Sessions, ThousandsOfMissingBlocksAreNamedAFewAndCounted) {
    RecorderHost r;
    const std::string path = TempPath("tavrin-many-missing-test.tavrin");
    std::string blocks;
    for (int i = 0; i < 3000; ++i) blocks += "{\"path\": \"Z:\\\\no\\\\such\\\\b" + std::to_string(i) + ".qvbdll\", \"instances\": [{}]},";
    std::string error;
    ASSERT_TRUE(WriteFileWhole(path, "{\"tavrinSession\": 1, \"outputWidth\": 320, \"outputHeight\": 240, \"blocks\": [" + blocks + "{\"path\": \"" +
                                         JsonEscaped(TestBlockPath("recorder")) + "\", \"instances\": [{}]}]}",
                               &error));
    std::string message;
    ASSERT_TRUE(r.bare.host.OpenSession(path, true, &message)) << message.substr(0, 400);
    EXPECT_EQ(r.bare.host.instances.size(), 1u);
    EXPECT_NE(message.find("Z:\\no\\such\\b11.qvbdll: The file does not exist."), std::string::npos) << message.substr(0, 400);
    EXPECT_EQ(message.find("b12.qvbdll"), std::string::npos);
    EXPECT_NE(message.find("\n\u2026 and 2988 more"), std::string::npos) << message.substr(message.size() - 200);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 2 + 12);
    DeleteFileA(path.c_str());

    EXPECT_EQ(FirstLinesAndCount("\na\nb", 2), "\na\nb");
    EXPECT_EQ(FirstLinesAndCount("\na\nb\nc", 2), "\na\nb\n\u2026 and 1 more");
}

TEST(Sessions, ASessionInAFolderNamedInAnotherScriptOpensAndSavesItsBlocks) {
    // Neither the folder nor the file name fits the ANSI code page.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::string folder = WideToUtf8(temp) + u8"Сессия 測試";
    CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr);
    CopyFileW(Utf8ToWide(TestBlockPath("recorder")).c_str(), Utf8ToWide(folder + "\\recorder.qvbdll").c_str(), FALSE);
    const std::string path = folder + u8"\\сеанс.tavrin";
    std::string error, message;
    ASSERT_TRUE(WriteFileWhole(path, R"({"tavrinSession": 1, "outputWidth": 320, "outputHeight": 240,
        "blocks": [{"path": "recorder.qvbdll", "instances": [{}]}]})", &error)) << error;
    BareHost bare;
    ASSERT_TRUE(bare.host.OpenSession(path, true, &message)) << message;
    EXPECT_TRUE(message.empty()) << message;
    ASSERT_EQ(bare.host.modules.size(), 1u);
    EXPECT_EQ(bare.host.modules[0]->path, folder + "\\recorder.qvbdll");

    ASSERT_TRUE(bare.host.SaveSession(path, &error)) << error;
    std::string text;
    ASSERT_TRUE(ReadWholeFile(path, &text, 1 << 20));
    // Beside the session: named by its file name, whatever script the folder's name is in.
    EXPECT_NE(text.find("\"path\": \"recorder.qvbdll\""), std::string::npos) << text;
}

// What a run that did not end normally left is offered when its lock is gone,
// can be deleted, or is still held for a moment by a process that has ended
// (Wine closes a killed process's handles when its server gets to it); a run
// whose process still runs is left alone.
TEST(Autosave, ARunIsOfferedOnceItsProcessIsGoneEvenWhileItsLockIsStillHeld) {
    const std::string folder = TestTempFile("tavrin-autosave", "left-behind");
    CreateDirectoryA(folder.c_str(), nullptr);
    SetEnvironmentVariableA("TAVRIN_AUTOSAVE_DIR", folder.c_str());
    auto leave = [&](const std::string& stem) {
        std::ofstream(stem + ".tavrin") << "{}";
        // Held open without sharing, as a running Tavrin holds its own.
        return CreateFileA((stem + ".lock").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    };
    // A process id no process has (ids are multiples of 4).
    HANDLE gone = leave(folder + "\\run-4294967293-1");
    std::string session;
    EXPECT_TRUE(Autosave::FindLeftBehind(&session));
    EXPECT_NE(session.find("run-4294967293-1.tavrin"), std::string::npos) << session;
    CloseHandle(gone);
    Autosave::ForgetLeftBehind();
    EXPECT_FALSE(Autosave::FindLeftBehind(&session));
    // This very process: a running Tavrin's own.
    HANDLE running = leave(folder + "\\run-" + std::to_string(GetCurrentProcessId()) + "-1");
    EXPECT_FALSE(Autosave::FindLeftBehind(&session));
    CloseHandle(running);
    EXPECT_TRUE(Autosave::FindLeftBehind(&session));
    Autosave::ForgetLeftBehind();
    SetEnvironmentVariableA("TAVRIN_AUTOSAVE_DIR", nullptr);
}

TEST(SessionPaths, AreJoinedAndToldRelativeAsWindowsNamesThem) {
    EXPECT_EQ(JoinPath("C:\\show\\autosave", "..\\probe.qvbdll"), "C:\\show\\probe.qvbdll");
    EXPECT_EQ(JoinPath("C:\\show", ".\\clips\\reel.mov"), "C:\\show\\clips\\reel.mov");
    EXPECT_EQ(JoinPath("C:\\show", "D:\\other\\a.wav"), "D:\\other\\a.wav");
    EXPECT_EQ(JoinPath("\\\\farm\\shows\\tonight", "song.wav"), "\\\\farm\\shows\\tonight\\song.wav");
    EXPECT_EQ(JoinPath(".", "a.qvbdll"), ".\\a.qvbdll");
    const struct {
        const char* path;
        const char* folder;
        bool inside;
        const char* relative;
    } cases[] = {
        {"C:\\show\\song.wav", "C:\\show", true, "song.wav"},
        {"c:\\SHOW\\clips\\reel.mov", "C:\\show", true, "clips\\reel.mov"},
        {"C:\\show\\probe.qvbdll", "C:\\show\\autosave", false, "..\\probe.qvbdll"},
        {"C:\\showing\\a.wav", "C:\\show", false, "..\\showing\\a.wav"},
        {"C:\\show", "C:\\show", false, "..\\show"},
        {"D:\\show\\a.wav", "C:\\show", false, ""},
        {"\\\\farm\\shows\\a.wav", "\\\\farm\\shows", true, "a.wav"},
        {"\\\\farm\\other\\a.wav", "\\\\farm\\shows", false, ""},
        {"relative\\a.wav", "C:\\show", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
        EXPECT_EQ(RelativePath(c.path, c.folder), c.relative) << c.path << " from " << c.folder;
    }
}

// A show folder moves whole: its session names what is inside it relative to
// itself, the rest absolutely, and a background save kept in the show's own
// autosave folder names them from there.
TEST(SessionPaths, WhatIsInTheShowFolderMovesWithIt) {
    const std::string show = TestTempFile("tavrin-show", "show"), moved = show + "-moved";
    CreateDirectoryA(show.c_str(), nullptr);
    CreateDirectoryA((show + "\\autosave").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(TestBlockPath("recorder").c_str(), (show + "\\probe.qvbdll").c_str(), FALSE));
    std::string error, text;
    {
        RecorderHost r;
        HostApp& host = r.bare.host;
        ASSERT_NE(r.bare.Load(show + "\\probe.qvbdll"), nullptr);
        ASSERT_NE(r.bare.Load(TestBlockPath("recorder")), nullptr);  // outside the show: kept absolute
        ASSERT_TRUE(host.SaveSession(show + "\\show.tavrin", &error)) << error;
        ASSERT_TRUE(ReadWholeFile(show + "\\show.tavrin", &text, 1 << 20));
        EXPECT_NE(text.find("\"path\": \"probe.qvbdll\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"path\": \"" + JsonEscaped(TestBlockPath("recorder")) + "\""), std::string::npos) << text;

        // The background save beside it, in show\autosave.
        SetEnvironmentVariableA("TAVRIN_AUTOSAVE_DIR", (show + "\\autosave").c_str());
        Autosave autosave;
        ASSERT_TRUE(autosave.Start());
        autosave.Tick(host, 10000);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((show + "\\autosave\\*.tavrin").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        FindClose(search);
        ASSERT_TRUE(ReadWholeFile(show + "\\autosave\\" + found.cFileName, &text, 1 << 20));
        EXPECT_NE(text.find("\"path\": \"..\\\\probe.qvbdll\""), std::string::npos) << text;
        autosave.EndCleanly();
        SetEnvironmentVariableA("TAVRIN_AUTOSAVE_DIR", nullptr);
    }
    // Another machine: the folder's files copied to another place (a loaded block is never let go, so no move).
    CreateDirectoryA(moved.c_str(), nullptr);
    for (const char* file : {"\\show.tavrin", "\\probe.qvbdll"})
        ASSERT_TRUE(CopyFileA((show + file).c_str(), (moved + file).c_str(), FALSE)) << file;
    RecorderHost r;
    std::string message;
    ASSERT_TRUE(r.bare.host.OpenSession(moved + "\\show.tavrin", true, &message)) << message;
    EXPECT_TRUE(message.empty()) << message;
    ASSERT_EQ(r.bare.host.modules.size(), 2u);
    EXPECT_EQ(r.bare.host.modules[0]->path, moved + "\\probe.qvbdll");

    // With no session opened or saved, a save elsewhere names everything absolutely.
    Session session;
    session.blocks.push_back({moved + "\\probe.qvbdll", false, {}});
    TellPathsRelative(&session, moved + "\\autosave", "");
    EXPECT_EQ(session.blocks[0].path, moved + "\\probe.qvbdll");
}

// A show's connections come back with it: the OSC port, the remote control's
// address and port and whether it asks for a token (a new one: the file never
// holds it), and the View menu's windows that were open.
TEST(Sessions, TheShowsConnectionsAndWindowsComeBackButNeverItsToken) {
    const std::string path = TestTempFile("tavrin-connections", "show.tavrin");
    std::string error, text, message;
    int remotePort = 0;
    {
        TestHost test(640, 480);
        HostApp& host = test.host();
        ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
        // A port nobody else on the machine holds (another suite may run beside this one).
        int oscPort = 47211;
        while (oscPort < 47311 && !host.inputs.osc.Start(oscPort)) ++oscPort;
        ASSERT_TRUE(host.inputs.osc.Listening()) << host.inputs.osc.error;
        ASSERT_TRUE(host.StartRemote("127.0.0.1", 0, "a-secret-token-17")) << host.remote.error;
        remotePort = host.remote.Port();
        host.ui->showCues = host.ui->showTransport = true;
        ASSERT_TRUE(host.SaveSession(path, &error)) << error;
        ASSERT_TRUE(ReadWholeFile(path, &text, 1 << 20));
        EXPECT_EQ(text.find("a-secret-token-17"), std::string::npos) << text;
        host.inputs.osc.Stop();
        host.remote.Stop();
        host.ui->showCues = false;
        host.ui->showOsc = true;
        ASSERT_TRUE(host.OpenSession(path, true, &message)) << message;
        EXPECT_TRUE(message.empty()) << message;
        EXPECT_TRUE(host.inputs.osc.Listening());
        EXPECT_EQ(host.inputs.osc.Port(), oscPort);
        ASSERT_TRUE(host.remote.Running());
        EXPECT_EQ(host.remote.Port(), remotePort);
        EXPECT_EQ(host.remote.Address(), "127.0.0.1");
        EXPECT_EQ(host.remote.Token().size(), 32u) << "a token was asked for: a new one is made";
        EXPECT_NE(host.remote.Token(), "a-secret-token-17");
        EXPECT_TRUE(host.ui->showRemote) << "the new token is shown";
        EXPECT_TRUE(host.ui->showCues && host.ui->showTransport);
        EXPECT_FALSE(host.ui->showOsc);
    }
    Session session;
    ASSERT_TRUE(SessionFromJson(text, "C:\\", &session, &error)) << error;
    EXPECT_TRUE(session.connections.remoteToken);
    EXPECT_TRUE(session.connections.hasOsc);
    for (const char* bad : {R"("osc": {"port": 0})", R"("osc": 9000)", R"("remote": {"address": "", "port": 80})",
                            R"("remote": {"address": "::1", "port": 70000})", R"("remote": {"address": "::1", "port": 80, "token": "x"})",
                            R"("windows": "Cues")", R"("windows": [1])"}) {
        const std::string json = std::string(R"({"tavrinSession": 1, "outputWidth": 4, "outputHeight": 4, "blocks": [], )") + bad + "}";
        EXPECT_FALSE(SessionFromJson(json, "C:\\", &session, &error)) << bad;
    }
}
