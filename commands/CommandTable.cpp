/*
 * Turns a command's name and JSON text into a typed HostCommand, and lists the commands that can
 * be sent this way. One static table ties each name to its kind, its arguments, its undo flag and
 * a reader function. CommandFromJson finds the row, parses the text, checks it against the row's
 * arguments and only then calls the reader. The readers therefore fetch values without testing
 * types, and a new argument must be in the row before a reader may use it. A reader that refuses
 * fills in the reason and returns false.
 */
#include "commands/CommandTable.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "commands/JsonArguments.h"
#include "platform/SteadyClock.h"

namespace {
using json = nlohmann::json;
using A = ArgumentType;

// Readers: each takes arguments whose presence and types the table checked.
double Number(const json& a, const char* name, double otherwise = 0.0) {
    // The fallback is for an absent argument only; an explicit null has already been refused by
    // the type check. Integer arguments come through here too, so a width of 640 arrives as 640.0.
    const auto at = a.find(name);
    return at == a.end() ? otherwise : at->get<double>();
}
std::string Text(const json& a, const char* name) {
    const auto at = a.find(name);
    return at == a.end() ? std::string() : at->get<std::string>();
}
bool Flag(const json& a, const char* name, bool otherwise = false) {
    const auto at = a.find(name);
    return at == a.end() ? otherwise : at->get<bool>();
}

// The instance by its number in the tiles.
bool Place(const json& a, InstanceRef* instance, std::string* why) {
    // at() throws when the name is absent, so the row must require "instance" or the reader must
    // look for it first. A whole number written as 3.0 is accepted and becomes 3.
    const auto n = a.at("instance").get<long long>();
    // A negative place must not get through: -1 in an InstanceRef means that the serial names the
    // instance, and the serial here would be 0. The upper bound keeps the cast to int below in
    // range.
    if (n < 0 || n > 999999) {
        *why = "\"instance\" is an instance's number in the tiles, from 0";
        return false;
    }
    *instance = ByPlace(static_cast<int>(n));
    return true;
}

// A reader for the kinds whose arguments are all of one simple shape.
template <typename Arguments>
bool Plain(const json&, HostCommand* c, std::string*) {
    // The empty braces give every member its default from the struct.
    c->arguments = Arguments{};
    return true;
}

template <typename Arguments>
bool PathOnly(const json& a, HostCommand* c, std::string*) {
    // The text goes to the first member of the struct, so this fits only structs that begin with
    // their path.
    c->arguments = Arguments{Text(a, "path")};
    return true;
}

template <typename Arguments>
bool PlaceOnly(const json& a, HostCommand* c, std::string* why) {
    // Filled in locally and assigned last, so a refused instance leaves the command as it was.
    Arguments made;
    if (!Place(a, &made.instance, why)) return false;
    c->arguments = made;
    return true;
}

template <typename Arguments>
bool OnFlag(const json& a, HostCommand* c, std::string*) {
    Arguments made;
    // The rows that use this reader require "on", so the fallback of false does not come into play
    // for them.
    made.on = Flag(a, "on");
    c->arguments = made;
    return true;
}

template <typename Arguments>
bool PlaceAndProperty(const json& a, HostCommand* c, std::string* why) {
    Arguments made;
    if (!Place(a, &made.instance, why)) return false;
    made.property = Text(a, "property");
    c->arguments = made;
    return true;
}

// An instance and a session entry of its inputs, kept as text for the host's one reader.
template <typename Arguments, const char* const* Member>
bool PlaceAndEntry(const json& a, HostCommand* c, std::string* why) {
    // Member points to one of the name constants below, so one template serves entries that sit
    // under different argument names. Only the entry itself is kept, without the name around it.
    Arguments made;
    if (!Place(a, &made.instance, why)) return false;
    made.entry = a.at(*Member).dump();
    c->arguments = made;
    return true;
}
// A wave set from outside is on unless it says otherwise (a session's entry without "on" is off).
bool ReadSetAutomation(const json& a, HostCommand* c, std::string* why) {
    Cmd::SetAutomation made;
    if (!Place(a, &made.instance, why)) return false;
    // A copy, because the arguments are const and "on" may have to be added. An entry of {} leaves
    // as {"on":true}, while {"on":false} stays as it is.
    json entry = a.at("automation");
    if (!entry.contains("on")) entry["on"] = true;
    made.entry = entry.dump();
    c->arguments = made;
    return true;
}

// These are named variables because a string literal cannot be a template argument; PlaceAndEntry
// takes their addresses instead.
const char* const kInput = "input";
const char* const kAudio = "audio";
const char* const kDmx = "dmx";

// Commands by name come from outside: numbers are kept inside the property's
// range, as the remote control's PUT and OSC keep them.
bool ReadSetValue(const json& a, HostCommand* c, std::string* why) {
    Cmd::SetValue made;
    if (!Place(a, &made.instance, why)) return false;
    made.keepInRange = true;
    made.property = Text(a, "property");
    // The row lets a string, a number or an array through as the value. This brings them all to
    // the one text form that SetValue carries, or refuses with its own reason.
    if (!JsonValueText(a.at("value"), "value", &made.value, why)) return false;
    c->arguments = made;
    return true;
}

bool ReadSetLayer(const json& a, HostCommand* c, std::string* why) {
    Cmd::SetLayer made;
    if (!Place(a, &made.instance, why)) return false;
    made.layer = Text(a, "layer");
    c->arguments = made;
    return true;
}

bool ReadLoadLibrary(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::LoadLibrary{Text(a, "path"), Flag(a, "isolated")};
    return true;
}

bool ReadReloadLibrary(const json& a, HostCommand* c, std::string*) {
    // Flag always writes the member, so for commands by name the fallback given here decides, not
    // the default in the struct. Keep the two equal, here and for "replace" and "shown" below.
    c->arguments = Cmd::ReloadLibrary{Text(a, "path"), Flag(a, "keepValues", true)};
    return true;
}

bool ReadOutputSize(const json& a, HostCommand* c, std::string*) {
    // The row has made sure that both are whole numbers, but their range is not checked here.
    c->arguments = Cmd::SetOutputSize{Number(a, "width"), Number(a, "height")};
    return true;
}

bool ReadSeek(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::Seek{Number(a, "time")};
    return true;
}

bool ReadStep(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::Step{Number(a, "by")};
    return true;
}

bool ReadTransport(const json& a, HostCommand* c, std::string*) {
    // The values are matched to members by position, and the struct has loop last while the row
    // lists it before loopIn. Arguments left out take the defaults written here, not the
    // transport's present settings: {"speed":2} also carries a fixedRate of 0 and loop off.
    c->arguments = Cmd::SetTransport{Number(a, "fixedRate"), Number(a, "speed", 1.0), Number(a, "loopIn"),
                                     Number(a, "loopOut"), Flag(a, "loop")};
    return true;
}

bool ReadFixedRate(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::SetFixedRate{Number(a, "fps")};
    return true;
}

bool ReadOpenSession(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::OpenSession{Text(a, "path"), Flag(a, "replace", true)};
    return true;
}

bool ReadShowWindow(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::ShowWindow{Text(a, "window"), Flag(a, "shown", true)};
    return true;
}

bool ReadTileLayout(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::SetTileLayout{Flag(a, "freeArea")};
    return true;
}

bool ReadRender(const json& a, HostCommand* c, std::string*) {
    // The whole object travels on as text, so an optional argument the sender left out is still
    // absent for whoever reads the settings. Names that are not in the row have been refused by
    // now.
    c->arguments = Cmd::StartRender{a.dump()};
    return true;
}

bool ReadTimecode(const json& a, HostCommand* c, std::string*) {
    // Filled by position: source, offset, freewheel, rate. The two texts and the two numbers could
    // be swapped without a compile error.
    c->arguments = Cmd::SetTimecode{Text(a, "source"), Text(a, "offset"), Number(a, "freewheel"), Number(a, "rate")};
    return true;
}

bool ReadFireCue(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::FireCue{Text(a, "cue")};
    return true;
}

bool ReadRecordCue(const json& a, HostCommand* c, std::string* why) {
    Cmd::RecordCue made;
    made.scope = Text(a, "scope");
    made.name = Text(a, "name");
    // The instance is used for this scope only. With another scope an "instance" must still be an
    // integer, but it is then ignored. The scope's own spelling is not checked here.
    if (made.scope == "instance") {
        // The row can only call "instance" optional, so the rule that depends on the scope is kept
        // here. Without this test Place would throw on the absent name.
        if (!a.contains("instance")) {
            *why = "a cue of one \"instance\" names it";
            return false;
        }
        if (!Place(a, &made.scopeInstance, why)) return false;
    }
    c->arguments = made;
    return true;
}

bool ReadCueTrigger(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::SetCueTrigger{Text(a, "universe"), Number(a, "channel")};
    return true;
}

bool ReadAudioInput(const json& a, HostCommand* c, std::string* why) {
    if (a.contains("device") && a.contains("file")) {
        *why = "a sound input is a \"device\" or a \"file\", not both";
        return false;
    }
    // The presence of "device" makes the choice, not its text: {"device":""} asks for the default
    // device. With neither argument the result is a sound file with an empty name, which means no
    // sound.
    c->arguments = Cmd::SetAudioInput{a.contains("device"), Text(a, "device"), Text(a, "file")};
    return true;
}

bool ReadBands(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::SetAudioBands{Number(a, "lowMid"), Number(a, "midHigh")};
    return true;
}

bool ReadTempo(const json& a, HostCommand* c, std::string*) {
    c->arguments = Cmd::SetTempo{Number(a, "bpm")};
    return true;
}

// A tap from outside is when it arrived.
bool ReadTap(const json&, HostCommand* c, std::string*) {
    // The clock is read while the command is being read, not when the frame applies it, so a wait
    // in the queue does not change the time between two taps.
    c->arguments = Cmd::TapTempo{SteadySeconds()};
    return true;
}

bool ReadOutputs(const json& a, HostCommand* c, std::string*) {
    // The list is wrapped in an object again: [] becomes {"outputs":[]}.
    c->arguments = Cmd::SetOutputs{json{{"outputs", a.at("outputs")}}.dump()};
    return true;
}

bool ReadSaveFrame(const json& a, HostCommand* c, std::string* why) {
    Cmd::SaveFrame made;
    if (!Place(a, &made.instance, why)) return false;
    made.path = Text(a, "path");
    c->arguments = made;
    return true;
}

bool ReadPortNumber(const json& a, int* port, std::string* why) {
    const double n = Number(a, "port");
    // Written as a negated range so that a NaN, which fails every comparison, would be refused as
    // well. 8000 passes; 0, 65536 and 8000.5 do not. The cast below relies on this check.
    if (!(n >= 1 && n <= 65535) || n != std::floor(n)) {
        *why = "\"port\" is a whole number from 1 to 65535";
        return false;
    }
    *port = static_cast<int>(n);
    return true;
}

bool ReadStartOsc(const json& a, HostCommand* c, std::string* why) {
    Cmd::StartOsc made;
    if (!ReadPortNumber(a, &made.port, why)) return false;
    c->arguments = made;
    return true;
}

template <typename Arguments>
bool ReadUniverse(const json& a, HostCommand* c, std::string*) {
    // As with PathOnly, the text goes to the first member, which must be the universe.
    c->arguments = Arguments{Text(a, "universe")};
    return true;
}

bool ReadRemote(const json& a, HostCommand* c, std::string* why) {
    Cmd::StartRemote made;
    if (!ReadPortNumber(a, &made.port, why)) return false;
    // Without an address the loopback address is used, which only this machine can reach. An
    // address that is given, even an empty one, is passed on unchanged.
    made.address = a.contains("address") ? Text(a, "address") : "127.0.0.1";
    // Here "token" is a boolean that asks for a token to be made. The struct's token text stays
    // empty, so a sender cannot choose it by this way.
    made.makeToken = Flag(a, "token");
    c->arguments = made;
    return true;
}

// Arguments shared by several rows: name, type, whether it is required and, in kPath, a fourth
// value that marks a file. In this code that mark only shows in the listing, which is why rows may
// write "path" out without it.
const CommandArgument kInstance{"instance", A::Integer, true};
const CommandArgument kPath{"path", A::Text, true, true};
const CommandArgument kProperty{"property", A::Text, true};

// Each row gives the name, the kind, the arguments, the undo flag and the reader. The table is
// built on the first call and lives until the program ends, so pointers and references to its rows
// stay valid. A null reader keeps a command out of reach by name and out of the listing, while its
// kind still has a row to be looked up.
const std::vector<CommandEntry>& Rows() {
    static const std::vector<CommandEntry> rows = {
        {"load-library", CommandKind::LoadLibrary, {kPath, {"isolated", A::Boolean, false}}, false, ReadLoadLibrary},
        {"unload-library", CommandKind::UnloadLibrary, {{"path", A::Text, true}}, false, PathOnly<Cmd::UnloadLibrary>},
        {"reload-library", CommandKind::ReloadLibrary, {{"path", A::Text, true}, {"keepValues", A::Boolean, false}}, false,
         ReadReloadLibrary},
        {"reload-all", CommandKind::ReloadAll, {}, false, Plain<Cmd::ReloadAll>},
        {"reload-without-saved-values", CommandKind::ReloadFaultedWithoutValues, {}, false, Plain<Cmd::ReloadFaultedWithoutValues>},
        {"set-watch", CommandKind::SetWatch, {{"on", A::Boolean, true}}, false, OnFlag<Cmd::SetWatch>},
        {"add-instance", CommandKind::AddInstance, {{"path", A::Text, true}}, false, PathOnly<Cmd::AddInstance>},
        {"remove-instance", CommandKind::RemoveInstance, {kInstance}, false, PlaceOnly<Cmd::RemoveInstance>},
        {"reset-values", CommandKind::ResetValues, {kInstance}, false, PlaceOnly<Cmd::ResetValues>},
        {"set-value", CommandKind::SetValue, {kInstance, kProperty, {"value", A::Value, true}}, false, ReadSetValue},
        {"set-layer", CommandKind::SetLayer, {kInstance, {"layer", A::Text, true}}, false, ReadSetLayer},
        {"set-output-size", CommandKind::SetOutputSize, {{"width", A::Integer, true}, {"height", A::Integer, true}}, false,
         ReadOutputSize},
        {"play", CommandKind::Play, {}, false, Plain<Cmd::Play>},
        {"pause", CommandKind::Pause, {}, false, Plain<Cmd::Pause>},
        {"seek", CommandKind::Seek, {{"time", A::Number, true}}, false, ReadSeek},
        {"step", CommandKind::Step, {{"by", A::Integer, true}}, false, ReadStep},
        {"set-transport", CommandKind::SetTransport,
         {{"fixedRate", A::Number, false},
          {"speed", A::Number, false},
          {"loop", A::Boolean, false},
          {"loopIn", A::Number, false},
          {"loopOut", A::Number, false}},
         false, ReadTransport},
        {"set-fixed-rate", CommandKind::SetFixedRate, {{"fps", A::Number, true}}, false, ReadFixedRate},
        {"open-session", CommandKind::OpenSession, {kPath, {"replace", A::Boolean, false}}, false, ReadOpenSession},
        {"save-session", CommandKind::SaveSession, {kPath}, false, PathOnly<Cmd::SaveSession>},
        {"undo", CommandKind::Undo, {}, false, Plain<Cmd::Undo>},
        {"redo", CommandKind::Redo, {}, false, Plain<Cmd::Redo>},
        {"show-window", CommandKind::ShowWindow, {{"window", A::Text, true}, {"shown", A::Boolean, false}}, false,
         ReadShowWindow},
        {"set-tile-layout", CommandKind::SetTileLayout, {{"freeArea", A::Boolean, true}}, false, ReadTileLayout},
        {"render", CommandKind::StartRender,
         {{"folder", A::Text, true, true},
          {"frames", A::Integer, true},
          {"fps", A::Number, true},
          {"start", A::Number, false},
          {"startFrame", A::Integer, false},
          {"preroll", A::Number, false},
          {"format", A::Text, false},
          {"alpha", A::Boolean, false},
          {"width", A::Integer, false},
          {"height", A::Integer, false}},
         false, ReadRender},
        {"cancel-render", CommandKind::CancelRender, {}, false, Plain<Cmd::CancelRender>},
        {"set-timecode", CommandKind::SetTimecode,
         {{"source", A::Text, true}, {"offset", A::Text, false}, {"freewheel", A::Number, false}, {"rate", A::Number, false}},
         false, ReadTimecode},
        {"cue-go", CommandKind::CueGo, {}, false, Plain<Cmd::CueGo>},
        {"cue-back", CommandKind::CueBack, {}, false, Plain<Cmd::CueBack>},
        {"fire-cue", CommandKind::FireCue, {{"cue", A::Text, true}}, false, ReadFireCue},
        {"record-cue", CommandKind::RecordCue,
         {{"scope", A::Text, true}, {"instance", A::Integer, false}, {"name", A::Text, false}}, true, ReadRecordCue},
        // The Cues window's edits name instances by serial, which only Tavrin's own windows know.
        {"edit-cues", CommandKind::SetCueList, {}, true, nullptr},
        {"set-cue-trigger", CommandKind::SetCueTrigger, {{"universe", A::Text, true}, {"channel", A::Integer, false}},
         false, ReadCueTrigger},
        {"set-audio-input", CommandKind::SetAudioInput, {{"device", A::Text, false}, {"file", A::Text, false, true}}, false,
         ReadAudioInput},
        {"set-audio-listen", CommandKind::SetAudioListen, {{"on", A::Boolean, true}}, false, OnFlag<Cmd::SetAudioListen>},
        {"set-audio-bands", CommandKind::SetAudioBands, {{"lowMid", A::Number, true}, {"midHigh", A::Number, true}}, false,
         ReadBands},
        {"set-tempo", CommandKind::SetTempo, {{"bpm", A::Number, true}}, false, ReadTempo},
        {"follow-tempo", CommandKind::FollowTempo, {{"on", A::Boolean, true}}, false, OnFlag<Cmd::FollowTempo>},
        {"tap-tempo", CommandKind::TapTempo, {}, false, ReadTap},
        {"set-outputs", CommandKind::SetOutputs, {{"outputs", A::Array, true}}, false, ReadOutputs},
        {"list-monitors", CommandKind::ListMonitors, {}, false, Plain<Cmd::ListMonitors>},
        {"set-image-input", CommandKind::SetImageInput, {kInstance, {"input", A::Object, true}}, true,
         PlaceAndEntry<Cmd::SetImageInput, &kInput>},
        {"set-automation", CommandKind::SetAutomation, {kInstance, {"automation", A::Object, true}}, true,
         ReadSetAutomation},
        {"remove-automation", CommandKind::RemoveAutomation, {kInstance, kProperty}, true, PlaceAndProperty<Cmd::RemoveAutomation>},
        {"set-audio-mapping", CommandKind::SetAudioMapping, {kInstance, {"audio", A::Object, true}}, true,
         PlaceAndEntry<Cmd::SetAudioMapping, &kAudio>},
        {"remove-audio-mapping", CommandKind::RemoveAudioMapping, {kInstance, kProperty}, true, PlaceAndProperty<Cmd::RemoveAudioMapping>},
        {"set-dmx", CommandKind::SetDmx, {kInstance, {"dmx", A::Object, true}}, true, PlaceAndEntry<Cmd::SetDmx, &kDmx>},
        {"save-frame", CommandKind::SaveFrame, {kInstance, kPath}, false, ReadSaveFrame},
        {"start-osc", CommandKind::StartOsc, {{"port", A::Integer, true}}, false, ReadStartOsc},
        {"stop-osc", CommandKind::StopOsc, {}, false, Plain<Cmd::StopOsc>},
        {"start-dmx", CommandKind::StartDmx, {{"universe", A::Text, true}}, false, ReadUniverse<Cmd::StartDmx>},
        {"stop-dmx", CommandKind::StopDmx, {{"universe", A::Text, true}}, false, ReadUniverse<Cmd::StopDmx>},
        {"start-remote", CommandKind::StartRemote,
         {{"port", A::Integer, true}, {"address", A::Text, false}, {"token", A::Boolean, false}}, false, ReadRemote},
        {"stop-remote", CommandKind::StopRemote, {}, false, Plain<Cmd::StopRemote>},
    };
    return rows;
}

bool HasType(const json& value, ArgumentType type) {
    switch (type) {
        case A::Integer:
            // JSON may write a whole number as a float, so 640.0 passes and 640.5 does not. The
            // bound applies to floats only and lies just under 2^53, up to which a double holds
            // every whole number exactly.
            return value.is_number_integer() || (value.is_number_float() && std::isfinite(value.get<double>()) &&
                                                  value.get<double>() == std::floor(value.get<double>()) &&
                                                  std::fabs(value.get<double>()) < 9.0e15);
        case A::Number: return value.is_number() && std::isfinite(value.get<double>());
        case A::Text: return value.is_string();
        case A::Boolean: return value.is_boolean();
        case A::Object: return value.is_object();
        case A::Array: return value.is_array();
        // Booleans, objects and null are not values. What an array holds is not looked at here.
        case A::Value: return value.is_string() || value.is_number() || value.is_array();
    }
    // Reached only by a type outside the enumeration, which then matches nothing. With no default
    // in the switch, a compiler can warn when a new type lacks its case.
    return false;
}

// 65536 bytes. The refusal in CommandFromJson spells out this limit and the depth as text, so a
// change here needs one there.
constexpr std::size_t kLongestArgumentsText = 64 * 1024;
constexpr int kDeepestArguments = 8;

}  // namespace

const std::vector<CommandEntry>& CommandTable() { return Rows(); }

const CommandEntry* FindCommand(const std::string& name) {
    // The whole name must match, upper and lower case included. A row without a reader is found as
    // well, so a caller that means to read arguments must test for that.
    for (const CommandEntry& entry : Rows())
        if (name == entry.name) return &entry;
    return nullptr;
}

const CommandEntry& CommandEntryOf(CommandKind kind) {
    // The first row of a kind wins, so two names for one kind would both be reported under the
    // earlier one.
    for (const CommandEntry& entry : Rows())
        if (entry.kind == kind) return entry;
    // Every kind has its row (a test keeps it so); this keeps a lookup total.
    return Rows().front();
}

// Also works for "edit-cues", whose row has no reader.
const char* CommandName(CommandKind kind) { return CommandEntryOf(kind).name; }

// The word for a type, used both in refusals and in the listing, so a sender sees the same term in
// each.
const char* ArgumentTypeName(ArgumentType type) {
    switch (type) {
        case A::Integer: return "integer";
        case A::Number: return "number";
        case A::Text: return "text";
        case A::Boolean: return "boolean";
        case A::Object: return "object";
        case A::Array: return "array";
        case A::Value: return "value";
    }
    return "value";
}

// Checks go from cheap to costly, and the first that fails ends the call with its reason. On
// success the reason is left untouched; on failure the command is.
bool CommandFromJson(const std::string& name, const std::string& argumentsText, HostCommand* command, std::string* why) {
    const CommandEntry* entry = FindCommand(name);
    // A command without a reader gets the same answer as an unknown name. The echoed name is cut
    // to 64 characters so that a long one does not fill the message.
    if (!entry || !entry->read) {
        *why = "no command is named \"" + name.substr(0, 64) + "\" (GET /api/v1/commands lists them)";
        return false;
    }
    json arguments = json::object();
    // Blank text counts as an empty object, so "play" can be sent without any arguments. A command
    // that requires some is still refused by the loop below.
    if (argumentsText.find_first_not_of(" \t\r\n") != std::string::npos) {
        // Size is tested first, so the nesting scan never runs over a longer text. Both tests come
        // before parsing, which would build the whole tree in memory. Exactly 65536 bytes and 8
        // levels still pass.
        if (argumentsText.size() > kLongestArgumentsText || JsonNestingDepth(argumentsText) > kDeepestArguments) {
            *why = "the arguments are longer than 64 KiB or nest deeper than 8 levels";
            return false;
        }
        // The parser reports bad text by throwing; here that becomes an ordinary refusal with the
        // parser's own words.
        try {
            arguments = json::parse(argumentsText);
        } catch (const json::exception& e) {
            *why = std::string("the arguments are not JSON: ") + e.what();
            return false;
        }
        // Text such as 3 or [] is valid JSON but has no names to look up.
        if (!arguments.is_object()) {
            *why = "the arguments are a JSON object";
            return false;
        }
    }
    // This loop goes through what the row expects and finds what is absent or of the wrong type;
    // the one after it goes through what was sent and finds names the row does not have.
    for (const CommandArgument& argument : entry->arguments) {
        const auto at = arguments.find(argument.name);
        if (at == arguments.end()) {
            if (!argument.required) continue;
            *why = std::string(entry->name) + " needs \"" + argument.name + "\" (" + ArgumentTypeName(argument.type) + ")";
            return false;
        }
        // A null is present, so it ends here as a wrong type and is not treated as an argument
        // left out.
        if (!HasType(*at, argument.type)) {
            *why = std::string("\"") + argument.name + "\" is a " + ArgumentTypeName(argument.type);
            return false;
        }
        // A block reads a text up to its first NUL, and a path would end there: the rest would be lost without a word.
        if (at->is_string() && at->get<std::string>().find('\0') != std::string::npos) {
            *why = std::string("\"") + argument.name + "\" holds a NUL character (\\u0000)";
            return false;
        }
    }
    // Without this pass a misspelt optional argument would be dropped in silence: "isolate" for
    // "isolated" would load the library with the default of false.
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        bool known = false;
        for (const CommandArgument& argument : entry->arguments) known = known || it.key() == argument.name;
        if (!known) {
            *why = std::string(entry->name) + " takes no \"" + it.key().substr(0, 64) + "\"";
            return false;
        }
    }
    // The reader works on a fresh command, and the caller's is replaced only when the reader
    // succeeds.
    HostCommand made;
    if (!entry->read(arguments, &made, why)) return false;
    *command = std::move(made);
    return true;
}

std::string CommandListingJson() {
    // In the order a reader expects: a command's name before its arguments.
    using ordered = nlohmann::ordered_json;
    ordered commands = ordered::array();
    for (const CommandEntry& entry : Rows()) {
        // The same test by which CommandFromJson refuses a command, so the listing offers only
        // what can be sent.
        if (!entry.read) continue;
        // Made an array explicitly, so a command without arguments lists [] and not null.
        ordered arguments = ordered::array();
        for (const CommandArgument& argument : entry.arguments) {
            ordered a = {{"name", argument.name}, {"type", ArgumentTypeName(argument.type)}, {"required", argument.required}};
            // Present only when true; a reader of the listing takes its absence as false.
            if (argument.file) a["file"] = true;
            arguments.push_back(a);
        }
        // Nested pairs that each begin with a string become an object. For "seek" the result is
        // {"name":"seek","arguments":[{"name":"time","type":"number","required":true}],"undo":false}.
        commands.push_back({{"name", entry.name}, {"arguments", arguments}, {"undo", entry.undoStep}});
    }
    return ordered{{"commands", commands}}.dump();
}
