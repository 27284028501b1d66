// What drives an instance belongs to the instance: DMX settings are made and
// ended with it, name their universe by protocol and number, and go into and
// out of sessions with it.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "app/Session.h"
#include "dmx/DmxReceiver.h"
#include "inputs/InstanceInputs.h"
#include "inputs/SavedInputs.h"
#include "sources/ImageSourceKinds.h"
#include "tests/support/BlockTestHelpers.h"
#include "tests/support/DmxTestPackets.h"

namespace {
// The process id in the name keeps two test processes that run at once off each other's files.
// GetTempPathA ends its result with a backslash, so the name follows directly. The file is the
// caller's to delete.
std::string TempPath(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// A text that does not parse fails the test here but still returns an id, because gtest's ASSERT
// macros cannot be used in a function that returns a value.
DmxUniverseId Universe(const char* text) {
    DmxUniverseId id;
    EXPECT_TRUE(ParseDmxUniverse(text, &id)) << text;
    return id;
}

// A recorder whose "level" (0 to 1) DMX drives from the first channel of its start address.
struct DmxHost {
    // The property is added before the tests load the recorder, so it is there when the block is
    // asked for its properties. Its default of 0 is what an instance that nothing drives reads
    // back.
    DmxHost() {
        RecorderPropertySpec level = Spec("level", "float", "0");
        level.writesRange = 1;
        level.rangeMax = 1.0f;
        level.dmxOffset = 0;
        r.recorder.AddProperty(level);
    }
    HostApp& host() { return r.bare.host; }
    // The reference points into the instance's own inputs. Opening a session replaces the
    // instances, so fetch it again afterwards instead of keeping it.
    DmxInstanceSettings& Settings(std::size_t instance) { return host().instances[instance]->inputs->dmx; }
    float Level(std::size_t instance) {
        // The cast is unchecked and holds because the constructor declares "level" as a float;
        // change that type and this line must change with it.
        return static_cast<VornalExposedPropertyFloat*>(FindProperty(*host().instances[instance], "level"))->Values()[0];
    }
    // One frame on `universe` whose first slot is `value`.
    void Send(const char* universe, std::uint8_t value) {
        // The sequence goes up before use, so the first packet carries 1: in Art-Net a sequence of
        // 0 means that ordering is switched off. One counter serves all the universes a test sends
        // to.
        DmxTestBytes packet = ArtDmxPacket(Universe(universe).universe, 8, ++sequence);
        // An ArtDmx header is 18 bytes long, so DMX address 1 sits at byte 18 and address n at
        // byte 17 + n.
        packet[18] = value;
        // The packet is handed straight to the receiver, with no socket or waiting. The tests then
        // call ApplyAtFrameStart, which carries the value to the property.
        host().inputs.dmx.Receiver()->Deliver(DmxProtocol::ArtNet, packet.data(), packet.size());
    }
    RecorderHost r;
    std::uint8_t sequence = 0;
};
}  // namespace

TEST(InstanceInputs, StoppingOneUniverseLeavesTheInstancesOfAnotherOnTheirOwn) {
    DmxHost d;
    // The order matters: artnet:1 is started first, so it is the one new instances take up. The
    // third universe is there to move into the second's place when the first stops.
    for (const char* u : {"artnet:1", "artnet:2", "artnet:3"}) ASSERT_TRUE(d.host().StartDmx(Universe(u)));
    ASSERT_NE(d.r.Load(), nullptr);
    ASSERT_NE(d.r.bare.Load(TestBlockPath("recorder")), nullptr);
    // A new instance follows the first universe running; the second is set to follow artnet:2.
    EXPECT_EQ(DmxUniverseText(d.Settings(0).universe), "artnet:1");
    // Control starts off, and DMX drives nothing until it is on. With both on, the 0 expected of
    // the first instance below must come from its stopped universe and not from control being off.
    d.Settings(0).control = d.Settings(1).control = true;
    d.Settings(1).universe = Universe("artnet:2");

    d.host().inputs.dmx.Stop(Universe("artnet:1"));
    d.Send("artnet:2", 51);
    // 204 of 255 would be 0.8. Once artnet:1 is gone, artnet:3 is second in the list, so an
    // instance that remembered place 1 instead of the universe's name would show 0.8 where 0.2 is
    // expected.
    d.Send("artnet:3", 204);
    d.host().inputs.ApplyAtFrameStart(d.host().instances);
    EXPECT_EQ(DmxUniverseText(d.Settings(1).universe), "artnet:2");
    EXPECT_FLOAT_EQ(d.Level(1), 0.2f);  // 51 of 255: artnet:2's, not the universe now in its list place
    // The instance whose universe stopped waits for it: nothing drives it.
    EXPECT_EQ(DmxUniverseText(d.Settings(0).universe), "artnet:1");
    EXPECT_FLOAT_EQ(d.Level(0), 0.0f);

    // No setting is touched here: the universe running again under the same name is enough for the
    // waiting instance to be driven, and 255 of 255 gives 1.
    ASSERT_TRUE(d.host().StartDmx(Universe("artnet:1")));
    d.Send("artnet:1", 255);
    d.host().inputs.ApplyAtFrameStart(d.host().instances);
    EXPECT_FLOAT_EQ(d.Level(0), 1.0f);
}

TEST(InstanceInputs, ASessionKeepsEachInstancesDmxSettingsAndTheRunningUniverses) {
    DmxHost d;
    for (const char* u : {"artnet:1", "artnet:7"}) ASSERT_TRUE(d.host().StartDmx(Universe(u)));
    ASSERT_NE(d.r.Load(), nullptr);
    ASSERT_NE(d.r.bare.Load(TestBlockPath("recorder")), nullptr);
    // The first instance gets a value unlike the default in each field. The second changes its
    // start address alone, so the session must also keep a control that is off and a universe
    // taken up at loading.
    d.Settings(0).control = true;
    d.Settings(0).startAddress = 17;
    d.Settings(0).universe = Universe("artnet:7");
    d.Settings(1).startAddress = 5;
    const std::string path = TempPath("dmx-session.tavrin");
    std::string error, message;
    ASSERT_TRUE(d.host().SaveSession(path, &error)) << error;

    // Both universes are stopped so that finding them running after the session opens shows that
    // opening it started them.
    for (const char* u : {"artnet:1", "artnet:7"}) d.host().inputs.dmx.Stop(Universe(u));
    ASSERT_TRUE(d.host().OpenSession(path, true, &message)) << message;
    EXPECT_TRUE(message.empty()) << message;
    ASSERT_EQ(d.host().instances.size(), 2u);
    EXPECT_TRUE(d.host().inputs.dmx.Running(Universe("artnet:1")));
    EXPECT_TRUE(d.host().inputs.dmx.Running(Universe("artnet:7")));
    EXPECT_TRUE(d.Settings(0).control);
    EXPECT_EQ(d.Settings(0).startAddress, 17);
    EXPECT_EQ(DmxUniverseText(d.Settings(0).universe), "artnet:7");
    EXPECT_FALSE(d.Settings(1).control);
    EXPECT_EQ(d.Settings(1).startAddress, 5);
    EXPECT_EQ(DmxUniverseText(d.Settings(1).universe), "artnet:1");
    // And it drives from there.
    d.Send("artnet:7", 0);
    DmxTestBytes packet = ArtDmxPacket(7, 32, 99);
    // Address 17 is 16 slots after the first, so its byte is 18 + 16 = 34. The level becomes 102 /
    // 255 = 0.4, which needs the restored universe, start address and control together.
    packet[18 + 16] = 102;  // address 17
    d.host().inputs.dmx.Receiver()->Deliver(DmxProtocol::ArtNet, packet.data(), packet.size());
    d.host().inputs.ApplyAtFrameStart(d.host().instances);
    EXPECT_FLOAT_EQ(d.Level(0), 0.4f);
    DeleteFileA(path.c_str());
}

TEST(InstanceInputs, ASessionOpenedInsteadGivesItsInstancesFreshDmxSettings) {
    DmxHost d;
    ASSERT_TRUE(d.host().StartDmx(Universe("artnet:1")));
    ASSERT_NE(d.r.Load(), nullptr);
    // These settings belong to the instance that the opened session replaces. If any were carried
    // over, control would stay on or the start address would read 17 instead of 1.
    d.Settings(0).control = true;
    d.Settings(0).startAddress = 17;
    // A session written before sessions kept DMX.
    const std::string path = TempPath("dmx-old-session.tavrin");
    std::string error, message;
    // The one instance is an empty object with no "dmx" in it. The block's path is escaped because
    // a Windows path's backslashes would otherwise be read as JSON escapes.
    ASSERT_TRUE(WriteFileWhole(path, "{\"tavrinSession\": 1, \"outputWidth\": 320, \"outputHeight\": 240, \"blocks\": [{\"path\": \"" +
                                         JsonEscaped(TestBlockPath("recorder")) + "\", \"instances\": [{}]}]}",
                              &error)) << error;
    ASSERT_TRUE(d.host().OpenSession(path, true, &message)) << message;
    ASSERT_EQ(d.host().instances.size(), 1u);
    EXPECT_FALSE(d.Settings(0).control);
    EXPECT_EQ(d.Settings(0).startAddress, 1);
    EXPECT_EQ(DmxUniverseText(d.Settings(0).universe), "artnet:1");
    DeleteFileA(path.c_str());
}

TEST(InstanceInputs, SessionFilesReadDmxAndRefuseWhatIsNot) {
    Session session;
    std::string error;
    // The object is left open on purpose: each text below adds its own members and the closing
    // brace.
    const char* const head = "{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, ";
    ASSERT_TRUE(SessionFromJson(std::string(head) + R"("dmxUniverses": ["artnet:1", "sacn:3"], "blocks": [{"path": "C:\\b.qvbdll",
        "instances": [{"dmx": {"control": true, "startAddress": 17, "universe": "sacn:3"}}, {}]}]})",
                                "C:\\s", &session, &error)) << error;
    ASSERT_EQ(session.dmxUniverses.size(), 2u);
    EXPECT_EQ(DmxUniverseText(session.dmxUniverses[1]), "sacn:3");
    const SavedInputs& first = session.blocks[0].instances[0].inputs;
    EXPECT_TRUE(first.hasDmx && first.dmx.control && first.dmx.hasUniverse);
    EXPECT_EQ(first.dmx.startAddress, 17);
    EXPECT_EQ(DmxUniverseText(first.dmx.universe), "sacn:3");
    EXPECT_FALSE(session.blocks[0].instances[1].inputs.hasDmx);  // opens with a new instance's settings
    Session back;
    // Comparing the two texts catches a field that is written but not read back. A field that is
    // never written would pass, which is why the values are also checked one by one above.
    ASSERT_TRUE(SessionFromJson(SessionToJson(session), "C:\\s", &back, &error)) << error;
    EXPECT_EQ(SessionToJson(back), SessionToJson(session));

    // Each row breaks one thing, and "what" is the part of the error that must name it. A DMX
    // universe has 512 addresses counted from 1, so 513 and 0 lie just outside either end; sACN
    // universes also start at 1, and 99999 is beyond Art-Net's 32767.
    const struct {
        const char* what;
        const char* json;
    } bad[] = {
        {"list of DMX universes", R"("dmxUniverses": "artnet:1", "blocks": [])"},
        {"DMX universe", R"("dmxUniverses": ["artnet:99999"], "blocks": [])"},
        {"\"dmx\"", R"("blocks": [{"path": "b", "instances": [{"dmx": 1}]}])"},
        {"DMX control", R"("blocks": [{"path": "b", "instances": [{"dmx": {"control": "yes"}}]}])"},
        {"DMX start address", R"("blocks": [{"path": "b", "instances": [{"dmx": {"startAddress": 513}}]}])"},
        {"DMX start address", R"("blocks": [{"path": "b", "instances": [{"dmx": {"startAddress": 0}}]}])"},
        {"DMX universe", R"("blocks": [{"path": "b", "instances": [{"dmx": {"universe": "sacn:0"}}]}])"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(SessionFromJson(std::string(head) + b.json + "}", "C:\\s", &session, &error)) << b.json;
        EXPECT_NE(error.find(b.what), std::string::npos) << b.json << ": " << error;
    }
}

TEST(InstanceInputs, SessionFilesKeepAutomationAndRefuseWhatIsNot) {
    Session session;
    std::string error;
    const char* const head = "{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, ";
    ASSERT_TRUE(SessionFromJson(std::string(head) + R"("blocks": [{"path": "C:\\b.qvbdll", "instances": [{"automation": [
        {"property": "level", "on": true, "shape": "random", "rate": 2, "perLoop": true, "phase": 0.25,
         "centre": 0.4, "depth": 0.5, "seed": 7, "component": 2}, {"property": "gain"},
        {"property": "tint", "rate": 0.5, "rateIn": "bar"}]}]}]})",
                                "C:\\s", &session, &error)) << error;
    // This reference, and the one to the settings below, point into the session. They are good
    // until the session is read into again, as the loop over the bad texts does, so what uses them
    // comes first.
    const std::vector<PropertyAutomation>& read = session.blocks[0].instances[0].inputs.automation;
    ASSERT_EQ(read.size(), 3u);
    const AutomationSettings& s = read[0].settings;
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.rateIn, AutomationRateUnit::Loop);  // an older session's "perLoop"
    EXPECT_EQ(read[2].settings.rateIn, AutomationRateUnit::Bar);
    // The file's word "random" stands for SmoothRandom; the name in the code and the word in the
    // file differ, and sessions depend on the word.
    EXPECT_EQ(s.shape, AutomationShape::SmoothRandom);
    // Exact comparison is right for these doubles: the same decimal text gives the same double in
    // the JSON and in the source.
    EXPECT_EQ(s.rate, 2.0);
    EXPECT_EQ(s.phase, 0.25);
    EXPECT_EQ(s.centre, 0.4);
    EXPECT_EQ(s.depth, 0.5);
    EXPECT_EQ(s.seed, 7u);
    EXPECT_EQ(s.component, 2);
    EXPECT_EQ(read[1].settings, AutomationSettings());  // what is left out keeps a new automation's
    Session back;
    ASSERT_TRUE(SessionFromJson(SessionToJson(session), "C:\\s", &back, &error)) << error;
    EXPECT_EQ(SessionToJson(back), SessionToJson(session));
    InstanceInputs inputs;
    // The inputs are restored from the session that was written and read again, so the settings
    // found have been through the file's text as well as the restore.
    RestoreInputs(back.blocks[0].instances[0].inputs, &inputs);
    ASSERT_NE(inputs.automation.Find("level"), nullptr);
    EXPECT_EQ(*inputs.automation.Find("level"), s);

    // One fault a row: a list that is not a list, a missing property, unknown words, wrong types
    // and numbers out of range. A 1 does not pass for true, and component 16 is already too high.
    const char* const bad[] = {
        R"({"automation": {"property": "level"}})",
        R"({"automation": [{"on": true}]})",
        R"({"automation": [{"property": "level", "shape": "wobble"}]})",
        R"({"automation": [{"property": "level", "rate": "fast"}]})",
        R"({"automation": [{"property": "level", "centre": 1.5}]})",
        R"({"automation": [{"property": "level", "seed": -1}]})",
        R"({"automation": [{"property": "level", "component": 16}]})",
        R"({"automation": [{"property": "level", "on": 1}]})",
        R"({"automation": [{"property": "level", "rateIn": "week"}]})",
    };
    for (const char* instance : bad) {
        const std::string json = std::string(head) + R"("blocks": [{"path": "b", "instances": [)" + instance + "]}]}";
        EXPECT_FALSE(SessionFromJson(json, "C:\\s", &session, &error)) << instance;
        // Looking for the section's name is enough here, since the rows fail for different reasons
        // but all inside "automation".
        EXPECT_NE(error.find("automation"), std::string::npos) << instance << ": " << error;
    }
}

TEST(InstanceInputs, SessionFilesKeepTheSoundTheTempoAndAudioMappingsAndRefuseWhatIsNot) {
    Session session;
    std::string error;
    const char* const head = "{\"tavrinSession\": 1, \"outputWidth\": 4, \"outputHeight\": 4, ";
    // The first mapping sets every field unlike the second, which gives a property and a source
    // alone and so shows what the reader fills in.
    ASSERT_TRUE(SessionFromJson(std::string(head) + R"("audioInput": {"device": "Line In", "bandEdges": [150, 3000]},
        "tempo": {"bpm": 128.5, "follow": true}, "blocks": [{"path": "C:\\b.qvbdll", "instances": [{"audio": [
        {"property": "level", "source": "band3", "gain": 2, "attack": 0.1, "release": 0.5, "low": 1, "high": 4,
         "on": false, "component": 1}, {"property": "tint", "source": "onset"}]}]}]})",
                                "C:\\s", &session, &error)) << error;
    // Naming a device makes the input live. A file is the other choice, and a text that gives both
    // is refused below.
    EXPECT_TRUE(session.hasAudioInput && session.audioInput.live);
    EXPECT_EQ(session.audioInput.device, "Line In");
    EXPECT_EQ(session.audioInput.lowEdgeHz, 150.0);
    EXPECT_EQ(session.audioInput.highEdgeHz, 3000.0);
    EXPECT_TRUE(session.hasTempo && session.tempoFollow);
    EXPECT_EQ(session.tempoBpm, 128.5);
    const std::vector<PropertyAudio>& read = session.blocks[0].instances[0].inputs.audio;
    ASSERT_EQ(read.size(), 2u);
    const AudioMappingSettings& a = read[0].settings;
    EXPECT_EQ(AudioSourceName(a.source), "band3");
    // Giving "low" and "high" is what turns wholeRange off; the second mapping leaves them out and
    // keeps it on.
    EXPECT_TRUE(!a.on && !a.wholeRange && a.gain == 2.0 && a.attack == 0.1 && a.release == 0.5 && a.low == 1.0 &&
                a.high == 4.0 && a.component == 1);
    EXPECT_EQ(AudioSourceName(read[1].settings.source), "onset");
    EXPECT_TRUE(read[1].settings.on && read[1].settings.wholeRange);  // what is left out: on, the whole range
    Session back;
    ASSERT_TRUE(SessionFromJson(SessionToJson(session), "C:\\s", &back, &error)) << error;
    EXPECT_EQ(SessionToJson(back), SessionToJson(session));

    // The band edges must be two and rising, and [10, 200] is refused though it rises, so the
    // values have limits too. A tempo of 10 fails as a number and "fast" as a type.
    const char* const bad[] = {
        R"("audioInput": {"device": "x", "bandEdges": [5000, 200]})",
        R"("audioInput": {"device": "x", "bandEdges": [10, 200]})",
        R"("audioInput": {"device": "x", "bandEdges": [200]})",
        R"("audioInput": {"file": "a.wav", "device": "x"})",
        R"("audioInput": {"file": ""})",
        R"("tempo": {"bpm": 10})",
        R"("tempo": {"bpm": "fast"})",
        R"("tempo": {"bpm": 120, "follow": 1})",
        R"("blocks": [{"path": "b", "instances": [{"audio": [{"property": "level", "source": "loudness"}]}]}])",
        R"("blocks": [{"path": "b", "instances": [{"audio": [{"property": "level", "source": "level", "gain": -1}]}]}])",
    };
    for (const char* part : bad) {
        const std::string json = std::string(head) + part + "}";
        EXPECT_FALSE(SessionFromJson(json, "C:\\s", &session, &error)) << part;
        EXPECT_FALSE(error.empty()) << part;
    }
}

TEST(InstanceInputs, EverySourceKindIsOneEntryAndComesBackFromASession) {
    // Settings unlike a new input's, for whichever kind reads them.
    ImageSourceSettings unusual;
    unusual.pattern = TestPattern::Checker;
    unusual.width = 320;
    unusual.height = 200;
    unusual.path = "C:\\pictures\\frame_0001.png";
    unusual.rate = 12.5;
    unusual.offsetSeconds = 0.75;
    unusual.speed = -2.0;
    unusual.loop = false;
    unusual.fit = true;
    unusual.eightBit = true;
    unusual.instancePlace = 1;
    std::set<std::string> keys, names;
    // The cast needs the kinds to run from 0 without gaps, with kImageSourceKindCount one past the
    // last.
    for (int k = 0; k < kImageSourceKindCount; ++k) {
        const auto kind = static_cast<ImageSourceKind>(k);
        const ImageSourceKindEntry& entry = KindEntry(kind);
        EXPECT_EQ(entry.kind, kind);
        // Comparing addresses shows that the key leads to the very same table entry, not to
        // another with equal contents. A new kind therefore needs an entry at its own place, with
        // a key and a name no other kind has.
        EXPECT_EQ(KindEntryWithKey(entry.key), &entry);
        keys.insert(entry.key);
        names.insert(entry.name);

        SavedInputs saved;
        SavedImageInput input;
        input.propertyId = "portal";
        input.settings = unusual;
        // The kind is set after the copy, which would otherwise overwrite it with the kind in the
        // shared settings.
        input.settings.kind = kind;
        saved.images.push_back(input);
        nlohmann::json written;
        WriteSavedInputs(saved, &written);
        SavedInputs read;
        std::string error;
        ASSERT_TRUE(ReadSavedInputs(written, "C:\\s", &read, &error)) << entry.key << ": " << error;
        ASSERT_EQ(read.images.size(), 1u) << entry.key;
        nlohmann::json again;
        WriteSavedInputs(read, &again);
        // The written forms are compared, not the settings, because a kind need not write the
        // settings it has no use for, and those would not come back.
        EXPECT_EQ(again, written) << entry.key;  // what a kind writes, it reads back whole
        EXPECT_EQ(read.images[0].settings.kind, kind);
        if (entry.readsFile) {
            EXPECT_EQ(read.images[0].settings.path, unusual.path) << entry.key;
        }
    }
    // A set drops duplicates, so two kinds sharing a key or a name would leave fewer entries than
    // there are kinds.
    EXPECT_EQ(keys.size(), static_cast<std::size_t>(kImageSourceKindCount));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kImageSourceKindCount));
    // An unknown key gives null and not some default kind, so callers must check before using the
    // entry.
    EXPECT_EQ(KindEntryWithKey("slideshow"), nullptr);
}
