// Commands by name: the table names every kind once, turns a JSON object of
// arguments into the command or says what is wrong with it, and a host
// applies the commands of an instance's inputs from their session entries.
// Paths from outside are taken only inside the folder Tavrin was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/HostApp.h"
#include "properties/PropertyText.h"
#include "commands/CommandTable.h"
#include "inputs/InstanceSerials.h"
#include "platform/OutsidePaths.h"
#include "tests/support/BlockTestHelpers.h"

namespace {
using json = nlohmann::json;

// Both rows are relied on by id below: "level" is the number that automation and audio mappings
// can drive, and "portal" is the image property. The refusal cases use them the wrong way round,
// automation on "portal" and a picture on "level", so changing either type breaks those cases as
// well.
const char* const kSetup =
    "property\tlevel\tfloat\t0\t-\t0\t0,10\t-1\t0\n"
    "property\tportal\timage\t\t-\t0\t-\t-1\t0\n";

// A failed load is only recorded here, because the constructor uses EXPECT. The test body then
// carries on, so a first failure on this line explains whatever fails after it.
struct NamedHost : RecorderWithSetup {
    NamedHost() : RecorderWithSetup(kSetup, "named") { EXPECT_TRUE(loaded); }
    // Posts the command `name` with `arguments` as `from` would, and applies it.
    CommandResult Run(const char* name, const std::string& arguments, CommandSender from = CommandSender::Remote) {
        // A conversion failure is recorded but the command is posted all the same, since a gtest
        // ASSERT cannot be used in a function that returns a value. Run therefore suits only
        // arguments that CommandFromJson accepts; an error expected from it has to be tested by
        // calling it directly.
        HostCommand command;
        std::string why;
        EXPECT_TRUE(CommandFromJson(name, arguments, &command, &why)) << name << ": " << why;
        // Post only queues the command and ApplyCommands carries it out, so the result has to be
        // asked for after both. The default sender is Remote, which brings the path checks into
        // play; a test that wants to pass them by names Script.
        const CommandTicket ticket = host().Post(command, from);
        host().ApplyCommands();
        return host().commands.Result(ticket);
    }
    // This goes through the first instance on each call, so it needs a host that still has one,
    // and it follows that instance's present state after an undo.
    InstanceInputs& Inputs() { return *host().instances[0]->inputs; }
};

// The process id in the name keeps two test runs at the same time out of each other's folder.
// GetTempPathA ends its result with a backslash, so none is added. A folder that already exists is
// simply used again, and the caller removes it at the end.
std::string TempFolder(const char* name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + std::to_string(GetCurrentProcessId()) + "-" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}
}  // namespace

TEST(CommandTable, NamesEveryKindOnceInLowerCaseWithHyphens) {
    std::set<std::string> names;
    // The loop counts from 0 to StopRemote, so it needs the kinds to be numbered without gaps and
    // StopRemote to stay the last one. A kind added after it would not be visited here.
    for (int k = 0; k <= static_cast<int>(CommandKind::StopRemote); ++k) {
        const auto kind = static_cast<CommandKind>(k);
        const CommandEntry& entry = CommandEntryOf(kind);
        EXPECT_EQ(entry.kind, kind) << "kind " << k << " has no row";
        const std::string name = entry.name;
        // insert reports false in its second member when the name is already in the set, which is
        // how a name shared by two kinds shows up.
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos) << name;
        // Addresses are compared, not contents: looking up by name and by kind must both lead to
        // the same row of the one table, not to equal copies.
        EXPECT_EQ(FindCommand(name), &entry);
    }
    // Each visited kind gave one new name, so equal counts mean the table has no further row, such
    // as a second one for the same kind or one for a kind outside the loop.
    EXPECT_EQ(names.size(), CommandTable().size());
    // The listing holds every row a sender from outside can post, with its arguments.
    const json listing = json::parse(CommandListingJson());
    // Without this flag the check of the arguments would pass unnoticed if set-value vanished from
    // the listing, because the loop would just skip every entry.
    bool sawSetValue = false;
    for (const json& c : listing["commands"]) {
        ASSERT_NE(FindCommand(c["name"].get<std::string>()), nullptr);
        if (c["name"] != "set-value") continue;
        sawSetValue = true;
        // The whole object is compared, so a key added to the listed arguments fails here too, as
        // does another argument placed before "instance".
        EXPECT_EQ(c["arguments"][0], json({{"name", "instance"}, {"type", "integer"}, {"required", true}}));
    }
    EXPECT_TRUE(sawSetValue);
}

// A row read from its required arguments alone makes a command of its own
// kind: a row handed another kind's reader would post the wrong command.
TEST(CommandTable, EveryRowReadsIntoACommandOfItsKind) {
    for (const CommandEntry& entry : CommandTable()) {
        // A row without a reader cannot be built from JSON, so there is nothing to compare for it.
        if (!entry.read) continue;
        json arguments = json::object();
        for (const CommandArgument& a : entry.arguments) {
            // Optional arguments are left out on purpose: each reader has to manage without them.
            // An argument that a reader insists on but its row calls optional makes the conversion
            // fail here.
            if (!a.required) continue;
            switch (a.type) {
                // The sample must pass the readers' range checks as well as the type check. 1 does
                // so for an instance, counted from 0, and for a port, which runs from 1 to 65535.
                // A new required argument with a narrower range may need another sample.
                case ArgumentType::Integer: arguments[a.name] = 1; break;
                case ArgumentType::Number: arguments[a.name] = 1.5; break;
                case ArgumentType::Text: arguments[a.name] = "x"; break;
                case ArgumentType::Boolean: arguments[a.name] = true; break;
                case ArgumentType::Object: arguments[a.name] = json::object(); break;
                case ArgumentType::Array: arguments[a.name] = json::array(); break;
                case ArgumentType::Value: arguments[a.name] = "1"; break;
            }
        }
        // The command is made anew for each row, so a kind left over from the row before cannot
        // pass for this one's.
        HostCommand c;
        std::string why;
        ASSERT_TRUE(CommandFromJson(entry.name, arguments.dump(), &c, &why)) << entry.name << ": " << why;
        EXPECT_EQ(c.kind(), entry.kind) << entry.name;
    }
}

TEST(CommandTable, ArgumentsBecomeTheCommandOrSayWhatIsWrong) {
    HostCommand c;
    std::string why;
    ASSERT_TRUE(CommandFromJson("set-value", R"({"instance": 2, "property": "speed", "value": 0.25})", &c, &why)) << why;
    ASSERT_EQ(c.kind(), CommandKind::SetValue);
    // This is a reference into c, so it has to be read before the next CommandFromJson call writes
    // another command there. The kind is asserted first because As must be asked for the type that
    // c really holds.
    const Cmd::SetValue& set = c.As<Cmd::SetValue>();
    // From JSON an instance is named by its place in the host's list, counted from 0, whereas
    // commands built in code can name it by serial.
    EXPECT_EQ(set.instance.place, 2);
    EXPECT_EQ(set.property, "speed");
    // The JSON number arrives as text: the command carries values as strings, and the property
    // reads them when the command is applied.
    EXPECT_EQ(set.value, "0.25");
    EXPECT_TRUE(set.keepInRange) << "numbers from outside are kept inside the property's range";
    ASSERT_TRUE(CommandFromJson("set-image-input", R"({"instance": 0, "input": {"property": "portal", "source": "pattern"}})",
                                &c, &why));
    // Both sides are compared as parsed JSON, so neither the order of the keys nor the spacing of
    // the stored entry matters.
    EXPECT_EQ(json::parse(c.As<Cmd::SetImageInput>().entry), json({{"property", "portal"}, {"source", "pattern"}}));
    ASSERT_TRUE(CommandFromJson("render", R"({"folder": "out", "frames": 10, "fps": 25})", &c, &why));
    EXPECT_EQ(c.kind(), CommandKind::StartRender);
    ASSERT_TRUE(CommandFromJson("play", "", &c, &why));

    // Each reason is a fragment that must occur in the message, so the rest of the wording may
    // change. The rows also fix that types are not converted: "0" and 0.5 are both turned down as
    // an integer, and so is the number 3 as a text.
    const struct {
        const char* name;
        const char* arguments;
        const char* reason;
    } wrong[] = {
        {"set-volume", "{}", "no command is named \"set-volume\""},
        {"edit-cues", "{}", "no command is named"},  // only Tavrin's own windows know its serials
        {"set-value", R"({"instance": 0, "property": "speed"})", "needs \"value\""},
        {"set-value", R"({"instance": "0", "property": "speed", "value": 1})", "\"instance\" is a integer"},
        {"set-value", R"({"instance": 0.5, "property": "speed", "value": 1})", "\"instance\" is a integer"},
        {"set-value", R"({"instance": -1, "property": "speed", "value": 1})", "from 0"},
        {"set-value", R"({"instance": 0, "property": "speed", "value": 1, "fade": 2})", "takes no \"fade\""},
        {"set-value", R"({"instance": 0, "property": "a\u0000b", "value": 1})", "NUL"},
        {"set-value", R"({"instance": 0, "property": "speed", "value": [1, "x"]})", "only finite numbers"},
        {"load-library", R"({"path": 3})", "\"path\" is a text"},
        {"set-automation", R"({"instance": 0, "automation": []})", "\"automation\" is a object"},
        {"seek", R"([1])", "a JSON object"},
        {"seek", R"({"time": )", "not JSON"},
        {"start-osc", R"({"port": 70000})", "from 1 to 65535"},
        {"set-audio-input", R"({"device": "", "file": "a.wav"})", "not both"},
    };
    for (const auto& w : wrong) {
        // Clearing the message keeps the reason of the previous row from satisfying this one if a
        // call fails without writing its own.
        why.clear();
        EXPECT_FALSE(CommandFromJson(w.name, w.arguments, &c, &why)) << w.name << " " << w.arguments;
        EXPECT_NE(why.find(w.reason), std::string::npos) << w.name << ": " << why;
    }
    // The forty brackets are never closed, so the text is broken JSON too. Expecting "deeper"
    // means that the nesting limit has to stop the reading before the parser reaches the missing
    // ends and reports those instead.
    std::string deep(40, '[');
    EXPECT_FALSE(CommandFromJson("seek", "{\"time\": " + deep + "}", &c, &why));
    EXPECT_NE(why.find("deeper"), std::string::npos) << why;
}

TEST(OutsidePaths, AreTakenOnlyInsideTheGivenFolder) {
    // The device names show where the line runs: NUL, com1.txt and "con " with its trailing space
    // are refused, while console.png passes because it merely begins with one. Forward slashes
    // count like backslashes, for drive paths and for network shares alike. A colon is accepted
    // after the drive letter but not after a file name.
    const struct {
        const char* path;
        bool refused;
    } problems[] = {
        {"C:\\show\\a.png", false}, {"clips\\a.mov", false}, {"C:/show/a.png", false},
        {"\\\\?\\C:\\show\\a.png", true}, {"\\\\.\\C:\\show", true}, {"\\\\server\\share\\a.png", true},
        {"//server/share/a.png", true}, {"C:\\show\\NUL", true}, {"C:\\show\\com1.txt", true},
        {"C:\\show\\con ", true}, {"C:\\show\\a.png:secret", true}, {"a.png:Zone.Identifier", true},
        {"C:\\show\\a\tb.png", true}, {"", true}, {"C:\\show\\console.png", false},
    };
    // OutsidePathProblem answers with the reason, and an empty answer means that it found none,
    // hence the negation before comparing with the flag.
    for (const auto& p : problems)
        EXPECT_EQ(!OutsidePathProblem(p.path).empty(), p.refused) << p.path << ": " << OutsidePathProblem(p.path);

    const std::string folder = TempFolder("remote-files");
    // The sibling's path begins with the folder's whole path, as in "remote-files2" against
    // "remote-files". A plain comparison of prefixes would take it for a path inside, so the check
    // has to end at a separator.
    const std::string sibling = folder + "2";
    std::string full, why;
    // No "shots" folder is ever created, so a path is accepted by where it leads and not by
    // whether it exists. The full path comes back joined to the folder.
    EXPECT_TRUE(TakeOutsidePath("shots\\a.png", folder, &full, &why)) << why;
    EXPECT_EQ(full, folder + "\\shots\\a.png");
    EXPECT_TRUE(TakeOutsidePath(folder, folder, &full, &why)) << "the folder itself: " << why;
    std::string upper = folder;
    // toupper is undefined for negative values, and a char above 127 in a folder name can be
    // negative, so it goes through unsigned char first.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(TakeOutsidePath(upper + "\\a.png", folder, &full, &why)) << "case does not matter: " << why;
    // A ".." is no reason to refuse by itself; the place it leads to counts. This path ends at
    // a.png in the folder, while "shots\..\..\a.png" in the list below ends one level above it and
    // is refused.
    EXPECT_TRUE(TakeOutsidePath("shots\\..\\a.png", folder, &full, &why)) << why;
    for (const std::string& outside : {std::string("..\\a.png"), std::string("shots\\..\\..\\a.png"), sibling + "\\a.png",
                                       std::string("C:\\windows\\win.ini"), folder + "\\..\\x.png"}) {
        EXPECT_FALSE(TakeOutsidePath(outside, folder, &full, &why)) << outside;
        EXPECT_NE(why.find("outside the folder"), std::string::npos) << why;
    }
    EXPECT_FALSE(TakeOutsidePath("a.png", "", &full, &why));
    EXPECT_EQ(why, "commands that name files are not taken remotely");
    RemoveDirectoryA(folder.c_str());
}

TEST(CommandTable, AnInstancesInputsAreSetByTheirSessionEntriesAndUndone) {
    NamedHost h;
    HostApp& host = h.host();
    // A wave, on; then taken away; then back by undo.
    ASSERT_EQ(h.Run("set-automation", R"({"instance": 0, "automation": {"property": "level", "shape": "square", "rate": 2}})")
                  .state,
              CommandResult::State::Done);
    // Find returns null when the property has no automation, so this is an ASSERT: the lines below
    // follow the pointer. It is looked up again each time, as a command or an undo may have
    // replaced what an earlier pointer led to.
    ASSERT_NE(h.Inputs().automation.Find("level"), nullptr);
    EXPECT_EQ(h.Inputs().automation.Find("level")->shape, AutomationShape::Square);
    // The entry sent says nothing about being on, so a new automation has to start switched on.
    EXPECT_TRUE(h.Inputs().automation.Find("level")->on);
    ASSERT_EQ(h.Run("remove-automation", R"({"instance": 0, "property": "level"})").state, CommandResult::State::Done);
    EXPECT_EQ(h.Inputs().automation.Find("level"), nullptr);
    // Each command is one step of the history. The first undo brings back the removed wave, and
    // the second takes back the command that set it.
    ASSERT_TRUE(host.history.Undo());
    ASSERT_NE(h.Inputs().automation.Find("level"), nullptr);
    ASSERT_TRUE(host.history.Undo());
    EXPECT_EQ(h.Inputs().automation.Find("level"), nullptr) << "the first set undone: no wave at all";

    // A sound mapping; DMX's start address changed, its control kept.
    ASSERT_EQ(h.Run("set-audio-mapping", R"({"instance": 0, "audio": {"property": "level", "source": "low", "gain": 2}})")
                  .state,
              CommandResult::State::Done);
    ASSERT_NE(h.Inputs().audio.Find("level"), nullptr);
    EXPECT_EQ(h.Inputs().audio.Find("level")->gain, 2.0);
    // The flag is written straight into the settings, so it makes no step in the history. The
    // entry sent next names only startAddress, which shows that keys left out keep their present
    // value rather than going back to a default.
    h.Inputs().dmx.control = true;
    ASSERT_EQ(h.Run("set-dmx", R"({"instance": 0, "dmx": {"startAddress": 17}})").state, CommandResult::State::Done);
    EXPECT_EQ(h.Inputs().dmx.startAddress, 17);
    EXPECT_TRUE(h.Inputs().dmx.control);
    ASSERT_TRUE(host.history.Undo());
    // The undo restores the address from before the command, which is also what the check after
    // the refusals expects to find.
    EXPECT_EQ(h.Inputs().dmx.startAddress, 1);

    // A grid on the image property.
    ASSERT_EQ(h.Run("set-image-input",
                    R"({"instance": 0, "input": {"property": "portal", "source": "pattern", "pattern": "grid", "width": 0, "height": 0}})")
                  .state,
              CommandResult::State::Done);
    ASSERT_NE(h.Inputs().images.Find("portal"), nullptr);
    EXPECT_EQ(h.Inputs().images.Find("portal")->settings.kind, ImageSourceKind::Pattern);
    EXPECT_EQ(h.Inputs().images.Find("portal")->settings.pattern, TestPattern::Grid);

    // Each wrong one says why and changes nothing.
    const struct {
        const char* name;
        const char* arguments;
        CommandResult::State state;
        const char* reason;
    } wrong[] = {
        {"set-automation", R"({"instance": 0, "automation": {"property": "portal"}})", CommandResult::State::Invalid,
         "no number or colour with the id \"portal\""},
        {"set-automation", R"({"instance": 0, "automation": {"property": "level", "shape": "wobble"}})",
         CommandResult::State::Invalid, "automation shape"},
        {"set-automation", R"({"instance": 3, "automation": {"property": "level"}})", CommandResult::State::Invalid,
         "no instance is numbered 3"},
        {"remove-automation", R"({"instance": 0, "property": "level"})", CommandResult::State::Refused, "has no automation"},
        {"set-image-input", R"({"instance": 0, "input": {"property": "level", "source": "pattern", "pattern": "bars"}})",
         CommandResult::State::Invalid, "no image property with the id \"level\""},
        {"set-image-input", R"({"instance": 0, "input": {"property": "portal", "source": "instance", "instance": 5}})",
         CommandResult::State::Invalid, "no instance is numbered 5"},
        {"set-dmx", R"({"instance": 0, "dmx": {"startAddress": 513}})", CommandResult::State::Invalid, "start address"},
        {"set-audio-mapping", R"({"instance": 0, "audio": {"property": "level", "source": "treble"}})",
         CommandResult::State::Invalid, ""},
        {"stop-dmx", R"({"universe": "artnet:9"})", CommandResult::State::Refused, "not running"},
        {"render", R"({"folder": "C:\\nowhere", "frames": 0, "fps": 25})", CommandResult::State::Invalid, "\"frames\""},
    };
    // Invalid stands for arguments that cannot be right, Refused for sound ones that do not fit
    // the present state: "level" has no automation because both undos above removed it. A DMX
    // universe has 512 slots, so 513 is the first start address past its end.
    for (const auto& w : wrong) {
        const CommandResult r = h.Run(w.name, w.arguments, CommandSender::Script);
        EXPECT_EQ(r.state, w.state) << w.name << " " << w.arguments << ": " << r.reason;
        EXPECT_NE(r.reason.find(w.reason), std::string::npos) << r.reason;
    }
    EXPECT_EQ(h.Inputs().dmx.startAddress, 1);
    EXPECT_EQ(h.Inputs().automation.Find("level"), nullptr);
}

TEST(CommandTable, PathsFromOutsideAreRefusedUnlessInsideTheRemoteFilesFolder) {
    NamedHost h;
    HostApp& host = h.host();
    const std::string folder = TempFolder("remote-allowed");
    const std::string session = folder + "\\show.tavrin";
    // The path goes through a json object so that dump doubles its backslashes; pasted into a
    // literal as it is, it would not be valid JSON.
    json saveArguments = {{"path", session}};
    // Without --remote-files: no path at all.
    CommandResult r = h.Run("save-session", saveArguments.dump());
    EXPECT_EQ(r.state, CommandResult::State::Forbidden);
    EXPECT_EQ(r.reason, "commands that name files are not taken remotely");
    // Tavrin's own senders are not asked.
    EXPECT_EQ(h.Run("save-session", saveArguments.dump(), CommandSender::Script).state, CommandResult::State::Done);

    // From here on remote paths are taken, but only inside this folder. The refusal above depends
    // on the folder not being set yet.
    host.remoteFilesFolder = folder;
    EXPECT_EQ(h.Run("save-session", R"({"path": "show2.tavrin"})").state, CommandResult::State::Done)
        << "a relative path is read in the folder";
    // Looking on the disk shows that the relative name was joined to this folder and not to the
    // working directory of the process.
    EXPECT_NE(GetFileAttributesA((folder + "\\show2.tavrin").c_str()), INVALID_FILE_ATTRIBUTES);
    for (const char* outside : {R"({"path": "..\\show.tavrin"})", R"({"path": "C:\\windows\\show.tavrin"})"})
        EXPECT_EQ(h.Run("save-session", outside).state, CommandResult::State::Forbidden) << outside;
    // Here the path sits inside the "input" object, not at the top level of the arguments, so the
    // check has to look for file names there as well.
    json image = {{"instance", 0}, {"input", {{"property", "portal"}, {"source", "file"}, {"path", "C:\\windows\\a.png"}}}};
    EXPECT_EQ(h.Run("set-image-input", image.dump()).state, CommandResult::State::Forbidden);
    EXPECT_EQ(h.Run("load-library", R"({"path": "..\\x.qvbdll"})").state, CommandResult::State::Forbidden);

    // The session saved here names the recorder, which lies outside the folder: the whole open is refused.
    r = h.Run("open-session", saveArguments.dump());
    EXPECT_EQ(r.state, CommandResult::State::Forbidden);
    // The session file itself lies inside the folder, so this text shows that the refusal came
    // from what the file names and not from the path in the command.
    EXPECT_NE(r.reason.find("the session names"), std::string::npos) << r.reason;
    EXPECT_EQ(host.instances.size(), 1u);
    // RemoveDirectoryA removes only an empty folder, so both saved sessions have to be deleted
    // first.
    std::remove(session.c_str());
    std::remove((folder + "\\show2.tavrin").c_str());
    RemoveDirectoryA(folder.c_str());
}
