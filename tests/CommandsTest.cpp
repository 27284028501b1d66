// The command road on a recorder loaded by the host's own loader: commands
// from several senders (the window, OSC, a script) apply at the frame's
// start in the order posted; each gets its result by ticket; a command with
// a bad argument is refused with its reason and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "app/HostApp.h"
#include "properties/PropertyText.h"
#include "inputs/InstanceSerials.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/OscTestPackets.h"

namespace {
// The order of the names matters: a layer or an option can be checked by its place, counted from
// 0. "Main" is layer 1 of two and "Loud" is option 2 of three, and the range cases below depend on
// those counts.
const char* const kSetup =
    "property\tlayerlayerlayer\tint\t0\tIntro, Main\t0\t-\t-1\t0\n"
    "property\tlevel\tfloat\t0\t-\t0\t0,10\t-1\t0\n"
    "property\tmode\tenum\t0\tSoft, Hard, Loud\t0\t-\t-1\t0\n"
    "layer\t{intro}\t-\n"
    "layer\t{main}\t-\n";

struct CommandHost : RecorderWithSetup {
    CommandHost() : RecorderWithSetup(kSetup, "command") { EXPECT_TRUE(loaded); }
    // Commands here name the instance by its serial, which goes on meaning the same instance when
    // others are added or removed. It is read from the live instance, so it must not be called
    // once that instance is gone.
    std::uint64_t serial() { return SerialOf(*r.instance); }
    // The saved form of a value is compared, which for an enum is the place of the option and not
    // its name. The id must be one from the setup, since the property found is used without a
    // check.
    std::string Text(const char* id) {
        std::string text;
        SavedValueText(*r.P(id), &text);
        return text;
    }
    // The OSC part of a frame's start: its transport messages are posted.
    void OscFrame(const std::string& address, const std::string& tags = "", float number = 0.0f) {
        // An OSC type tag string starts with a comma even when no argument follows, so empty tags
        // give "," and "f" gives ",f". At most one float is written, so other tags would announce
        // data that the packet lacks.
        OscTestPacket p = OscTestPacket().Str(address).Str("," + tags);
        if (!tags.empty()) p.F32(number);
        host().inputs.osc.Deliver(p.b.data(), p.b.size());
        FrameStart start;
        // This is where the transport messages get posted. Nothing is applied here, so they wait
        // in the same queue as the other senders' commands until the test calls ApplyCommands.
        start.commands = &host().commands;
        host().inputs.ApplyAtFrameStart(host().instances, start);
    }
    CommandTicket Post(const HostCommand& c, CommandSender from = CommandSender::Script) {
        return host().Post(c, from);
    }
};

// Anything but Done gives false, so a ticket still pending or no longer known counts as not done.
bool IsDone(HostApp& host, CommandTicket ticket) {
    return host.commands.Result(ticket).state == CommandResult::State::Done;
}
}  // namespace

TEST(Commands, TwoSendersInOneFrameApplyInTheOrderPosted) {
    CommandHost h;
    HostApp& host = h.host();
    // The window pauses, OSC then plays and seeks: OSC's came later and win.
    const CommandTicket pause = h.Post(Cmd::Pause{}, CommandSender::Window);
    // Each call delivers its packet and posts from it at once, so the order of these lines is the
    // order in the queue: pause, play, seek.
    h.OscFrame("/tavrin/transport/play");
    h.OscFrame("/tavrin/transport/time", "f", 2.5f);
    EXPECT_EQ(host.commands.Result(pause).state, CommandResult::State::Pending);
    host.ApplyCommands();
    EXPECT_TRUE(IsDone(host, pause));
    EXPECT_TRUE(host.transport.Playing());
    // The exact comparison works because 2.5 has an exact float form, so widening it to double
    // changes nothing, and because the transport is not moved on between the seek and this line.
    EXPECT_EQ(host.transport.Now(), 2.5);

    // The other way round: OSC pauses first, the window's play comes after.
    h.OscFrame("/tavrin/transport/pause");
    h.Post(Cmd::Play{}, CommandSender::Window);
    host.ApplyCommands();
    EXPECT_TRUE(host.transport.Playing());

    // Values and layers by id, from text, the later one winning.
    h.Post(Cmd::SetValue{BySerial(h.serial()), "level", "2"}, CommandSender::Window);
    // Both values are applied one after the other, 2 and then 7.5; the last one posted stands,
    // whoever sent it.
    h.Post(Cmd::SetValue{BySerial(h.serial()), "level", "7.5"});
    h.Post(Cmd::SetValue{BySerial(h.serial()), "mode", "Loud"});
    const CommandTicket layer = h.Post(Cmd::SetLayer{BySerial(h.serial()), "Main"});
    host.ApplyCommands();
    EXPECT_EQ(h.Text("level"), "7.5");
    EXPECT_EQ(h.Text("mode"), "2");  // "Loud", by its place
    EXPECT_TRUE(IsDone(host, layer));
    EXPECT_EQ(h.r.instance->layerProperty->value, 1);
    // A layer is named by text in either case: "Main" is found by its name, "0" by its place.
    const CommandTicket byIndex = h.Post(Cmd::SetLayer{BySerial(h.serial()), "0"});
    host.ApplyCommands();
    EXPECT_TRUE(IsDone(host, byIndex));
    EXPECT_EQ(h.r.instance->layerProperty->value, 0);
}

TEST(Commands, ABadArgumentIsRefusedWithItsReasonAndChangesNothing) {
    CommandHost h;
    HostApp& host = h.host();
    // The level is moved off its starting 0 first, so that a refused command which reset the
    // property would show up as well as one which wrote its own value.
    h.Post(Cmd::SetValue{BySerial(h.serial()), "level", "4"});
    host.ApplyCommands();
    HostCommand badRate = Cmd::SetFixedRate{-5};
    // NaN makes every ordered comparison false, so a test for "below the least" or "above the
    // greatest" would let it through; it has to be caught as not finite.
    HostCommand nanSeek = Cmd::Seek{std::numeric_limits<double>::quiet_NaN()};
    HostCommand tinyOutput = Cmd::SetOutputSize{3, 3};
    // The size is carried in floating point, so the half pixel reaches the check and is refused
    // instead of being cut to 100 on the way.
    HostCommand halfPixel = Cmd::SetOutputSize{100.5, 100};
    // The fragments are looked for within the full reason. The Undo row needs an empty history:
    // the level set above was applied, yet it must leave no step to undo. A command in this list
    // that did leave one would make that row fail.
    const struct {
        HostCommand command;
        const char* reason;
    } cases[] = {
        {Cmd::SetValue{BySerial(h.serial() + 99), "level", "1"}, "no instance has the serial"},
        {Cmd::SetValue{BySerial(h.serial()), "loudness", "1"}, "no property with the id \"loudness\""},
        {Cmd::SetValue{BySerial(h.serial()), "level", "loud"}, "is not a value the property \"level\" takes"},
        {Cmd::SetValue{BySerial(h.serial()), "mode", "Gentle"}, "is not a value the property \"mode\" takes"},
        {Cmd::SetLayer{BySerial(h.serial()), "Outro"}, "no layer \"Outro\""},
        // Two layers: an index is 0 or 1, nothing else.
        {Cmd::SetLayer{BySerial(h.serial()), "-1"}, "no layer \"-1\""},
        {Cmd::SetLayer{BySerial(h.serial()), "2"}, "no layer \"2\""},
        {Cmd::SetLayer{BySerial(h.serial()), "1.0"}, "no layer \"1.0\""},
        {Cmd::SetValue{BySerial(h.serial()), "level", "0x10"}, "is not a value the property \"level\" takes"},
        {Cmd::Step{2}, "a step is +1"},
        {nanSeek, "finite number of seconds"},
        {badRate, "a fixed step is 0"},
        {tinyOutput, "from 4 to 16384"},
        {halfPixel, "two whole numbers"},
        {Cmd::UnloadLibrary{"C:\\nowhere\\none.qvbdll"}, "no library is loaded from"},
        {Cmd::AddInstance{"C:\\nowhere\\none.qvbdll"}, "no library is loaded from"},
        // The loader's own reason, not a guess made before it ran.
        {Cmd::LoadLibrary{"C:\\nowhere\\none.qvbdll"}, "The file does not exist."},
        {Cmd::RemoveInstance{BySerial(0)}, "no instance has the serial 0"},
        {Cmd::ShowWindow{"Mixer", true}, "no window \"Mixer\""},
        {Cmd::Undo{}, "nothing to undo"},
        {Cmd::OpenSession{"C:\\nowhere\\none.tavrin", true}, "none.tavrin"},
        {Cmd::SaveSession{"C:\\nowhere\\none.tavrin"}, "could not save the session:\n\n"},
    };
    // Taken before the first case and compared after each one, so a change is reported at the
    // command that caused it.
    const TransportSettings settings = host.transport.Settings();
    const double now = host.transport.Now();
    for (const auto& c : cases) {
        const CommandTicket ticket = h.Post(c.command);
        host.ApplyCommands();
        const CommandResult result = host.commands.Result(ticket);
        // Any kind of refusal will do here; what tells the cases apart is the reason.
        EXPECT_TRUE(IsRefusal(result.state)) << CommandName(c.command.kind());
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        // Nothing moved.
        ASSERT_EQ(host.instances.size(), 1u) << CommandName(c.command.kind());
        // The counts are asserted, not just expected, because the lines below read from the
        // instance and would reach into a destroyed one if a case had removed it.
        ASSERT_EQ(host.modules.size(), 1u);
        EXPECT_EQ(h.Text("level"), "4");
        EXPECT_EQ(h.Text("mode"), "0");
        EXPECT_EQ(h.r.instance->layerProperty->value, 0);
        EXPECT_TRUE(host.transport.Settings() == settings);
        EXPECT_EQ(host.transport.Now(), now);
        EXPECT_EQ(host.outputWidth, 0);
    }
}

TEST(Commands, WhatAnEarlierCommandTookAwayIsRefusedLater) {
    CommandHost h;
    HostApp& host = h.host();
    // The path is copied into a string of its own, since the module that holds it is unloaded
    // further down while the path is still needed.
    const std::string library = host.modules[0]->path;
    const CommandTicket add = h.Post(Cmd::AddInstance{library});
    // The serial is read while posting, before anything is applied. The instance is still there
    // for both commands then, although the second one will find it gone by the time its turn
    // comes.
    const CommandTicket remove = h.Post(Cmd::RemoveInstance{BySerial(h.serial())});
    const CommandTicket set = h.Post(Cmd::SetValue{BySerial(h.serial()), "level", "1"});
    host.ApplyCommands();
    EXPECT_TRUE(IsDone(host, add));
    EXPECT_TRUE(IsDone(host, remove));
    EXPECT_TRUE(IsRefusal(host.commands.Result(set).state));
    // One was added and one removed, so the instance left is the new one and not the one the
    // fixture loaded.
    ASSERT_EQ(host.instances.size(), 1u);

    const CommandTicket unload = h.Post(Cmd::UnloadLibrary{library});
    const CommandTicket again = h.Post(Cmd::AddInstance{library});
    host.ApplyCommands();
    EXPECT_TRUE(IsDone(host, unload));
    EXPECT_EQ(host.commands.Result(again).state, CommandResult::State::Refused);
    // Unloading the library took the remaining instance with it, without a command to remove it.
    EXPECT_TRUE(host.instances.empty());
    EXPECT_TRUE(host.modules.empty());
    EXPECT_EQ(host.commands.Result(again + 1000).state, CommandResult::State::Unknown);
}

TEST(Commands, OnlyTheLastResultsAreKept) {
    // A bare queue without a host: the loop plays the host's part by taking what was posted and
    // finishing each ticket itself.
    CommandQueue queue;
    CommandTicket first = 0, last = 0;
    std::vector<PostedCommand> taken;
    // Ten more than the queue keeps, so the ten oldest results must have been dropped by the end.
    for (std::size_t i = 0; i < CommandQueue::kKeptResults + 10; ++i) {
        last = queue.Post(Cmd::Play{}, CommandSender::Script);
        // 0 stands for "not set yet", which works because a ticket is never 0.
        if (!first) first = last;
        queue.TakePosted(&taken);
        for (const PostedCommand& p : taken) {
            CommandResult done;
            done.state = CommandResult::State::Done;
            queue.Finish(p.ticket, done);
        }
    }
    EXPECT_EQ(queue.Result(first).state, CommandResult::State::Unknown);
    EXPECT_EQ(queue.Result(last).state, CommandResult::State::Done);
    // The oldest result still kept. Tickets rise by one, so with N kept and N + 10 posted, last is
    // first + N + 9, and this is first + 10.
    EXPECT_EQ(queue.Result(last - CommandQueue::kKeptResults + 1).state, CommandResult::State::Done);
}
