// What drives a property is answered in one place: each editor row names it
// ("(driven by DMX)", "… OSC", "… automation", "… audio"), and a cue fades
// none of those properties, only the one nothing drives.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cues/Cue.h"
#include "inputs/InstanceSerials.h"
#include "inputs/PropertyDrivers.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/OscTestPackets.h"
#include "tests/support/UiDriver.h"

namespace {
// One second of a full-scale 200 Hz sine, 48 kHz mono 16-bit: a sound that plays.
std::string WriteSine(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + std::to_string(GetCurrentProcessId()) + "-" + name;
    const std::uint32_t rate = 48000, frames = rate, bytes = frames * 2;
    std::vector<std::uint8_t> wav;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto put16 = [&](std::uint16_t v) {
        wav.push_back(static_cast<std::uint8_t>(v));
        wav.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    tag("RIFF");
    put32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(bytes);
    for (std::uint32_t k = 0; k < frames; ++k)
        put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(32000.0 * std::sin(2.0 * 3.14159265358979 * 200.0 * k / rate))));
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    return path;
}

RecorderPropertySpec Unit(const char* id, int dmxOffset) {
    RecorderPropertySpec s = Spec(id, "float", "0.5");
    s.writesRange = 1;
    s.rangeMax = 1.0f;
    s.dmxOffset = dmxOffset;
    return s;
}
}  // namespace

TEST(PropertyDrivers, EachRowNamesItsDriverAndACueFadesNoneOfThem) {
    Recorder recorder{TestBlockPath("recorder")};
    recorder.AddProperty(Unit("dmxed", 0));
    for (const char* id : {"osced", "waved", "sounded", "free"}) recorder.AddProperty(Unit(id, -1));
    TestHost test{1024, 768};
    HostApp& host = test.host();
    ASSERT_TRUE(host.LoadBlock(TestBlockPath("recorder").c_str()));
    BlockInstance& instance = *host.instances[0];
    InstanceInputs& inputs = *instance.inputs;

    DmxUniverseId universe;
    ASSERT_TRUE(ParseDmxUniverse("artnet:1", &universe));
    ASSERT_TRUE(host.StartDmx(universe));
    inputs.dmx.control = true;
    // A fader moving on a desk: a message before every frame.
    const OscTestPacket osc = OscTestPacket().Str("/tavrin/0/osced").Str(",f").F32(0.25f);
    const auto streamOsc = [&] { host.inputs.osc.Deliver(osc.b.data(), osc.b.size()); };
    AutomationSettings wave;
    wave.on = true;
    wave.shape = AutomationShape::Square;
    inputs.automation.Set("waved", wave);
    AudioMappingSettings sound;
    ASSERT_TRUE(ParseAudioSource("level", &sound.source));
    inputs.audio.Set("sounded", sound);
    const std::string sine = WriteSine("drivers-sine.wav");
    AudioInputSettings file;
    file.file = sine;
    ASSERT_TRUE(host.inputs.audio.Open(file)) << host.inputs.audio.error;

    UiDriver ui(test);
    const auto frame = [&] {
        streamOsc();
        ui.Frame();
    };
    // A window fits what it holds a frame or two after a row grows.
    for (int k = 0; k < 30; ++k) frame();
    for (const char* line : {"(driven by DMX)", "(driven by OSC)", "(driven by automation)", "(driven by audio)"})
        EXPECT_TRUE(ui.Shows(line)) << line << " in\n" << ui.Shown();
    std::size_t named = 0;
    for (std::size_t at = ui.Shown().find("(driven by"); at != std::string::npos; at = ui.Shown().find("(driven by", at + 1))
        ++named;
    EXPECT_EQ(named, 4u) << "the free row names no driver:\n" << ui.Shown();

    // A cut to 0.875 for all five: only the free one takes it.
    const auto value = [&](const char* id) {
        return static_cast<VornalExposedPropertyFloat*>(FindProperty(instance, id))->Values()[0];
    };
    const float osced = value("osced");
    EXPECT_FLOAT_EQ(osced, 0.25f);
    Cue cue;
    for (const char* id : {"dmxed", "osced", "waved", "sounded", "free"}) cue.values.push_back({SerialOf(instance), false, id, "0.875"});
    host.cues.Replace({cue});
    // Fired right after a message has arrived, however slow the frames.
    streamOsc();
    FrameStart start;
    host.inputs.ApplyAtFrameStart(host.instances, start);
    ASSERT_EQ(host.Apply(Cmd::CueGo{}).state, CommandResult::State::Done);
    frame();
    EXPECT_FLOAT_EQ(value("free"), 0.875f);
    for (const char* id : {"dmxed", "osced", "waved", "sounded"}) EXPECT_NE(value(id), 0.875f) << id << " was faded";
    EXPECT_FLOAT_EQ(value("osced"), osced);

    // Once nothing drives them, the same cue reaches every one.
    host.inputs.audio.Close();
    inputs.automation.Remove("waved");
    inputs.dmx.control = false;
    EXPECT_EQ(DriverOf(host.inputs, instance, *FindProperty(instance, "dmxed")), PropertyDriver::None);
    ASSERT_EQ(host.Apply(Cmd::CueGo{}).state, CommandResult::State::Refused) << "the last cue fired";
    ASSERT_EQ(host.Apply(Cmd::FireCue{"1"}).state, CommandResult::State::Done);
    ui.Frame();
    for (const char* id : {"dmxed", "waved", "sounded", "free"}) EXPECT_FLOAT_EQ(value(id), 0.875f) << id;
    std::remove(sine.c_str());
}
