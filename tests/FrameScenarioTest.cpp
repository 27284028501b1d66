// One scenario of whole frames, with every kind of property, two libraries,
// two instances of one, a reported change, a layer switch and DMX driving
// values: the calls each block receives must be exactly those recorded in
// tests/data/frame_scenario_calls.txt, in-process and isolated alike. Any
// change in what Tavrin sends, or in which order, shows here first.
#include <cstdio>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/BlockTestHelpers.h"
#include "tests/support/DmxTestPackets.h"
#include "dmx/DmxReceiver.h"
#include "tests/support/UiDriver.h"

namespace {
std::string TempFile(const std::string& name) { return TestTempFile("tavrin-scenario", name); }


// Pointers differ from run to run, and the block's path from checkout to checkout.
Log Masked(Log log, const std::string& blockPath) {
    static const std::regex address("\\b[0-9A-Fa-f]{16}\\b");
    for (std::string& line : log) {
        line = std::regex_replace(line, address, "ptr");
        // Each search starts again at the front of the line, which ends because the replacement
        // cannot contain the path. An empty blockPath would be found for ever, so it must not be
        // empty.
        for (std::size_t at = line.find(blockPath); at != std::string::npos; at = line.find(blockPath))
            line.replace(at, blockPath.size(), "<block>");
    }
    return log;
}

// id, type, value, enums, array count, range, DMX offset, readable
const char* const kSetupA =
    "property\tlayerlayerlayer\tint\t0\tIntro, Main\t0\t-\t-1\t0\n"
    "property\tspeed\tfloat\t0.5\t-\t0\t0,2\t0\t0\n"
    "property\tcount\tint\t3\t-\t0\t-\t1\t0\n"
    "property\tmode\tenum\t1\tSoft, Hard, Loud\t0\t-\t2\t0\n"
    "property\tasset\tresource\t0\ta.png, b.png\t0\t-\t-1\t0\n"
    "property\toffset\tfloat2\t0.1, 0.2\t-\t0\t-1,1\t3\t0\n"
    "property\tpos\tfloat3\t1, 2, 3\t-\t0\t-\t-1\t0\n"
    "property\tvec\tfloat4\t1, 2, 3, 4\t-\t0\t-\t-1\t0\n"
    "property\ttint\tcolour\t1, 0.5, 0.25, 1\t-\t0\t-\t5\t0\n"
    "property\ttitle\tstring\thello\t-\t0\t-\t-1\t0\n"
    "property\tpose\tposquat\t0, 0, 0, 0, 0, 0, 1\t-\t0\t-\t-1\t0\n"
    "property\tcam\tcameraparams\t0, 0, -5, 0, 0, 0, 1, 1, 1, 0.1, 100, 0, 0\t-\t0\t-\t-1\t0\n"
    "property\tbones\tposrotscale\t\t-\t3\t-\t-1\t0\n"
    "property\tquats\tposquatscale\t\t-\t2\t-\t-1\t0\n"
    "property\tmats\tmatrix4x4\t\t-\t2\t-\t-1\t0\n"
    "property\tportal\timage\t\t-\t0\t-\t-1\t0\n"
    "property\tfps\tfloat\t60\t-\t0\t-\t-1\t1\n"
    "layer\t{intro}\tspeed,portal,tint,title,fps\n"
    "layer\t{main}\t-\n"
    "changed\t1\n";

const char* const kSetupB =
    "property\tgain\tfloat\t1\t-\t0\t0,4\t-1\t0\n"
    "property\tsource\timage\t\t-\t0\t-\t-1\t0\n"
    "property\tlabel\tstring\tb\t-\t0\t-\t-1\t0\n";

// What the scenario asks of the host's DMX side.
struct ScenarioDriver {
    explicit ScenarioDriver(HostApp& host) : host(host) {}
    // A name that does not parse returns false before StartDmx is reached, so an unset id is never
    // used.
    bool StartUniverse(const char* name) {
        DmxUniverseId id;
        return ParseDmxUniverse(name, &id) && host.StartDmx(id);
    }
    // Writes the settings straight into the instance. The parse result is not looked at here, so
    // name must be one that StartUniverse has accepted.
    void FollowUniverse(std::size_t instance, const char* name, int startAddress) {
        DmxInstanceSettings& s = host.instances[instance]->inputs->dmx;
        ParseDmxUniverse(name, &s.universe);
        s.hasUniverse = true;
        s.control = true;
        s.startAddress = startAddress;
        s.frameNumber = 0;
    }
    void Deliver(DmxProtocol protocol, const DmxTestBytes& packet) {
        host.inputs.dmx.Receiver()->Deliver(protocol, packet.data(), packet.size());
    }
    HostApp& host;
};

// Both instances of library A write into one log, so a also fixes the order in which their calls
// interleave.
struct ScenarioLogs {
    Log a, b;
};

// Library A in-process or isolated; library B always in-process.
ScenarioLogs RunScenario(bool isolatedA) {
    const std::string setupA = TempFile("a.txt"), setupB = TempFile("b.txt"), mirror = TempFile("a-calls.txt");
    WriteTextFile(setupA, kSetupA);
    WriteTextFile(setupB, kSetupB);
    DeleteFileA(mirror.c_str());
    const std::string pathA = TestBlockPath("recorder"), pathB = TestBlockPath("recorder_by_id_only");
    Recorder recorderA(pathA), recorderB(pathB);
    if (!isolatedA) recorderA.ApplySetup(setupA);
    recorderB.ApplySetup(setupB);
    ScenarioLogs logs;
    {
        TestHost test(640, 480);
        UiDriver ui(test);
        ScenarioDriver drive(test.host());
        HostApp& host = test.host();
        EXPECT_TRUE(drive.StartUniverse("artnet:1"));
        if (isolatedA) {
            // The isolated library takes its setup and log path from the environment, not from
            // ApplySetup. Both variables are cleared again right after the first load, so they do
            // not reach library B.
            SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", setupA.c_str());
            SetEnvironmentVariableA("TAVRIN_RECORDER_LOG", mirror.c_str());
        }
        EXPECT_TRUE(host.LoadBlock(pathA.c_str(), isolatedA)) << host.loadFailure;
        SetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", nullptr);
        SetEnvironmentVariableA("TAVRIN_RECORDER_LOG", nullptr);
        EXPECT_TRUE(host.LoadBlock(pathB.c_str())) << host.loadFailure;
        // The order of loading fixes the indices used below: 0 and 2 are library A, 1 is library
        // B.
        EXPECT_TRUE(host.LoadBlock(pathA.c_str(), isolatedA)) << host.loadFailure;
        EXPECT_EQ(host.instances.size(), 3u);
        ui.Frame();
        ui.Frame();  // the change A reported is taken: a new mirror

        // Edits, as the widgets make them.
        BlockInstance* a0 = host.instances[0];
        // The casts and the unchecked results of FindProperty rely on the names and types in the
        // setup texts: speed is a float, title a string, count an int.
        static_cast<VornalExposedPropertyFloat*>(FindProperty(*a0, "speed"))->Values()[0] = 1.25f;
        std::snprintf(static_cast<VornalExposedPropertyString*>(FindProperty(*a0, "title"))->editBuffer,
                      sizeof VornalExposedPropertyString::editBuffer, "%s", "world");
        static_cast<VornalExposedPropertyInt*>(FindProperty(*host.instances[2], "count"))->value = 9;
        static_cast<VornalExposedPropertyFloat*>(FindProperty(*host.instances[1], "gain"))->Values()[0] = 2.5f;
        ui.Frame();

        a0->layerProperty->value = 1;  // "Main"
        ui.Frame();
        ui.Frame();

        // DMX drives the first instance from channel 10.
        drive.FollowUniverse(0, "artnet:1", 10);
        const DmxTestBytes packet = ArtDmxPacket(1, 64);
        // Delivered before the next frame, without a socket, so the moment at which the values
        // arrive is the same in each run.
        drive.Deliver(DmxProtocol::ArtNet, packet);
        ui.Frame();
        ui.Frame();

        a0->layerProperty->value = 0;
        ui.Frame();
        // The host goes before the logs are read, so the calls made at shutdown are in them too.
        test.Destroy();
    }
    // The recorder in this process does not see the calls of an isolated library, so those come
    // from the mirror file.
    logs.a = isolatedA ? ReadTextLines(mirror) : recorderA.Log();
    logs.b = recorderB.Log();
    logs.a = Masked(logs.a, pathA);
    logs.b = Masked(logs.b, pathB);
    return logs;
}

std::string BesideTests(const char* name) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir = exe;
    // Keeps the last separator. With none, npos + 1 is 0 and the bare name is left.
    dir.resize(dir.find_last_of("\\/") + 1);
    return dir + name;
}

// Returns the lines between the heading for section and the next heading. An unknown section gives
// an empty log, which ExpectSameLog reports by its size unless actual is empty too.
Log Expected(const Log& recorded, const char* section) {
    Log out;
    bool in = false;
    for (const std::string& line : recorded) {
        if (line.rfind("== ", 0) == 0) {
            in = line == std::string("== ") + section;
            continue;
        }
        if (in) out.push_back(line);
    }
    return out;
}

// ASSERT_EQ leaves only this function, so one differing log does not stop the comparisons that
// follow in the test.
void ExpectSameLog(const Log& actual, const Log& expected, const char* what) {
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << what << ", call " << i;
    EXPECT_EQ(actual.size(), expected.size()) << what;
}
}  // namespace

TEST(FrameScenario, EveryBlockReceivesTheRecordedCallsInProcessAndIsolated) {
    const ScenarioLogs inProcess = RunScenario(false);
    const ScenarioLogs isolated = RunScenario(true);
    // TAVRIN_RECORD_SCENARIO=FILE writes what this build sends, to compare by hand.
    char out[MAX_PATH];
    // The call returns 0 for a missing variable, and 0 - 1 wraps to the largest DWORD and fails
    // the test. A path too long returns at least MAX_PATH + 1, which fails too; lengths 1 to 259
    // pass.
    if (GetEnvironmentVariableA("TAVRIN_RECORD_SCENARIO", out, MAX_PATH) - 1 < MAX_PATH - 1) {
        std::ofstream file(out, std::ios::binary);
        file << "== library A\n";
        for (const std::string& line : inProcess.a) file << line << "\n";
        file << "== library B\n";
        for (const std::string& line : inProcess.b) file << line << "\n";
    }
    const Log recorded = ReadTextLines(BesideTests("frame_scenario_calls.txt"));
    ASSERT_FALSE(recorded.empty()) << "frame_scenario_calls.txt is missing beside the test";
    // Two empty logs would compare equal, so a scenario that hardly ran must fail here.
    ASSERT_GT(inProcess.a.size(), 200u);
    ExpectSameLog(inProcess.a, Expected(recorded, "library A"), "library A in-process");
    ExpectSameLog(inProcess.b, Expected(recorded, "library B"), "library B");
    // The isolated run is held to the same recorded section, so running a library apart may not
    // change what it receives.
    ExpectSameLog(isolated.a, Expected(recorded, "library A"), "library A isolated");
    ExpectSameLog(isolated.b, Expected(recorded, "library B"), "library B beside isolated A");
}
