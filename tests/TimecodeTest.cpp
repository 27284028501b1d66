// Timecode: labels and drop-frame arithmetic, ArtTimeCode packets as a desk
// or OLA sends them (and as nobody should), and the chase's rules, each run
// on a simulated sender with the clock's "now" given, so no rule depends on
// how fast this machine is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/HostApp.h"
#include "app/Session.h"
#include "dmx/DmxReceiver.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/DmxTestPackets.h"
#include "tests/support/TimecodeLabels.h"
#include "timecode/ArtNetTimecodeSource.h"
#include "timecode/ArtTimecode.h"
#include "timecode/TimecodeChase.h"
#include "timecode/TimecodeCommands.h"

namespace {
// Writes the label as a film packet, then overwrites byte 18, the type. This lets a test send
// types that no TimecodeRate stands for, such as 4 or 255, and labels that do not fit their type,
// such as frame 25 at type 1.
std::vector<std::uint8_t> Packet(const TimecodeLabel& label, int type) {
    std::vector<std::uint8_t> p(kArtTimecodeSize);
    WriteArtTimecode(label, TimecodeRate::Film24, p.data());
    p[18] = static_cast<std::uint8_t>(type);
    return p;
}

// A sender of consecutive frames at its rate (times `speed`: a sender whose
// clock runs a hair fast), and a display that asks for a frame every
// `displayStep` seconds: the way the host drives the chase.
struct Show {
    // The sender posts here and the chase reads only the latest, so frames that arrive between two
    // display frames are seen as one newest reading.
    TimecodeMailbox mailbox;
    TimecodeChase chase;
    // Set this before StartAt, which counts the label at this rate. At the default 25 fps a frame
    // lasts 0.04 s.
    TimecodeRate rate = TimecodeRate::Ebu25;
    // The frame the sender has not sent yet. It moves on even while the sender is silent.
    std::int64_t nextCount = 0;
    double nextAt = 100.0;  // when the sender sends that frame
    double speed = 1.0;
    int direction = 1;
    // What the chase is given as the current clock. Run feeds each step's `next` back into it, as
    // a host would between frames.
    double clock = 0.0;
    double now = 100.0;
    std::vector<ClockStep> steps;
    std::vector<ChaseState> states;

    // Changes what is sent next but not when: nextAt keeps its rhythm. Called in the middle of a
    // run, it is therefore a jump in the timecode.
    void StartAt(const TimecodeLabel& label) { nextCount = FrameCount(label, rate); }
    // Runs the display for `seconds`; the sender sends while `sending`.
    void Run(double seconds, bool sending = true, double displayStep = 1.0 / 60.0) {
        // `now` reaches `end` by the same addition when `seconds` equals the display step, so
        // Run(1.0 / 60.0) is exactly one display frame. Other lengths may run over by up to one
        // step.
        const double end = now + seconds;
        while (now < end) {
            now += displayStep;
            // A loop and not an `if`: at 24 display frames a second, 25 fps timecode sometimes has
            // two frames due in one step.
            while (nextAt <= now) {
                if (sending) {
                    TimecodeReading r;
                    r.label = LabelOfCount(nextCount, rate);
                    r.rate = rate;
                    // The moment of sending, not the display's `now`, so the chase can add the
                    // time that has passed since the frame arrived.
                    r.at = nextAt;
                    mailbox.Post(r);
                }
                // Outside the `if`, so a silent sender still runs on, and after a pause its
                // timecode returns at a later place.
                nextCount += direction;
                // At speed 1.001 a 25 fps frame is due every 0.04 / 1.001 s, about 0.03996 s.
                nextAt += FrameSeconds(rate) / speed;
            }
            // Comes after the posts, so this display frame sees the timecode due up to `now`.
            const ClockStep step = chase.Frame(clock, now, mailbox.Latest());
            steps.push_back(step);
            // Pushed together with the step, so states[i] is the state that steps[i] left behind.
            states.push_back(chase.State());
            clock = step.next;
        }
    }
    // What the sender's clock says now, minus the offset.
    double Truth() const {
        // Works back from the frame not yet sent: if it stands for 10.04 s and is due in 0.01 s,
        // the sender's clock now says 10.03 s. Backwards, the wait is added instead.
        // ReceivedSeconds has already taken off the offset.
        TimecodeReading r;
        r.rate = rate;
        r.label = LabelOfCount(nextCount, rate);
        return chase.ReceivedSeconds(r) - direction * (nextAt - now) * speed;
    }
};
}  // namespace

TEST(Timecode, LabelsAndFrameCountsAgreeAtEveryRate) {
    for (TimecodeRate rate : {TimecodeRate::Film24, TimecodeRate::Ebu25, TimecodeRate::DropFrame, TimecodeRate::Smpte30}) {
        // Every frame of the first 21 minutes and across midnight: counted, labelled, counted again.
        for (std::int64_t count : {std::int64_t(0), FramesPerDay(rate) - 40000}) {
            // 40000 frames are over 22 minutes even at 30 fps, so the first run passes minutes 10
            // and 20, where drop-frame skips nothing, as well as the minutes where it does. The
            // second run ends on the day's last frame.
            for (std::int64_t k = count; k < count + 40000; ++k) {
                const TimecodeLabel label = LabelOfCount(k, rate);
                // Null means the label is valid, so this also shows that LabelOfCount does not
                // hand out a skipped drop-frame number.
                ASSERT_EQ(LabelProblem(label, rate), nullptr) << TimecodeRateName(rate) << " " << k;
                ASSERT_EQ(FrameCount(label, rate), k) << TimecodeRateName(rate);
            }
        }
        // The last frame of a day is FramesPerDay - 1; one more starts again at zero.
        EXPECT_EQ(LabelOfCount(FramesPerDay(rate), rate), TcLabel(0, 0, 0, 0)) << "a day wraps";
    }
    // Drop-frame counts as SMPTE counts it: two numbers a minute skipped, but not in every tenth minute.
    const TimecodeRate df = TimecodeRate::DropFrame;
    // The first minute holds counts 0 to 1799. The label reads as 60 * 30 + 2 = 1802, less the two
    // numbers skipped: 1800.
    EXPECT_EQ(FrameCount(TcLabel(0, 1, 0, 2), df), 1800);
    // Ten minutes of 1800 numbers, less two in each of nine minutes: 18000 - 18 = 17982.
    EXPECT_EQ(FrameCount(TcLabel(0, 10, 0, 0), df), 17982);
    // Six such blocks of ten minutes: 6 * 17982 = 107892.
    EXPECT_EQ(FrameCount(TcLabel(1, 0, 0, 0), df), 107892);
    // A drop-frame frame lasts 1001/30000 s, so the label 01:00:00:00 falls at 3599.9964 s,
    // slightly before a real hour.
    EXPECT_DOUBLE_EQ(LabelSeconds(TcLabel(1, 0, 0, 0), df), 107892 * 1001.0 / 30000.0);
    // The two sides of the skip: count 1799 is the last frame of minute 0, and the next one is
    // labelled 02, not 00.
    EXPECT_EQ(LabelOfCount(1799, df), TcLabel(0, 0, 59, 29));
    EXPECT_EQ(LabelOfCount(1800, df), TcLabel(0, 1, 0, 2));
    EXPECT_STREQ(LabelProblem(TcLabel(0, 1, 0, 0), df), "a drop-frame number that is skipped");
    EXPECT_STREQ(LabelProblem(TcLabel(0, 1, 0, 1), df), "a drop-frame number that is skipped");
    EXPECT_EQ(LabelProblem(TcLabel(0, 10, 0, 0), df), nullptr);
    // The same label that drop-frame refuses is an ordinary one at 30 fps.
    EXPECT_EQ(LabelProblem(TcLabel(0, 1, 0, 0), TimecodeRate::Smpte30), nullptr);
    // 3600 + 120 + 10 seconds and 5 frames of 1/25 s: 3730.2.
    EXPECT_DOUBLE_EQ(LabelSeconds(TcLabel(1, 2, 10, 5), TimecodeRate::Ebu25), 3730.2);
}

// The parser is given no rate, so it takes frames up to 29 and leaves the rate's own limit to
// LabelProblem. Fields may have one digit but not three, and the whole text must be used: a
// trailing space is refused.
TEST(Timecode, TextReadsAndWrites) {
    struct Case {
        const char* text;
        bool reads;
        TimecodeLabel label;
    } cases[] = {
        {"01:00:00:00", true, TcLabel(1, 0, 0, 0)}, {"23:59:59:29", true, TcLabel(23, 59, 59, 29)},
        {"00:01:00;02", true, TcLabel(0, 1, 0, 2)}, {"1:2:3:4", true, TcLabel(1, 2, 3, 4)},
        {"24:00:00:00", false, {}},           {"00:60:00:00", false, {}},
        {"00:00:60:00", false, {}},           {"00:00:00:30", false, {}},
        {"00:00:00", false, {}},              {"00:00:00:00:00", false, {}},
        {"00:00:00:00 ", false, {}},          {"", false, {}},
        {"aa:00:00:00", false, {}},           {"000:00:00:00", false, {}},
    };
    for (const Case& c : cases) {
        // Starts from a label that no case expects, so a parse that reports success without
        // writing its result fails the comparison.
        TimecodeLabel label = TcLabel(9, 9, 9, 9);
        EXPECT_EQ(ParseTimecode(c.text, &label), c.reads) << c.text;
        if (c.reads) {
            EXPECT_EQ(label, c.label) << c.text;
        }
    }
    char text[16];
    // Drop-frame is written with a semicolon before the frames, the other rates here with a colon.
    // The text takes 11 characters and its ending null.
    FormatTimecode(TcLabel(1, 2, 3, 4), TimecodeRate::DropFrame, text, sizeof text);
    EXPECT_STREQ(text, "01:02:03;04");
    FormatTimecode(TcLabel(1, 2, 3, 4), TimecodeRate::Ebu25, text, sizeof text);
    EXPECT_STREQ(text, "01:02:03:04");
}

// Each type is tried on its last valid frame and on the first one past it: 23 and 24 for type 0,
// 24 and 25 for type 1, 29 and 30 for type 3. Type 2 adds the skipped numbers, and 00:10:00:00,
// where none are skipped.
TEST(ArtTimecodePackets, EachTypeAndEdgeReadsAndTheRestIsDroppedWithAReason) {
    struct Case {
        TimecodeLabel label;
        int type;
        const char* dropped;  // null: read
    } cases[] = {
        {TcLabel(1, 2, 10, 5), 0, nullptr},        {TcLabel(0, 0, 0, 23), 0, nullptr},
        {TcLabel(0, 0, 0, 24), 0, "frames past the rate's last"},
        {TcLabel(0, 0, 59, 24), 1, nullptr},       {TcLabel(0, 0, 0, 25), 1, "frames past the rate's last"},
        {TcLabel(0, 59, 59, 29), 3, nullptr},      {TcLabel(0, 0, 0, 30), 3, "frames past the rate's last"},
        {TcLabel(23, 59, 59, 29), 2, nullptr},     {TcLabel(0, 1, 0, 2), 2, nullptr},
        {TcLabel(0, 1, 0, 0), 2, "a drop-frame number that is skipped"},
        {TcLabel(0, 1, 0, 1), 2, "a drop-frame number that is skipped"},
        {TcLabel(0, 10, 0, 0), 2, nullptr},        {TcLabel(0, 1, 0, 0), 3, nullptr},
        {TcLabel(24, 0, 0, 0), 1, "hours past 23"}, {TcLabel(0, 60, 0, 0), 1, "minutes past 59"},
        {TcLabel(0, 0, 60, 0), 1, "seconds past 59"}, {TcLabel(0, 0, 0, 0), 4, "a timecode type other than 0 to 3"},
        {TcLabel(0, 0, 0, 0), 255, "a timecode type other than 0 to 3"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> p = Packet(c.label, c.type);
        ArtTimecode t;
        const char* reason = nullptr;
        const ArtTimecodeVerdict verdict = ReadArtTimecode(p.data(), p.size(), &t, &reason);
        char text[16];
        // Only for the failure messages; the rate here has no part in what is tested.
        FormatTimecode(c.label, TimecodeRate::Smpte30, text, sizeof text);
        if (!c.dropped) {
            ASSERT_EQ(verdict, ArtTimecodeVerdict::Timecode) << text << " type " << c.type << ": " << reason;
            EXPECT_EQ(t.label, c.label);
            // The rate's enum values are the type numbers in the packet, so a reordered enum would
            // fail here.
            EXPECT_EQ(static_cast<int>(t.rate), c.type);
        } else {
            ASSERT_EQ(verdict, ArtTimecodeVerdict::Dropped) << text << " type " << c.type;
            EXPECT_STREQ(reason, c.dropped) << text;
        }
    }
    // The packet's frame of its own.
    std::vector<std::uint8_t> p = Packet(TcLabel(1, 0, 0, 0), 1);
    const char* reason = nullptr;
    ArtTimecode t;
    // Cuts the packet at each length from nothing to one byte short. The reason checked after the
    // loop is that of the longest cut.
    for (std::size_t size = 0; size < kArtTimecodeSize; ++size) {
        const ArtTimecodeVerdict v = ReadArtTimecode(p.data(), size, &t, &reason);
        EXPECT_EQ(v, ArtTimecodeVerdict::Dropped) << size << " bytes";
    }
    EXPECT_STREQ(reason, "shorter than a timecode packet");
    // Byte 11 is the low byte of the protocol version, which must be at least 14.
    p[11] = 13;
    EXPECT_EQ(ReadArtTimecode(p.data(), p.size(), &t, &reason), ArtTimecodeVerdict::Dropped);
    EXPECT_STREQ(reason, "an Art-Net protocol version below 14");
    p[11] = 14;
    p.push_back(0);  // a longer packet of a later protocol version is read
    EXPECT_EQ(ReadArtTimecode(p.data(), p.size(), &t, &reason), ArtTimecodeVerdict::Timecode);
    // Byte 9 is the high byte of the opcode. OtherPacket is kept apart from Dropped so that DMX on
    // the same port is not counted as bad timecode.
    p[9] = 0x50;  // ArtDmx: not timecode's business
    EXPECT_EQ(ReadArtTimecode(p.data(), p.size(), &t, &reason), ArtTimecodeVerdict::OtherPacket);
    // Spoils the Art-Net identifier while the opcode still says ArtDmx. Dropped, not OtherPacket,
    // means the identifier is judged first.
    p[0] = 'X';
    EXPECT_EQ(ReadArtTimecode(p.data(), p.size(), &t, &reason), ArtTimecodeVerdict::Dropped);
}

TEST(ArtTimecodePackets, DmxAndTimecodeShareOneReceiverAndPort) {
    DmxReceiver receiver;
    TimecodeMailbox mailbox;
    std::string error;
    DmxUniverseId one;
    ASSERT_TRUE(ParseDmxUniverse("artnet:1", &one));
    ASSERT_TRUE(receiver.Start(one, &error)) << error;
    // The mailbox goes in as the reader's context, so it must outlive the receiver's use of it;
    // here it is detached again before the test ends.
    ASSERT_TRUE(receiver.SetArtNetReader(&ArtNetTimecodeSource::Read, &mailbox, &error)) << error;
    const std::vector<std::uint8_t> dmx = ArtDmxPacket(1, 3);
    const std::vector<std::uint8_t> timecode = Packet(TcLabel(1, 0, 0, 5), 1);
    const std::vector<std::uint8_t> wrong = Packet(TcLabel(1, 0, 0, 25), 1);
    // Deliver hands the bytes straight to the receiver, so the test does not wait on a network.
    // Good timecode, DMX and bad timecode follow each other to show that none disturbs the others.
    receiver.Deliver(DmxProtocol::ArtNet, timecode.data(), timecode.size());
    receiver.Deliver(DmxProtocol::ArtNet, dmx.data(), dmx.size());
    receiver.Deliver(DmxProtocol::ArtNet, wrong.data(), wrong.size());
    std::uint8_t values[kDmxSlots] = {};
    std::uint64_t frame = 0;
    ASSERT_TRUE(receiver.TakeNewest(0, values, &frame));
    EXPECT_EQ(values[2], 15);
    const TimecodeLatest latest = mailbox.Latest();
    // Only the good packet is numbered. The bad one, though it came later, adds to `dropped` and
    // leaves the reading in place.
    EXPECT_EQ(latest.number, 1u);
    EXPECT_EQ(latest.reading.label, TcLabel(1, 0, 0, 5));
    EXPECT_EQ(latest.dropped, 1u);
    EXPECT_STREQ(latest.lastDropped, "frames past the rate's last");
    EXPECT_EQ(receiver.Counters(DmxProtocol::ArtNet).otherPackets, 0u) << "timecode is not counted as DMX's stray packets";
    // Timecode alone keeps the port open; without either it closes.
    receiver.Stop(one);
    // The DMX universe has just been stopped, so the reader is the only thing still holding the
    // port.
    EXPECT_TRUE(receiver.Counters(DmxProtocol::ArtNet).listening);
    ASSERT_TRUE(receiver.SetArtNetReader(nullptr, nullptr, &error));
    EXPECT_FALSE(receiver.Counters(DmxProtocol::ArtNet).listening);
}

TEST(TimecodeChase, UntilTimecodeArrivesTheClockHolds) {
    Show show;
    show.clock = 7.5;
    // Thirty display frames with a silent sender: the chase must not let the clock run on by
    // itself.
    show.Run(0.5, false);
    for (const ClockStep& s : show.steps) {
        EXPECT_EQ(s.time, 7.5);
        EXPECT_EQ(s.delta, 0.0);
    }
    EXPECT_EQ(show.chase.State(), ChaseState::Waiting);
}

TEST(TimecodeChase, TheFirstFrameSetsTheClockAndTwoInARowLock) {
    Show show;
    TimecodeChaseSettings settings;
    // The offset is the timecode that stands for clock time 0.
    settings.offset = TcLabel(1, 0, 0, 0);
    show.chase.SetSettings(settings);
    show.StartAt(TcLabel(1, 2, 10, 5));
    show.clock = 3.0;
    // Due 1 ms into the next display step, so that step sees this frame alone; the second one
    // follows 0.04 s later, after the step.
    show.nextAt = show.now + 0.001;
    show.Run(1.0 / 60.0);
    // 01:02:10:05 - 01:00:00:00 at 25 fps, plus the moment since it arrived.
    const ClockStep& first = show.steps.front();
    // The frame is nearly 16 ms old when shown, so the time is about 130.2 + 0.016 = 130.216.
    EXPECT_NEAR(first.time, 130.2, 0.02);
    EXPECT_DOUBLE_EQ(first.delta, first.time - 3.0) << "a jump passes its difference, as the transport's do";
    // One frame could be a stray, and gives a time but no lock. The 0.1 s that follow bring two
    // more.
    EXPECT_EQ(show.states.front(), ChaseState::Unlocked);
    show.Run(0.1);
    EXPECT_EQ(show.chase.State(), ChaseState::Locked);
}

TEST(TimecodeChase, RunningTimecodeGivesMonotonicTimesAtTheDisplayRate) {
    // 25 fps shown at 60, 50 and a slow 24 frames a second; and a sender whose clock runs 0.1 % fast.
    for (double display : {60.0, 50.0, 24.0}) {
        for (double speed : {1.0, 1.001}) {
            Show show;
            show.speed = speed;
            show.StartAt(TcLabel(10, 0, 0, 0));
            // Gives the chase time to jump to ten hours and lock. `from` then leaves these frames
            // out, since their jump would break the limits below.
            show.Run(0.2);
            const std::size_t from = show.steps.size();
            show.Run(120.0, true, 1.0 / display);
            for (std::size_t i = from; i < show.steps.size(); ++i) {
                const ClockStep& s = show.steps[i];
                ASSERT_GT(s.delta, 0.0) << display << " " << speed << " frame " << i;
                // Never a jump: every frame moves about one display frame.
                ASSERT_NEAR(s.delta, speed / display, 0.5 / display) << display << " " << speed << " frame " << i;
                ASSERT_EQ(show.states[i], ChaseState::Locked);
            }
            // A sender 0.1 % fast gains 0.12 s in 120 s, three times the 0.04 s allowed here. A
            // chase that ran on its own time after locking would fail.
            EXPECT_NEAR(show.clock, show.Truth(), FrameSeconds(show.rate)) << display << " " << speed;
        }
    }
}

TEST(TimecodeChase, APauseFreewheelsThenHoldsAndTheReturnIsAJump) {
    Show show;
    TimecodeChaseSettings settings;
    settings.freewheelFrames = 10;
    show.chase.SetSettings(settings);
    show.StartAt(TcLabel(0, 0, 10, 0));
    show.Run(1.0);
    // The sender is silent but its count goes on, from about 11 s to about 12 s.
    show.Run(1.0, false);
    // Runs on for 10 frames (0.4 s) after the last frame arrived, then holds.
    double heldAt = -1.0;
    for (std::size_t i = 0; i < show.steps.size(); ++i) {
        // Looks for the first Lost frame, the one where the hold begins.
        if (show.states[i] != ChaseState::Lost) continue;
        heldAt = show.steps[i].time;
        break;
    }
    // Still -1 if no frame was Lost.
    ASSERT_GE(heldAt, 0.0);
    // Timecode began at 10 s and ran for 1 s; ten frames at 25 fps add 0.4 s. The margin covers
    // one timecode frame and one display frame, 0.04 + 0.017 s.
    EXPECT_NEAR(heldAt, 11.0 + 0.4, 0.06);
    EXPECT_EQ(show.chase.State(), ChaseState::Lost);
    EXPECT_EQ(show.steps.back().delta, 0.0);
    // Compared exactly: a held clock must not creep, even by rounding.
    EXPECT_EQ(show.steps.back().time, heldAt);
    bool sawFreewheel = false;
    for (ChaseState s : show.states) sawFreewheel |= s == ChaseState::Freewheel;
    EXPECT_TRUE(sawFreewheel);
    // Timecode comes back where the sender's clock is now: the clock jumps there.
    show.Run(0.2);
    // The sender is at about 12.2 s by now while the clock was held near 11.4 s, so resuming from
    // the held time would fail.
    EXPECT_NEAR(show.clock, show.Truth(), FrameSeconds(show.rate));
    EXPECT_EQ(show.chase.State(), ChaseState::Locked);
}

TEST(TimecodeChase, AJumpBackIsASeekWithANegativeDelta) {
    Show show;
    show.StartAt(TcLabel(0, 5, 0, 0));
    show.Run(1.0);
    const double before = show.clock;
    // From about 301 s back to 60 s, with no gap in the sending.
    show.StartAt(TcLabel(0, 1, 0, 0));
    // A little more than one timecode frame and one display frame together, so a frame from the
    // new place is sure to be shown.
    show.Run(1.0 / 60.0 + 0.045);
    bool found = false;
    for (const ClockStep& s : show.steps)
        if (s.delta < -200.0) {
            // Ordinary steps are a few hundredths of a second, so a delta below -200 can only be
            // the jump of about -241 s.
            found = true;
            EXPECT_NEAR(s.time, 60.0, 0.1);
            // `before` was read ahead of the jump, and the clock may run on for a display frame or
            // more until the new timecode arrives; the margin allows for that.
            EXPECT_NEAR(s.delta, s.time - before, 0.05);
        }
    EXPECT_TRUE(found);
}

TEST(TimecodeChase, TimecodeReadBackwardsRunsTheClockBackwards) {
    Show show;
    show.direction = -1;
    show.StartAt(TcLabel(0, 0, 30, 0));
    show.Run(0.2);
    // Skips the first 0.2 s, which hold the jump from 0 up to 30 s with its positive delta.
    const std::size_t from = show.steps.size();
    show.Run(2.0);
    for (std::size_t i = from; i < show.steps.size(); ++i) ASSERT_LT(show.steps[i].delta, 0.0) << i;
    EXPECT_NEAR(show.clock, show.Truth(), FrameSeconds(show.rate));
}

TEST(TimecodeChase, OffsetsCountAtTheReceivedRateAndNeverGoBelowZero) {
    TimecodeChase chase;
    TimecodeChaseSettings settings;
    settings.offset = TcLabel(1, 0, 0, 0);
    chase.SetSettings(settings);
    TimecodeReading r;
    r.rate = TimecodeRate::DropFrame;
    r.label = TcLabel(1, 10, 0, 0);
    // Both labels are counted as drop-frame and then subtracted: 125874 - 107892 = 17982 frames.
    // Subtracting the written times would give 600 s instead of 599.9994 s.
    EXPECT_DOUBLE_EQ(chase.ReceivedSeconds(r), 17982 * 1001.0 / 30000.0);
    r.label = TcLabel(0, 59, 0, 0);
    // One minute before the offset: the result stops at 0 instead of going negative.
    EXPECT_EQ(chase.ReceivedSeconds(r), 0.0);
    // An offset's frames beyond the rate's last count as its last.
    settings.offset = TcLabel(0, 0, 0, 29);
    chase.SetSettings(settings);
    r.rate = TimecodeRate::Film24;
    r.label = TcLabel(0, 0, 1, 0);
    // At 24 fps the offset's frame 29 counts as 23, so 00:00:01:00 is 24 - 23 = 1 frame after it.
    EXPECT_DOUBLE_EQ(chase.ReceivedSeconds(r), 1.0 / 24.0);
}

TEST(TimecodeChase, AnExpectedRateThatDiffersIsSaid) {
    TimecodeChase chase;
    EXPECT_FALSE(chase.RateDiffers(TimecodeRate::Smpte30)) << "none expected";
    TimecodeChaseSettings settings;
    settings.expectedRate = 25.0;
    chase.SetSettings(settings);
    EXPECT_TRUE(chase.RateDiffers(TimecodeRate::Smpte30));
    EXPECT_FALSE(chase.RateDiffers(TimecodeRate::Ebu25));
    // 29.97 is a rounded form of 30000/1001, and must still count as the drop-frame rate.
    settings.expectedRate = 29.97;
    chase.SetSettings(settings);
    EXPECT_FALSE(chase.RateDiffers(TimecodeRate::DropFrame));
}

// Settings go into a command, with the offset as text and the freewheel as a double, and must come
// back equal. Each bad row spoils one field, so its refusal can be put down to that field:
// freewheel must be a whole number in range, and NaN is not a rate.
TEST(TimecodeCommand, SettingsTravelWholeAndBadOnesAreRefused) {
    TimecodeSettings s;
    s.source = "ltc:LTC";
    s.chase.offset = TcLabel(1, 0, 0, 0);
    s.chase.freewheelFrames = 25;
    s.chase.expectedRate = 29.97;
    TimecodeSettings back;
    std::string reason;
    ASSERT_TRUE(SettingsOfTimecodeCommand(TimecodeCommand(s).As<Cmd::SetTimecode>(), &back, &reason)) << reason;
    EXPECT_TRUE(back == s);
    struct Bad {
        const char* source;
        const char* offset;
        double freewheel, rate;
    } bad[] = {{"midi", "00:00:00:00", 10, 0},  {"ltc:", "00:00:00:00", 10, 0}, {"artnet", "1:00", 10, 0},
               {"artnet", "00:00:00:00", 0, 0}, {"artnet", "00:00:00:00", 251, 0}, {"artnet", "00:00:00:00", 2.5, 0},
               {"artnet", "00:00:00:00", 10, 60}, {"artnet", "00:00:00:00", std::nan(""), 0}};
    for (const Bad& b : bad) {
        const Cmd::SetTimecode c{b.source, b.offset, b.freewheel, b.rate};
        // Without this, the reason left by an earlier row would satisfy the check below.
        reason.clear();
        EXPECT_FALSE(SettingsOfTimecodeCommand(c, &back, &reason)) << b.source << " " << b.offset << " " << b.freewheel;
        EXPECT_FALSE(reason.empty());
    }
}

namespace {
// A real host with a recorder: chase set by command, Art-Net timecode handed
// to the host's own DMX receiver, and the clock read from what the block got.
struct ChasingHost {
    ChasingHost() : recorder(TestBlockPath("recorder")) {
        EXPECT_TRUE(test.host().LoadBlock(TestBlockPath("recorder").c_str()));
    }
    HostApp& host() { return test.host(); }
    // A posted command takes effect in a frame, so one is rendered before the ticket's result is
    // read. Every Post therefore also gives the block another time.
    CommandResult Post(const HostCommand& c, CommandSender from = CommandSender::Script) {
        const CommandTicket ticket = host().Post(c, from);
        host().RenderFrame();
        return host().commands.Result(ticket);
    }
    // Reads the number after the name in the last such call the block logged; -1 means there was
    // none.
    double LastTime() {
        const Log times = Calls(recorder.Log(), "MorvaneSetTime");
        return times.empty() ? -1.0 : std::atof(times.back().c_str() + std::strlen("MorvaneSetTime "));
    }
    // Goes in at the receiver that the host itself uses, past the network, so the packet has been
    // handled when this returns.
    void Send(const TimecodeLabel& label, int type) {
        const std::vector<std::uint8_t> p = Packet(label, type);
        host().inputs.dmx.Receiver()->Deliver(DmxProtocol::ArtNet, p.data(), p.size());
    }
    // Declared before `test`, so it is built before the host and destroyed after it.
    Recorder recorder;
    TestHost test{320, 240};
};

bool Refused(const CommandResult& r) { return r.state == CommandResult::State::Refused; }
}  // namespace

TEST(TimecodeChaseInTheHost, ArtNetSetsTheClockAndTheTransportWaitsUntilChaseIsOff) {
    ChasingHost h;
    TimecodeSettings settings;
    settings.source = "artnet";
    settings.chase.offset = TcLabel(1, 0, 0, 0);
    ASSERT_EQ(h.Post(TimecodeCommand(settings)).state, CommandResult::State::Done);
    ASSERT_TRUE(h.host().timecode.Chasing());
    h.host().RenderFrame();
    // With chase on and no timecode yet, two frames in a row must give the block the same time.
    const double held = h.LastTime();
    h.host().RenderFrame();
    EXPECT_EQ(h.LastTime(), held) << "until timecode arrives the clock holds";

    h.Send(TcLabel(1, 2, 10, 5), 1);
    h.host().RenderFrame();
    EXPECT_NEAR(h.LastTime(), 130.2, 0.1) << "01:02:10:05 less the offset 01:00:00:00";

    // Chase on: OSC's (and anyone's) play, pause, steps and jumps are refused with a reason.
    for (const HostCommand& c : {HostCommand(Cmd::Play{}), HostCommand(Cmd::Pause{}), HostCommand(Cmd::Seek{1.0}),
                                 HostCommand(Cmd::Step{1.0})}) {
        const CommandResult r = h.Post(c, CommandSender::Osc);
        EXPECT_TRUE(Refused(r)) << CommandName(c.kind());
        // The reason must name the cause, so that whoever sent the command can tell why the
        // transport does not react.
        EXPECT_NE(r.reason.find("timecode"), std::string::npos) << r.reason;
    }

    // A session keeps the chase and brings it back.
    const Session saved = h.host().CurrentSession();
    Session read;
    std::string error;
    // Through text and back, so that both the writer and the reader are tested.
    ASSERT_TRUE(SessionFromJson(SessionToJson(saved), "C:\\", &read, &error)) << error;
    EXPECT_TRUE(read.hasTimecode);
    EXPECT_TRUE(read.timecode == settings);
    EXPECT_NE(SessionToJson(saved).find("\"offset\": \"01:00:00:00\""), std::string::npos);

    // No source means no chase. The other settings stay as they were, offset included.
    settings.source.clear();
    ASSERT_EQ(h.Post(TimecodeCommand(settings)).state, CommandResult::State::Done);
    EXPECT_FALSE(h.host().timecode.Chasing());
    // The same kind of command from the same sender was refused above, so it was the chase that
    // held it back.
    EXPECT_EQ(h.Post(Cmd::Seek{2.0}, CommandSender::Osc).state, CommandResult::State::Done);
    h.host().RenderFrame();
    EXPECT_NEAR(h.LastTime(), 2.0, 0.1) << "the transport has the clock again";
    // Without a chase the session leaves the key out altogether, though an offset is still set.
    EXPECT_EQ(SessionToJson(h.host().CurrentSession()).find("\"timecode\""), std::string::npos);
}

// The source is required and the rest may be left out. A bad value refuses the whole session
// instead of being replaced by a default. The two huge freewheel values do not fit in 32 bits and
// must be refused, not wrapped into some other number.
TEST(TimecodeChaseInTheHost, ASessionsTimecodeIsReadWithItsLimits) {
    struct Case {
        const char* timecode;
        bool reads;
    } cases[] = {
        {R"({"source": "artnet"})", true},
        {R"({"source": "ltc:LTC", "offset": "01:00:00;00", "freewheel": 25, "rate": 29.97})", true},
        {R"({"source": "midi"})", false},
        {R"({"offset": "01:00:00:00"})", false},
        {R"({"source": "artnet", "offset": "25:00:00:00"})", false},
        {R"({"source": "artnet", "freewheel": 0})", false},
        {R"({"source": "artnet", "freewheel": 18446744073709551615})", false},
        {R"({"source": "artnet", "freewheel": -99999999999})", false},
        {R"({"source": "artnet", "freewheel": 2.5})", false},
        {R"({"source": "artnet", "rate": 60})", false},
        {R"("artnet")", false},
    };
    for (const Case& c : cases) {
        // The rest of the session is the same valid minimum each time, so the outcome depends on
        // the timecode value alone.
        const std::string text = std::string(R"({"tavrinSession": 1, "outputWidth": 64, "outputHeight": 64, "blocks": [], "timecode": )") +
                                 c.timecode + "}";
        Session s;
        std::string error;
        EXPECT_EQ(SessionFromJson(text, "C:\\", &s, &error), c.reads) << c.timecode << ": " << error;
        if (c.reads) {
            EXPECT_TRUE(s.hasTimecode);
        }
    }
}
