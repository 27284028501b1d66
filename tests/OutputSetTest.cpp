// The host's output windows without a person: each keeps showing its
// instance while instances before it go, and the test card once its own is
// gone; one that asks for its monitor's size gives the host's output that
// size; a list the command refuses changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "inputs/InstanceSerials.h"
#include "outputs/OutputSet.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/TestSupport.h"

namespace {
HostCommand OutputsCommand(const std::string& text) { return Cmd::SetOutputs{text}; }
}  // namespace

TEST(Outputs, AnOutputFollowsItsInstanceAndShowsTheCardOnceItIsGone) {
    TestHost test(640, 480);
    HostApp& host = test.host();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_EQ(host.Apply(OutputsCommand(R"([{"show": 2, "monitor": 1}, {"show": 1, "monitor": 1, "fit": "1:1"}])")).state,
              CommandResult::State::Done);
    host.RenderFrame();
    ASSERT_EQ(host.outputs.Settings().size(), 2u);
    const std::uint64_t second = SerialOf(*host.instances[1]);

    host.Apply(Cmd::RemoveInstance{BySerial(SerialOf(*host.instances[0]))});
    host.RenderFrame();
    EXPECT_EQ(host.outputs.Settings()[0].instance, 1) << "the third instance is the second now";
    EXPECT_EQ(host.outputs.Settings()[1].instance, 0);
    EXPECT_EQ(host.outputs.Settings()[1].fit, OutputFit::OneToOne);

    host.Apply(Cmd::RemoveInstance{BySerial(second)});
    host.RenderFrame();
    EXPECT_EQ(host.outputs.Settings()[1].show, OutputTarget::Kind::TestCard);
    EXPECT_EQ(host.outputs.Settings()[0].instance, 0);
    ASSERT_FALSE(host.outputs.Lines().empty());
    EXPECT_EQ(host.outputs.Lines().back(), "Output 2: its instance was removed; it shows the test card.");
    for (int k = 0; k < 3; ++k) host.RenderFrame();
    EXPECT_EQ(host.outputs.Settings()[0].instance, 0) << "a frame without a change moves nothing";

    // Refused whole: the windows stay as they were.
    const CommandResult refused = host.Apply(OutputsCommand(R"([{"show": 0, "monitor": 0}])"));
    EXPECT_EQ(refused.state, CommandResult::State::Refused);
    EXPECT_EQ(host.outputs.Settings().size(), 2u);
    host.Apply(OutputsCommand("[]"));
    EXPECT_TRUE(host.outputs.Empty());
}

TEST(Outputs, TheMonitorsAreListedAtStartBeforeAnyOutput) {
    TestHost test(640, 480);
    ASSERT_TRUE(test.host().outputs.Empty());
    ASSERT_FALSE(test.host().outputs.Monitors().empty());
    const auto& monitors = test.host().outputs.Monitors();
    EXPECT_TRUE(std::any_of(monitors.begin(), monitors.end(), [](const MonitorInfo& m) { return m.primary; }));
}

TEST(Outputs, OneThatAsksForItsMonitorsSizeGivesItToTheOutput) {
    TestHost test(640, 480);
    HostApp& host = test.host();
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
    ASSERT_EQ(host.Apply(OutputsCommand(R"([{"show": 0, "monitor": 1, "outputSize": true}])")).state,
              CommandResult::State::Done);
    const MonitorInfo& monitor = host.outputs.Monitors().at(0);
    host.RenderFrame();
    EXPECT_EQ(host.blockOutput->width, monitor.width);
    EXPECT_EQ(host.blockOutput->height, monitor.height);
    // A monitor asked for that is not there: the primary, and a line that says so, also once the window keeps no more lines.
    for (int round = 0; round < 12; ++round) {
        host.Apply(OutputsCommand("[]"));
        const CommandResult moved = host.Apply(OutputsCommand(R"([{"show": 0, "monitor": 9}])"));
        EXPECT_EQ(moved.state, CommandResult::State::Done);
        EXPECT_NE(moved.reason.find("Output 1: there is no monitor 9; it shows on monitor"), std::string::npos)
            << "round " << round << ": " << moved.reason;
    }
    EXPECT_GE(host.outputs.MonitorOf(0), 0);
}
