// Cues on a recorder loaded by the host's own loader: fades of each kind and
// curve against the values expected, a cue fired during another's fade, what
// ends a fade, automated properties left alone, the timed cues as a function
// of the clock (a start part-way shows what a whole run shows, a jump back
// arms them), the list as JSON, the commands with undo, and an offline
// render of a session whose cue carries a time, twice, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/HostApp.h"
#include "app/Session.h"
#include "properties/PropertyText.h"
#include "cues/CueJson.h"
#include "cues/CueList.h"
#include "inputs/InstanceSerials.h"
#include "properties/PropertyValues.h"
#include "tests/support/BlockTestHelpers.h"

namespace {
// Tab-separated rows for the recorder block: the layer property, five further properties and two
// layers. The tests work out their fades from the starting values here, such as count 0 and mode 0
// (Soft), so changing a default changes the numbers expected further down.
const char* const kSetup =
    "property\tlayerlayerlayer\tint\t0\tIntro, Main\t0\t-\t-1\t0\n"
    "property\tlevel\tfloat\t1\t-\t0\t0,10\t-1\t0\n"
    "property\ttint\tcolour\t0, 0, 0, 1\t-\t0\t-\t-1\t0\n"
    "property\tcount\tint\t0\t-\t0\t0,100\t-1\t0\n"
    "property\tmode\tenum\t0\tSoft, Hard, Loud\t0\t-\t-1\t0\n"
    "property\tcaption\tstring\thi\t-\t0\t-\t-1\t0\n"
    "layer\t{intro}\t-\n"
    "layer\t{main}\t-\n";

// Holds a cue list of its own, `cues`, beside the one in the host. The fade tests drive this one
// through Frame with times they choose; the command test works on `host.cues` instead, since
// commands act on the host's list.
struct CueHost : RecorderWithSetup {
    CueHost() : RecorderWithSetup(kSetup, "cue") {
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and that
        // does not compile in a constructor.
        EXPECT_TRUE(loaded);
        Set("level", "1");
    }
    std::uint64_t serial() { return SerialOf(*r.instance); }
    // Gives the text form used for saving, in which an enum is its index: a cue written with
    // "Loud" reads back here as "2".
    std::string Text(const char* id) {
        std::string text;
        SavedValueText(*r.P(id), &text);
        return text;
    }
    // The cast is unchecked, so it holds only while kSetup declares level as a float.
    double Level() { return static_cast<VornalExposedPropertyFloat*>(r.P("level"))->Values()[0]; }
    // Returns void so that ASSERT_EQ can be used in it. WriteValueText answers nullptr when the
    // text was accepted, otherwise something to print.
    void Set(const char* id, const std::string& text) { ASSERT_EQ(WriteValueText(*r.P(id), text), nullptr) << id; }
    // A cue value finds its target by the instance's serial and the property's id, so a value
    // built with one CueHost is meant for that host's instance.
    CueValue V(const char* id, const char* text) {
        CueValue v;
        v.instance = serial();
        v.property = id;
        v.text = text;
        return v;
    }
    // A layer value leaves `property` empty: the `layer` flag says what is switched, and the text
    // is the layer's name, not its index.
    CueValue Layer(const char* name) {
        CueValue v;
        v.instance = serial();
        v.layer = true;
        v.text = name;
        return v;
    }
    std::string LayerName() { return r.instance->layerProperty->enums[static_cast<std::size_t>(r.instance->layerProperty->value)]; }
    void Frame(double time) { cues.Apply(host().instances, time); }
    CueList cues;
};

// Makes a cue without a time, to be fired by hand. A test that wants a timed cue has to set both
// `hasAt` and `at` afterwards.
Cue MakeCue(const char* name, double fade, CueCurve curve, std::vector<CueValue> values) {
    Cue c;
    c.name = name;
    c.fade = fade;
    c.curve = curve;
    c.values = std::move(values);
    return c;
}
}  // namespace

TEST(CueFades, ProgressFollowsTheCurveAndTheClock) {
    // Linear progress is (now - fired) / fade held to 0..1: 10.5 with a start of 10 and a fade of
    // 2 gives 0.25. Smooth puts that x through 3x² - 2x³, so x = 0.25 gives 0.15625. A fade of 0
    // is a cut: already 1 at the moment of firing, still 0 just before it.
    struct Case {
        double now, fired, fade;
        CueCurve curve;
        double expected;
    } cases[] = {
        {0.0, 0.0, 2.0, CueCurve::Linear, 0.0},  {1.0, 0.0, 2.0, CueCurve::Linear, 0.5},
        {2.0, 0.0, 2.0, CueCurve::Linear, 1.0},  {5.0, 0.0, 2.0, CueCurve::Linear, 1.0},
        {-1.0, 0.0, 2.0, CueCurve::Linear, 0.0}, {10.5, 10.0, 2.0, CueCurve::Linear, 0.25},
        {0.5, 0.0, 2.0, CueCurve::Smooth, 3 * 0.0625 - 2 * 0.015625}, {1.0, 0.0, 2.0, CueCurve::Smooth, 0.5},
        {1.5, 0.0, 2.0, CueCurve::Smooth, 3 * 0.5625 - 2 * 0.421875}, {3.0, 0.0, 2.0, CueCurve::Smooth, 1.0},
        {0.0, 0.0, 0.0, CueCurve::Linear, 1.0},  {-0.1, 0.0, 0.0, CueCurve::Smooth, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CueProgress(c.now, c.fired, c.fade, c.curve), c.expected) << c.now << " " << c.fade;
}

TEST(CueFades, NumbersFadeIntsRoundAndListsTextsAndLayersSwitchWhenFired) {
    for (const CueCurve curve : {CueCurve::Linear, CueCurve::Smooth}) {
        CueHost h;
        h.cues.Replace({MakeCue("Look", 2.0, curve,
                                {h.V("level", "9"), h.V("tint", "1, 0.5, 0, 0"), h.V("count", "10"), h.V("mode", "Loud"),
                                 h.V("caption", "night"), h.Layer("Main")})});
        // Read before firing, because the cue takes alpha down to 0 and the expected values below
        // need the alpha the fade started from.
        const float alpha = static_cast<VornalExposedPropertyFloat*>(h.r.P("tint"))->Values()[3];
        std::string reason;
        ASSERT_TRUE(h.cues.Fire(0, 5.0, h.host().instances, &reason)) << reason;
        // Switches happen at once; numbers start where they were.
        EXPECT_EQ(h.Text("mode"), "2");
        EXPECT_EQ(h.Text("caption"), "night");
        EXPECT_EQ(h.LayerName(), "Main");
        // The fade runs from 5 to 7. The times cover its first moment, points inside it, its exact
        // end and a frame well past it.
        for (const double t : {5.0, 5.3, 6.0, 6.5, 7.0, 9.0}) {
            h.Frame(t);
            // The expected progress comes from CueProgress itself, which the table test above pins
            // down. What is checked here is how each kind of property uses that progress.
            const double x = CueProgress(t, 5.0, 2.0, curve);
            EXPECT_FLOAT_EQ(static_cast<float>(h.Level()), static_cast<float>(1.0 + 8.0 * x)) << t;
            const float* tint = static_cast<VornalExposedPropertyFloat*>(h.r.P("tint"))->Values();
            EXPECT_FLOAT_EQ(tint[0], static_cast<float>(x));
            EXPECT_FLOAT_EQ(tint[1], static_cast<float>(0.5 * x));
            EXPECT_FLOAT_EQ(tint[3], static_cast<float>(alpha - alpha * x));
            // Halves round away from zero: at 6.5 the linear progress is 0.75, 10 × 0.75 = 7.5,
            // and the int must show 8, where a plain cast would give 7.
            EXPECT_EQ(h.Text("count"), std::to_string(static_cast<int>(std::round(10.0 * x)))) << t;
        }
        EXPECT_FALSE(h.cues.Fading());
        EXPECT_DOUBLE_EQ(h.cues.Progress(), 1.0);
    }
}

TEST(CueFades, ACueFiredDuringAnothersFadeStartsFromTheValuesReached) {
    CueHost h;
    h.cues.Replace({MakeCue("Up", 2.0, CueCurve::Linear, {h.V("level", "9")}),
                    MakeCue("Down", 1.0, CueCurve::Linear, {h.V("level", "0")})});
    std::string reason;
    ASSERT_TRUE(h.cues.Fire(0, 0.0, h.host().instances, &reason));
    h.Frame(1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(h.Level()), 5.0f);
    // Fired at the same clock time as the last frame, when level stands at 1 + 8 × 0.5 = 5. At 1.5
    // the new fade is half done, so 2.5; starting from Up's target of 9 would give 4.5 instead.
    ASSERT_TRUE(h.cues.Fire(1, 1.0, h.host().instances, &reason));
    h.Frame(1.5);
    EXPECT_FLOAT_EQ(static_cast<float>(h.Level()), 2.5f) << "halfway from 5 (reached) to 0";
    h.Frame(2.0);
    EXPECT_FLOAT_EQ(static_cast<float>(h.Level()), 0.0f);
    // Down is the last of the two cues, so nothing follows it: -1 means no such cue, and the cue
    // before it has index 0.
    EXPECT_EQ(h.cues.NextCue(), -1);
    EXPECT_EQ(h.cues.PreviousCue(), 0);
}

TEST(CueFades, AnOutsideChangeEndsThatPropertysFadeAndAnAutomatedOneIsLeftAlone) {
    CueHost h;
    AutomationSettings wave;
    wave.on = true;
    h.r.instance->inputs->automation.Set("tint", wave);
    // A value that is neither the block's default nor the cue's target, so both a fade and a reset
    // would show in the last check.
    h.Set("tint", "0.25, 0.25, 0.25, 1");
    h.cues.Replace({MakeCue("Look", 2.0, CueCurve::Linear, {h.V("level", "9"), h.V("count", "10"), h.V("tint", "1, 1, 1, 1")})});
    std::string reason;
    ASSERT_TRUE(h.cues.Fire(0, 0.0, h.host().instances, &reason));
    h.Frame(0.5);
    // At 0.5 the fade had brought level to 1 + 8 × 0.25 = 3, so 2.5 differs from the fade's own
    // value. Two frames follow, to show that the fade stays ended and does not pick up again on
    // the second.
    h.Set("level", "2.5");  // an editor, OSC or DMX between two frames
    h.Frame(1.0);
    h.Frame(1.5);
    EXPECT_FLOAT_EQ(static_cast<float>(h.Level()), 2.5f) << "the latest change wins";
    // At 1.5 of 2 seconds count stands at 10 × 0.75 = 7.5, rounded to 8. Ending level's fade must
    // not end the whole cue.
    EXPECT_EQ(h.Text("count"), "8") << "the other property fades on";
    EXPECT_EQ(h.Text("tint"), "0.25, 0.25, 0.25, 1") << "an automated property keeps its automation";
}

TEST(CueTimed, TheLookIsAFunctionOfTheClockWhereverARunStarts) {
    // Builds the cues anew for each host, because every value carries the serial of the host's
    // instance it was made from.
    auto program = [](CueHost& h) {
        Cue a = MakeCue("A", 1.0, CueCurve::Linear, {h.V("level", "9"), h.V("count", "20")});
        a.hasAt = true;
        a.at = 1.0;
        Cue b = MakeCue("B", 2.0, CueCurve::Smooth, {h.V("level", "0"), h.V("mode", "Hard")});
        b.hasAt = true;
        b.at = 1.5;  // while A still fades: B starts from where A had got to at 1.5
        return std::vector<Cue>{a, b};
    };
    // The whole run, frame by frame from 0 at 30 frames a second.
    CueHost whole;
    whole.cues.Replace(program(whole));
    std::vector<std::string> levels;
    // Dividing by 30.0 puts frames 30, 45, 75 and 120 exactly on 1.0, 1.5, 2.5 and 4.0 seconds, so
    // the cues' times fall on frames and the checks below can index the list by frame.
    for (int k = 0; k <= 120; ++k) {
        whole.Frame(k / 30.0);
        levels.push_back(whole.Text("level") + " " + whole.Text("count") + " " + whole.Text("mode"));
    }
    EXPECT_EQ(levels[0], "1 0 0") << "before the first cue's time the values are the block's";
    EXPECT_EQ(levels[30], "1 0 0") << "at 1.0 A fires, its fade from 1.0 itself";
    // Cuts off the level, up to the first space, and compares count and mode only. Count is A's,
    // 20 × 0.5 = 10, and goes on fading although B has fired.
    EXPECT_EQ(levels[45].substr(levels[45].find(' ') + 1), "10 1") << "at 1.5, halfway: count 10; B switched mode";
    // Level at 2.5 s: B's smooth fade from A's 5 (reached at 1.5) to 0, half way.
    std::istringstream at75(levels[75]);
    double level75 = 0;
    at75 >> level75;
    EXPECT_NEAR(level75, 5.0 * 0.5, 1e-5);
    // By 4.0 both fades are over: A's count reached 20 at 2.0, and B's level reached 0 at 3.5. B
    // does not name count, so A's final value stands.
    EXPECT_EQ(levels[120], "0 20 1");
    // Runs that start part-way (a farm's chunk) show the same.
    for (const int start : {31, 45, 50, 75, 100}) {
        CueHost part;
        part.cues.Replace(program(part));
        for (int k = start; k <= 120; ++k) {
            part.Frame(k / 30.0);
            ASSERT_EQ(part.Text("level") + " " + part.Text("count") + " " + part.Text("mode"), levels[static_cast<std::size_t>(k)])
                << "starting at frame " << start << ", frame " << k;
        }
    }
    // A jump back before the cues' times arms them again: the block's values, then the same program.
    whole.Frame(0.5);
    EXPECT_EQ(whole.Text("level") + " " + whole.Text("count") + " " + whole.Text("mode"), "1 0 0");
    // One step crosses both cues' times. The result must still go through A's value at 1.5, as in
    // the frame-by-frame run, and not from the block's level of 1 straight into B.
    whole.Frame(2.5);
    EXPECT_EQ(whole.Text("level") + " " + whole.Text("count") + " " + whole.Text("mode"), levels[75]);
}

TEST(CueList, FindsRecordsAndReadsItsJson) {
    CueHost h;
    Cue all = h.cues.Record(h.host().instances, CueRecordScope::All, 0);
    EXPECT_EQ(all.values.size(), 6u) << "the layer and the five values";
    h.cues.Replace({all});
    // Sets the look that the Changed scope compares against. With nothing altered since, the
    // record is empty; after level is set, it holds level alone.
    h.cues.NoteLook(h.host().instances);
    EXPECT_TRUE(h.cues.Record(h.host().instances, CueRecordScope::Changed, 0).values.empty());
    h.Set("level", "4");
    const Cue changed = h.cues.Record(h.host().instances, CueRecordScope::Changed, 0);
    ASSERT_EQ(changed.values.size(), 1u);
    EXPECT_EQ(changed.values[0].property, "level");
    EXPECT_EQ(changed.values[0].text, "4");
    // No instance has the serial 999, so the record comes back empty rather than failing.
    EXPECT_EQ(h.cues.Record(h.host().instances, CueRecordScope::Instance, 999).values.size(), 0u);

    Cue named = MakeCue("go", 0.5, CueCurve::Smooth, {h.V("level", "2"), h.Layer("Intro")});
    named.hasAt = true;
    named.at = 3.25;
    h.cues.Replace({all, named});
    // A cue is found by its number, counted from 1, or by its name, and the answer is an index
    // counted from 0: "2" and "go" both give 1. "0" and a number past the end give -1.
    EXPECT_EQ(h.cues.Find("2"), 1);
    EXPECT_EQ(h.cues.Find("go"), 1);
    EXPECT_EQ(h.cues.Find("3"), -1);
    EXPECT_EQ(h.cues.Find("0"), -1);
    std::vector<Cue> back;
    std::string error;
    // Writing and reading back must keep every compared field, the time, the curve and the layer
    // value among them.
    ASSERT_TRUE(CuesFromText(CuesToText(h.cues.Cues()), &back, &error)) << error;
    EXPECT_TRUE(back == h.cues.Cues());

    // Each text has one thing wrong, and the message must contain the given part. Cues and values
    // are counted from 1 in messages, so a bad value in the second cue reads "cue 2: value 1".
    struct Bad {
        const char* json;
        const char* says;
    } bad[] = {
        {R"({"name": "x"})", "not a list"},
        {R"([{"fade": 1}])", "cue 1: a name"},
        {R"([{"name": "x", "fade": -1}])", "cue 1: the fade"},
        {R"([{"name": "x", "fade": 1e300}])", "cue 1: the fade"},
        {R"([{"name": "x", "curve": "ease"}])", "cue 1: the curve"},
        {R"([{"name": "x", "at": -2}])", "cue 1: at"},
        {R"([{"name": "x"}, {"name": "y", "values": [{"property": "level", "value": "1"}]}])", "cue 2: value 1 names no instance"},
        {R"([{"name": "x", "values": [{"instance": -1, "property": "level", "value": "1"}]}])", "names no instance"},
        {R"([{"name": "x", "values": [{"instance": 0, "property": "level", "value": 1}]}])", "has no value"},
        {R"([{"name": "x", "values": [{"instance": 0, "value": "1"}]}])", "names no property"},
        {R"([{"name": "x", "values": [{"instance": 0, "layer": 3}]}])", "layer"},
        {"[{", "not JSON"},
    };
    for (const Bad& b : bad) {
        // Starts with one cue in the list, so that a reader which cleared or partly filled its
        // output before refusing would be caught.
        std::vector<Cue> cues = {all};
        error.clear();
        EXPECT_FALSE(CuesFromText(b.json, &cues, &error)) << b.json;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.json << ": " << error;
        EXPECT_EQ(cues.size(), 1u) << "a refusal changes nothing";
    }
}

TEST(CueCommands, RecordGoBackFireByNameEditAndUndo) {
    CueHost h;
    HostApp& host = h.host();
    // Posts, applies and reads the result by its ticket in one go, so each command has taken
    // effect before the next line looks at the host.
    auto run = [&](HostCommand c) {
        const CommandTicket t = host.Post(c, CommandSender::Window);
        host.ApplyCommands();
        return host.commands.Result(t);
    };
    // No name is given, so the cue is named after its number, "Cue 1". The second record gives its
    // own.
    Cmd::RecordCue record;
    record.scope = "all";
    ASSERT_EQ(run(record).state, CommandResult::State::Done);
    h.Set("level", "7");
    record.scope = "changed";
    record.name = "Bright";
    ASSERT_EQ(run(record).state, CommandResult::State::Done);
    ASSERT_EQ(host.cues.Cues().size(), 2u);
    EXPECT_EQ(host.cues.Cues()[0].name, "Cue 1");
    EXPECT_EQ(host.cues.Cues()[1].name, "Bright");
    EXPECT_EQ(run(record).reason, "nothing changed since the last cue");

    EXPECT_EQ(run(Cmd::CueGo{}).state, CommandResult::State::Done);
    // Going to a cue only fires it; the values are written when the list is applied. No frame is
    // rendered here, so the test applies it by hand at the host's time.
    host.cues.Apply(host.instances, host.time);
    EXPECT_EQ(h.Text("level"), "1") << "GO fired cue 1 (a cut)";
    EXPECT_EQ(run(Cmd::CueGo{}).state, CommandResult::State::Done);
    host.cues.Apply(host.instances, host.time);
    EXPECT_EQ(h.Text("level"), "7");
    EXPECT_EQ(run(Cmd::CueGo{}).reason, "the last cue has fired: no cue comes after it");
    EXPECT_EQ(run(Cmd::CueBack{}).state, CommandResult::State::Done);
    host.cues.Apply(host.instances, host.time);
    EXPECT_EQ(h.Text("level"), "1");
    EXPECT_EQ(run(Cmd::FireCue{"Bright"}).state, CommandResult::State::Done);
    EXPECT_EQ(run(Cmd::FireCue{"9"}).reason, "no cue is numbered or named \"9\"");

    // An edit through the window's road, then undone and redone.
    std::vector<Cue> edited = host.cues.Cues();
    // Bright, the cue fired last, gets a fade and moves to the front. The edit must follow the cue
    // to its new place and keep its progress at 1, not begin a 2.5 second fade.
    edited[1].fade = 2.5;
    std::swap(edited[0], edited[1]);
    Cmd::SetCueList set{CuesToText(edited)};
    ASSERT_EQ(run(set).state, CommandResult::State::Done);
    EXPECT_EQ(host.cues.Cues()[0].name, "Bright");
    host.cues.Apply(host.instances, host.time);
    EXPECT_EQ(host.cues.Progress(), 1.0) << "an edit does not start the cue's new fade again";
    ASSERT_EQ(run(Cmd::Undo{}).state, CommandResult::State::Done);
    EXPECT_EQ(host.cues.Cues()[0].name, "Cue 1");
    // The second undo reaches the record of Bright, although cues were fired between that and the
    // edit: firing a cue leaves no step to undo.
    ASSERT_EQ(run(Cmd::Undo{}).state, CommandResult::State::Done);
    EXPECT_EQ(host.cues.Cues().size(), 1u) << "the second record undone";
    ASSERT_EQ(run(Cmd::Redo{}).state, CommandResult::State::Done);
    ASSERT_EQ(run(Cmd::Redo{}).state, CommandResult::State::Done);
    EXPECT_EQ(host.cues.Cues()[0].name, "Bright");
    EXPECT_EQ(host.cues.Cues()[0].fade, 2.5);
    // Valid JSON but with a number for a name, so the refusal comes from reading the cues, not
    // from parsing.
    set.cues = "[{\"name\": 3}]";
    EXPECT_EQ(run(set).state, CommandResult::State::Refused);
}


TEST(CueRender, AnOfflineRenderOfATimedCueGetsExactlyTheFadedValuesTwiceTheSame) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps two test runs at the same time from writing each other's files.
    const std::string folder = std::string(temp) + "tavrin-cue-render-" + std::to_string(GetCurrentProcessId());
    const std::string sessionPath = folder + "-session.tavrin";
    // A session: the recorder with level 1, and a cue at 0.4 s fading it to 9 over 1 s.
    std::string recorder = TestBlockPath("recorder");
    std::string escaped;
    // The path goes into a JSON string, where a single backslash would start an escape, so each
    // one is doubled.
    for (char ch : recorder) escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    const std::string session = std::string(R"({"tavrinSession": 1, "outputWidth": 64, "outputHeight": 36, "blocks": [)") +
                                R"({"path": ")" + escaped + R"(", "instances": [{"values": {"level": "1"}}]}],)" +
                                R"( "cues": [{"name": "Fade", "fade": 1.0, "curve": "linear", "at": 0.4,)" +
                                R"( "values": [{"instance": 0, "property": "level", "value": "9"},)" +
                                R"( {"instance": 0, "property": "gone", "value": "1"}]}]})";
    {
        // The inner block closes the file, and so flushes it, before the host opens it.
        std::ofstream f(sessionPath, std::ios::binary);
        f << session;
    }
    const std::string setupPath = folder + "-setup.txt";
    {
        std::ofstream f(setupPath, std::ios::binary);
        f << "property\tlevel\tfloat\t1\t-\t0\t0,10\t-1\t0\n";
    }
    std::vector<std::string> logs;
    // Each run makes a new host and opens the session again, so equal bytes cannot come from state
    // the first render left behind.
    for (int run = 0; run < 2; ++run) {
        Recorder recorder(TestBlockPath("recorder"));
        // Comes before the session is opened: the block must already offer level when the
        // session's values and cues are matched with its properties.
        recorder.ApplySetup(setupPath);
        TestHost test(320, 240);
        HostApp& host = test.host();
        std::string message;
        ASSERT_TRUE(host.OpenSession(sessionPath, true, &message)) << message;
        ASSERT_EQ(host.cues.Cues().size(), 1u) << message;
        // The value for "gone" is dropped and reported, while the cue keeps its other value.
        ASSERT_EQ(host.cues.Cues()[0].values.size(), 1u) << message;
        EXPECT_NE(message.find("cue 1 \"Fade\": instance 0 has no property \"gone\"."), std::string::npos) << message;
        recorder.Log();
        const std::string out = folder + "-" + std::to_string(run);
        const std::string failed = RenderToFolder(host, out, 30, 10.0, 64, 36, [&] { host.RenderFrame(); });
        ASSERT_EQ(failed, "");
        // Each frame k at k / 10 s: level = 1 + 8 × clamp((t − 0.4) / 1, 0, 1), sent before it renders.
        const Log calls = recorder.Log();
        std::vector<double> times, levels;
        for (const std::string& line : calls) {
            // rfind with position 0 tests for a prefix. The offsets 15 and 36 are the lengths of
            // the two prefixes with their space, so a renamed call needs its number changed too.
            if (line.rfind("MorvaneSetTime ", 0) == 0) times.push_back(std::atof(line.c_str() + 15));
            if (line.rfind("MorvaneSetFloatPropertyValueByIndex ", 0) == 0) levels.push_back(std::atof(line.c_str() + 36));
        }
        ASSERT_GE(times.size(), 30u);
        // The level sent last before each SetTime is the frame's.
        std::size_t v = 0;
        int checked = 0;
        // Walks the log in order, with v counting the levels sent so far, so levels[v - 1] is the
        // latest one. Times set before any level are skipped, which also keeps the index from
        // going below 0.
        for (const std::string& line : calls) {
            if (line.rfind("MorvaneSetFloatPropertyValueByIndex ", 0) == 0) ++v;
            if (line.rfind("MorvaneSetTime ", 0) != 0 || v == 0) continue;
            const double t = std::atof(line.c_str() + 15);
            // At t = 0.9 this is 1 + 8 × 0.5 = 5; up to 0.4 it is 1, and from 1.4 on it stays 9.
            const double expected = 1.0 + 8.0 * std::min(1.0, std::max(0.0, (t - 0.4) / 1.0));
            EXPECT_NEAR(levels[v - 1], static_cast<float>(expected), 1e-4) << "at " << t;
            ++checked;
        }
        // Makes sure the loop really compared a value for at least as many times as there are
        // frames; with no matching lines it would otherwise pass unnoticed.
        EXPECT_GE(checked, 30);
        const std::string all = RenderedFrameBytes(out, 30);
        ASSERT_FALSE(all.empty()) << "a frame of the render is missing";
        logs.push_back(all);
    }
    EXPECT_EQ(logs[0], logs[1]) << "two renders of the session give the same bytes";
    std::remove(sessionPath.c_str());
    std::remove(setupPath.c_str());
}
