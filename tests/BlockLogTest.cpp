// What blocks send through their log callback: recorded with the block's
// name from any thread, read with care, kept in a bounded ring, appended to
// a file, and filtered by the Block Log window.
#include <mutex>

#include <gtest/gtest.h>

#include "block/BlockLog.h"
#include "platform/Utf8Files.h"
#include "platform/TextConversion.h"
#include "tests/support/BlockTestHelpers.h"
#include "ui/BlockLogWindow.h"

namespace {
// The lines logged since `from`, copied out under the lock.
std::vector<BlockLogLine> LinesSince(std::uint64_t from) {
    BlockLog& log = TheBlockLog();
    std::lock_guard<std::mutex> lock(log.Mutex());
    std::vector<BlockLogLine> lines;
    // The ring may have dropped lines since `from` was taken, so the walk starts at the later
    // serial: with from 5 and FirstSerial 50 it starts at 50. EndSerial is one past the newest
    // line.
    for (std::uint64_t s = from > log.FirstSerial() ? from : log.FirstSerial(); s < log.EndSerial(); ++s)
        lines.push_back(log.At(s));
    return lines;
}

// Gives the serial the next line will get, as a start for LinesSince. It locks the mutex itself,
// and std::mutex isn't recursive, so it must not be called while the log is locked.
std::uint64_t Now() {
    std::lock_guard<std::mutex> lock(TheBlockLog().Mutex());
    return TheBlockLog().EndSerial();
}

std::string TempPath(const char* name) {
    // GetTempPathW ends its result with a backslash, so the name can be appended directly.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return WideToUtf8(temp) + name;
}
}  // namespace

// Seven lines are expected: two said during opening and one for each of the five kinds. They are
// checked by position, so SendLog must not return before its line is recorded, even when another
// thread says it.
TEST(BlockLog, RecordsWhatABlockSaysWithItsNameFromAnyThreadAndWithCare) {
    const std::string file = TempPath(u8"tavrin-блок-log.txt");
    // The log appends, so a file left by an earlier run could satisfy the searches at the end.
    DeleteFileW(Utf8ToWide(file).c_str());
    ASSERT_TRUE(TheBlockLog().AppendTo(file));
    // Taken before Load, or the two lines from opening would be missed.
    const std::uint64_t start = Now();
    RecorderHost r;
    ASSERT_NE(r.Load(), nullptr);
    for (const char* kind : {"frame", "thread", "no_nul", "huge", "invalid"}) r.recorder.SendLog(kind);

    const std::vector<BlockLogLine> lines = LinesSince(start);
    ASSERT_EQ(lines.size(), 7u);
    for (const BlockLogLine& line : lines) EXPECT_EQ(line.block, "recorder.qvbdll");
    // Said while the block was being opened.
    EXPECT_EQ(lines[0].text, "log callback registered");
    EXPECT_EQ(lines[1].text, "opening " + TestBlockPath("recorder"));
    EXPECT_EQ(lines[2].text, "from the frame thread");
    EXPECT_EQ(lines[2].level, 1);
    EXPECT_EQ(lines[2].category, 2);
    EXPECT_EQ(lines[2].source, "recorder.cpp");
    EXPECT_EQ(lines[2].line, 42);
    EXPECT_EQ(lines[3].text, "from the block's own thread");
    EXPECT_EQ(lines[3].source, "worker.cpp");
    // No NUL before readable memory ends: the 100 bytes there, and no more.
    EXPECT_EQ(lines[4].text, std::string(100, 'x') + " [no end to the text in readable memory]");
    EXPECT_EQ(lines[4].source.substr(0, 100), std::string(100, 'x'));
    EXPECT_EQ(lines[5].text, std::string(BlockLog::kMaxTextBytes, 'y') + " [cut at 4096 bytes]");
    // Bytes that aren't valid UTF-8 are replaced by U+FFFD, which is EF BF BD in UTF-8, here
    // twice.
    EXPECT_EQ(lines[6].text, "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");

    // Every line went to the file as it came, already flushed.
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, &text, 1 << 20));
    for (const BlockLogLine& line : lines)
        EXPECT_NE(text.find(FormatLogLine(line) + "\n"), std::string::npos) << FormatLogLine(line);
    // The loop takes its expected text from FormatLogLine itself, so this literal is what pins the
    // layout, with level 1 and category 2 in the brackets. What leads the line is left open.
    EXPECT_NE(text.find("  recorder.qvbdll  [1 2]  recorder.cpp:42  from the frame thread\n"), std::string::npos);
}

TEST(BlockLog, TheRingKeepsTheLastTenThousandLines) {
    RecorderHost r;
    ASSERT_NE(r.Load(), nullptr);
    const std::uint64_t start = Now();
    r.recorder.SendLog("many");
    BlockLog& log = TheBlockLog();
    std::lock_guard<std::mutex> lock(log.Mutex());
    EXPECT_EQ(log.EndSerial() - start, 10050u);
    EXPECT_EQ(log.EndSerial() - log.FirstSerial(), BlockLog::kCapacity);
    EXPECT_EQ(log.At(log.FirstSerial()).text, "line 50");
    EXPECT_EQ(log.At(log.EndSerial() - 1).text, "line 10049");
}

TEST(BlockLog, EachLibraryLoadHasACallbackOfItsOwn) {
    // The same block under another file name is another library.
    const std::string other = TempPath("tavrin-other-recorder.qvbdll");
    CopyFileW(Utf8ToWide(TestBlockPath("recorder")).c_str(), Utf8ToWide(other).c_str(), FALSE);
    BareHost bare;
    ASSERT_TRUE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_TRUE(bare.host.LoadBlock(other.c_str()));
    const std::uint64_t start = Now();
    // The block loaded second speaks first, so a name taken from the load order or from the latest
    // library loaded would be wrong.
    Recorder(bare.host.modules[1]->library).SendLog("frame");
    Recorder(bare.host.modules[0]->library).SendLog("frame");
    const std::vector<BlockLogLine> lines = LinesSince(start);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].block, "tavrin-other-recorder.qvbdll");
    EXPECT_EQ(lines[1].block, "recorder.qvbdll");
}

TEST(BlockLogWindow, FiltersByBlockAndTextAndSavesWhatItShows) {
    const std::string other = TempPath("tavrin-other-recorder.qvbdll");
    CopyFileW(Utf8ToWide(TestBlockPath("recorder")).c_str(), Utf8ToWide(other).c_str(), FALSE);
    BareHost bare;
    ASSERT_TRUE(bare.host.LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_TRUE(bare.host.LoadBlock(other.c_str()));
    // The log is shared by the whole process, so lines from other tests and from opening these two
    // blocks must go before lines are counted.
    TheBlockLog().Clear();
    Recorder recorder(bare.host.modules[0]->library);
    recorder.SendLog("frame");
    recorder.SendLog("thread");
    Recorder(bare.host.modules[1]->library).SendLog("invalid");
    BlockLogWindow window;
    const std::string saved = TempPath("tavrin-saved-log.txt");
    ASSERT_TRUE(window.Save(TheBlockLog(), saved));
    EXPECT_EQ(window.Shown().size(), 3u);

    // Writing InputBuf alone changes nothing: Build splits it into the terms the filter matches.
    std::snprintf(window.textFilter.InputBuf, sizeof window.textFilter.InputBuf, "thread");
    window.textFilter.Build();
    ASSERT_TRUE(window.Save(TheBlockLog(), saved));
    EXPECT_EQ(window.Shown().size(), 2u);  // "frame thread" and "own thread"
    std::string text;
    ASSERT_TRUE(ReadWholeFile(saved, &text, 1 << 20));
    EXPECT_NE(text.find("from the frame thread\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("from the block's own thread\r\n"), std::string::npos) << text;
    // The first Save wrote the line with "bytes" to this same file, so its absence also shows that
    // Save replaces the file and does not append.
    EXPECT_EQ(text.find("bytes"), std::string::npos) << text;

    // The blocks are offered in the order they first spoke.
    window.textFilter.Clear();
    // Blocks count from 1 here, so 2 is the second to speak, which sent a single line.
    window.blockChoice = 2;
    ASSERT_TRUE(window.Save(TheBlockLog(), saved));
    ASSERT_EQ(window.Shown().size(), 1u);
    EXPECT_EQ(TheBlockLog().At(window.Shown()[0]).block, "tavrin-other-recorder.qvbdll");
    window.blockChoice = 7;  // no such block: every line
    ASSERT_TRUE(window.Save(TheBlockLog(), saved));
    EXPECT_EQ(window.Shown().size(), 3u);
}
