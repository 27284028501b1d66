// OSC as an instance input, on a recorder loaded by the host's own loader:
// each message type reaches the property it names, matched to its kind and
// kept in range; bundles apply in order; the layer and the transport follow
// their addresses; what does not fit is dropped and counted with why; and a
// frame's packets are taken without allocating.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/HostApp.h"
#include "properties/PropertyText.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/OscTestPackets.h"

namespace {
// The tests lean on these lines: level is held to 0 to 10 and offset to -1 to 1, mode has three
// entries counted from 0, and fps, the one property whose last column is 1, is the read-out that
// OSC may not set.
const char* const kSetup =
    "property\tlayerlayerlayer\tint\t0\tIntro, Main\t0\t-\t-1\t0\n"
    "property\tlevel\tfloat\t0\t-\t0\t0,10\t-1\t0\n"
    "property\tcount\tint\t3\t-\t0\t-\t-1\t0\n"
    "property\tmode\tenum\t0\tSoft, Hard, Loud\t0\t-\t-1\t0\n"
    "property\toffset\tfloat2\t0, 0\t-\t0\t-1,1\t-1\t0\n"
    "property\ttint\tcolour\t\t-\t0\t-\t-1\t0\n"
    "property\tpose\tposquat\t0, 0, 0, 0, 0, 0, 1\t-\t0\t-\t-1\t0\n"
    "property\ttitle\tstring\t\t-\t0\t-\t-1\t0\n"
    "property\tfps\tfloat\t60\t-\t0\t-\t-1\t1\n"
    "layer\t{intro}\t-\n"
    "layer\t{main}\t-\n";

// Starts a packet with its address and type tags; the comma is added here. The caller then appends
// one argument for each tag that carries data, in the same order. T and F carry none, and empty
// tags make a message without arguments.
OscTestPacket Message(const std::string& address, const std::string& tags) {
    return OscTestPacket().Str(address).Str("," + tags);
}

struct OscHost : RecorderWithSetup {
    OscHost() : RecorderWithSetup(kSetup, "osc") { EXPECT_TRUE(loaded); }
    // Hands the bytes straight to the OSC input, without a socket. Nothing shows in the properties
    // until Frame() has run.
    void Send(const OscTestPacket& p) { host().inputs.osc.Deliver(p.b.data(), p.b.size()); }
    // The frame start; OSC's transport messages are posted to the host's commands.
    void Frame() {
        // Property and layer changes take effect in this call. Transport and tempo messages are
        // only queued in commands, so a test must call the host's ApplyCommands() before looking
        // at them.
        FrameStart start;
        start.commands = &host().commands;
        host().inputs.ApplyAtFrameStart(host().instances, start);
    }
    // Reads a property back in its saved text form, so one string comparison serves numbers,
    // enums, colours and poses alike.
    std::string Text(const char* id) {
        std::string text;
        SavedValueText(*r.P(id), &text);
        return text;
    }
};
}  // namespace

TEST(OscInput, EachKindTakesItsArgumentsKeptInRange) {
    // One host serves the whole table and values stay from case to case, so the order matters: the
    // tint sent as three floats keeps the alpha of 0.5 set by the case before it.
    OscHost o;
    struct Case {
        OscTestPacket packet;
        const char* id;
        const char* value;
    };
    // Numbers are fitted to the property and not refused: 42 becomes 10 and -3 becomes 0 for
    // level, 3.6 rounds to 4 for the int, and entry 9 of mode becomes 2, its last. T and F count
    // as 1 and 0. Offset is limited value by value, so 0.5, 2 becomes 0.5, 1.
    const Case cases[] = {
        {Message("/tavrin/0/level", "f").F32(2.5f), "level", "2.5"},
        {Message("/tavrin/0/level", "i").I32(7), "level", "7"},
        {Message("/tavrin/0/level", "f").F32(42.0f), "level", "10"},  // the range's top
        {Message("/tavrin/0/level", "i").I32(static_cast<std::uint32_t>(-3)), "level", "0"},
        {Message("/tavrin/0/level", "T"), "level", "1"},
        {Message("/tavrin/0/level", "F"), "level", "0"},
        {Message("/tavrin/0/count", "i").I32(42), "count", "42"},
        {Message("/tavrin/0/count", "f").F32(3.6f), "count", "4"},
        {Message("/tavrin/0/mode", "s").Str("Loud"), "mode", "2"},
        {Message("/tavrin/0/mode", "i").I32(1), "mode", "1"},
        {Message("/tavrin/0/mode", "i").I32(9), "mode", "2"},  // the last entry
        {Message("/tavrin/0/offset", "ff").F32(0.5f).F32(2.0f), "offset", "0.5, 1"},
        {Message("/tavrin/0/tint", "ffff").F32(0).F32(0).F32(0).F32(0.5f), "tint", "0, 0, 0, 0.5"},
        {Message("/tavrin/0/tint", "fff").F32(0.25f).F32(0.5f).F32(2.0f), "tint", "0.25, 0.5, 1, 0.5"},  // alpha kept
        {Message("/tavrin/0/pose", "fffffff").F32(1).F32(2).F32(3).F32(0).F32(0).F32(0).F32(1), "pose",
         "1, 2, 3, 0, 0, 0, 1"},
        {Message("/tavrin/0/title", "s").Str("over OSC"), "title", "over OSC"},
        {Message("/tavrin/0/title", "S").Str("a symbol"), "title", "a symbol"},
    };
    for (const Case& c : cases) {
        o.Send(c.packet);
        o.Frame();
        EXPECT_EQ(o.Text(c.id), c.value) << c.id << " from " << std::string(c.packet.b.begin(), c.packet.b.end());
    }
    // One for each case, since the host is new and each packet holds a single message. Together
    // with the zero below it shows that fitting a value into range does not count as a drop.
    EXPECT_EQ(o.host().inputs.osc.applied, sizeof cases / sizeof cases[0]);
    EXPECT_EQ(o.host().inputs.osc.dropped.count, 0u);
}

TEST(OscInput, BundlesApplyInOrderAndTheLayerAndTransportFollow) {
    OscHost o;
    // Nested: level 1, then (level 2, count 9), then level 3: the last one wins.
    o.Send(OscBundle()
               .Element(Message("/tavrin/0/level", "f").F32(1))
               .Element(OscBundle()
                            .Element(Message("/tavrin/0/level", "f").F32(2))
                            .Element(Message("/tavrin/0/count", "i").I32(9)))
               .Element(Message("/tavrin/0/level", "f").F32(3)));
    // A layer can be named by its entry, here the second, or given by number as further down.
    o.Send(Message("/tavrin/0/layer", "s").Str("Main"));
    o.Send(Message("/tavrin/transport/play", ""));
    o.Send(Message("/tavrin/transport/pause", ""));
    o.Send(Message("/tavrin/transport/time", "f").F32(3.5f));
    o.Send(Message("/tavrin/transport/rate", "i").I32(25));
    o.Send(Message("/tavrin/tempo", "f").F32(128));
    o.Send(Message("/tavrin/tempo/follow", "i").I32(1));
    // One frame takes all the packets sent above, in the order they were sent.
    o.Frame();
    EXPECT_EQ(o.Text("level"), "3");
    EXPECT_EQ(o.Text("count"), "9");
    EXPECT_EQ(o.r.instance->layerProperty->value, 1);
    // The checks before this line hold after the frame alone; the ones after it need the queued
    // commands carried out.
    o.host().ApplyCommands();
    EXPECT_FALSE(o.host().transport.Playing());  // pause came last
    // The transport is paused, so its time stands still and can be compared exactly.
    EXPECT_EQ(o.host().transport.Now(), 3.5);
    // Sent as an integer, which the transport takes as well as a float.
    EXPECT_EQ(o.host().transport.Settings().fixedRate, 25.0);
    EXPECT_EQ(o.host().inputs.tempo.Bpm(), 128.0);
    EXPECT_TRUE(o.host().inputs.tempo.Following());
    o.Send(Message("/tavrin/tempo/tap", ""));
    o.Frame();
    o.host().ApplyCommands();
    EXPECT_EQ(o.host().inputs.tempo.Taps(), 1);
    // Back to the first layer, by number this time, so the 0 below cannot be left over from the
    // earlier change to 1.
    o.Send(Message("/tavrin/0/layer", "i").I32(0));
    o.Frame();
    EXPECT_EQ(o.r.instance->layerProperty->value, 0);
}

TEST(OscInput, WhatDoesNotFitIsDroppedAndCountedWithWhy) {
    OscHost o;
    struct Case {
        OscTestPacket packet;
        const char* reason;  // a part of it
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The order counts: the loop over the notes below matches each drop to its case by position.
    const Case dropped[] = {
        {Message("/tavrin/4/level", "f").F32(1), "no instance"},
        {Message("/tavrin/0/nothing", "f").F32(1), "no property"},
        {Message("/elsewhere/0/level", "f").F32(1), "not a Tavrin address"},
        {Message("/tavrin/0", "f").F32(1), "no property id"},
        {Message("/tavrin/x/level", "f").F32(1), "no instance number"},
        {Message("/tavrin/transport/jump", ""), "no such transport command"},
        {Message("/tavrin/tempo", "s").Str("fast"), "beats a minute"},
        {Message("/tavrin/tempo/halve", ""), "no such tempo command"},
        {Message("/tavrin/transport/time", "s").Str("soon"), "seconds"},
        {Message("/tavrin/0/level", "s").Str("high"), "one number"},
        {Message("/tavrin/0/level", "ff").F32(1).F32(2), "one number"},
        {Message("/tavrin/0/level", "f").F32(nan), "one number"},
        {Message("/tavrin/0/offset", "f").F32(1), "each of its values"},
        {Message("/tavrin/0/title", "i").I32(1), "one string"},
        {Message("/tavrin/0/mode", "s").Str("Quiet"), "no entry"},
        {Message("/tavrin/0/layer", "s").Str("Outro"), "no entry"},
        {Message("/tavrin/0/fps", "f").F32(1), "read-out"},
    };
    // The one good message. It gives level a value that no dropped case may disturb, and it
    // accounts for the single applied message checked below.
    o.Send(Message("/tavrin/0/level", "f").F32(5));
    o.Frame();
    for (const Case& c : dropped) o.Send(c.packet);
    o.Frame();
    const OscDropList& list = o.host().inputs.osc.dropped;
    EXPECT_EQ(list.count, sizeof dropped / sizeof dropped[0]);
    EXPECT_EQ(o.host().inputs.osc.applied, 1u);
    // The window keeps the last four, newest at (count - 1) % 4.
    for (std::uint64_t k = 0; k < kOscDropNotes; ++k) {
        // The list was empty before the table, so drop n is case n. With 17 cases, k = 0 gives n =
        // 16 in slot 0, the read-out, and k = 3 gives n = 13 in slot 1, the title sent a number.
        const std::uint64_t n = list.count - 1 - k;
        const OscDropNote& note = list.notes[n % kOscDropNotes];
        // Stops here on a null, since the next line builds a string from the pointer.
        ASSERT_NE(note.reason, nullptr);
        EXPECT_NE(std::string(note.reason).find(dropped[n].reason), std::string::npos) << note.what << ": " << note.reason;
    }
    EXPECT_EQ(o.Text("level"), "5");

    // Malformed packets never reach the frame: the receiver counts them with why.
    OscTestPacket lying = Message("/tavrin/0/level", "ff").F32(1);  // two floats announced, one sent
    OscTestPacket unended;
    // Eight bytes, a multiple of four, so the missing terminator is the one thing wrong.
    unended.b = {'/', 't', 'a', 'v', 'r', 'i', 'n', '/'};  // the address never ends
    OscTestPacket misaligned = Message("/tavrin/0/level", "f").F32(1);
    // One byte more makes the length no multiple of four, which OSC requires.
    misaligned.b.push_back(0);
    OscTestPacket truncated = Message("/tavrin/0/level", "f").F32(1);
    // Takes the whole float away: the tags still announce it and the length is still a multiple of
    // four.
    truncated.b.resize(truncated.b.size() - 4);
    OscTestPacket past = OscBundle().I32(64).Raw(Message("/tavrin/0/level", "f").F32(1).b);  // an element past the end
    for (const OscTestPacket* p : {&lying, &unended, &misaligned, &truncated, &past}) o.Send(*p);
    o.Frame();
    const OscReceiverCounters counters = o.host().inputs.osc.Receiver()->Counters();
    EXPECT_EQ(counters.malformed.count, 5u);
    // The fifth malformed packet has index 4, which wraps round to slot 0, so the note kept there
    // must be the one about the bundle that was sent last.
    EXPECT_NE(std::string(counters.malformed.notes[4 % kOscDropNotes].reason).find("bundle element"), std::string::npos);
    EXPECT_EQ(o.Text("level"), "5");
    EXPECT_EQ(o.host().inputs.osc.dropped.count, list.count);  // nothing more reached the model
}

TEST(OscInput, AFramesPacketsAreTakenWithoutAllocating) {
    OscHost o;
    // Both packets are built before the counting starts, because building them allocates.
    const OscTestPacket level = Message("/tavrin/0/level", "f").F32(4);
    const OscTestPacket bundle = OscBundle()
                                     .Element(Message("/tavrin/0/tint", "ffff").F32(1).F32(0).F32(0).F32(1))
                                     .Element(Message("/tavrin/0/mode", "s").Str("Hard"));
    // One packet and one frame go through first, so that what is set up on first use falls outside
    // the count.
    o.Send(level);
    o.Frame();
    const long long before = ThisThreadAllocationCount();
    for (int frame = 0; frame < 50; ++frame) {
        // Twenty packets a frame, bundle and plain message in turn, make 1000 over the 50 frames.
        for (int k = 0; k < 20; ++k) o.Send(k % 2 ? level : bundle);
        o.Frame();
    }
    EXPECT_EQ(ThisThreadAllocationCount() - before, 0);
    // Shows that the bundles were applied and not just dropped cheaply: Hard is entry 1.
    EXPECT_EQ(o.Text("mode"), "1");
}

TEST(OscInput, CommandsByNameArePostedAndTheLastRefusalIsKeptWithWhy) {
    OscHost o;
    HostApp& host = o.host();
    // A good one is posted as the remote control's would be, its instance by number.
    o.Send(Message("/tavrin/command/set-value", "s").Str("{\"instance\": 0, \"property\": \"level\", \"value\": 7.5}"));
    o.Frame();
    host.ApplyCommands();
    EXPECT_EQ(o.Text("level"), "7.5");
    EXPECT_EQ(host.inputs.osc.commandRefusal, "");

    // Refusals come at three stages. Wrong OSC arguments or a missing name are dropped with no
    // refusal expected. An unknown command or a badly typed argument is dropped and its refusal is
    // kept. A command that can be read but that the host turns down adds no drop and leaves a
    // refusal alone.
    const struct {
        OscTestPacket packet;
        const char* dropped;  // what the drop list says ("" when it was posted)
        const char* refusal;  // a part of the refusal kept
    } cases[] = {
        {Message("/tavrin/command/set-volume", "s").Str("{}"), "name or arguments", "set-volume: no command is named"},
        {Message("/tavrin/command/seek", "s").Str("{\"time\": \"soon\"}"), "name or arguments", "\"time\" is a number"},
        {Message("/tavrin/command/seek", "f").F32(1), "one string", ""},
        {Message("/tavrin/command/", "s").Str("{}"), "no command after", ""},
        // Taken apart, refused by the host when applied: kept on the next frame.
        {Message("/tavrin/command/set-value", "s").Str("{\"instance\": 0, \"property\": \"loudness\", \"value\": 1}"), "",
         "set-value: the instance has no property with the id \"loudness\""},
        {Message("/tavrin/command/save-session", "s").Str("{\"path\": \"C:\\\\x.tavrin\"}"), "",
         "save-session: commands that name files are not taken remotely"},
    };
    for (const auto& c : cases) {
        // Emptied so that a refusal found below belongs to this case and not to an earlier one.
        host.inputs.osc.commandRefusal.clear();
        const std::uint64_t before = host.inputs.osc.dropped.count;
        o.Send(c.packet);
        o.Frame();
        host.ApplyCommands();
        o.Frame();  // the results of what was posted are looked at on the next frame
        const OscDropList& d = host.inputs.osc.dropped;
        // True when the expected text is not empty, that is, when the message should have been
        // dropped and not posted.
        if (c.dropped[0]) {
            // Must hold before the newest note is read: with no new drop, the slot at count - 1
            // would belong to an earlier case.
            ASSERT_EQ(d.count, before + 1) << c.dropped;
            EXPECT_NE(std::string(d.notes[(d.count - 1) % kOscDropNotes].reason).find(c.dropped), std::string::npos)
                << d.notes[(d.count - 1) % kOscDropNotes].reason;
        } else {
            EXPECT_EQ(d.count, before) << c.refusal;
        }
        EXPECT_NE(host.inputs.osc.commandRefusal.find(c.refusal), std::string::npos) << host.inputs.osc.commandRefusal;
    }
    EXPECT_EQ(o.Text("level"), "7.5") << "nothing refused changed it";
}
