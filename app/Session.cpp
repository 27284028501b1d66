/*
 * Turns a session into JSON text and reads such text back, refusing with a message what does not
 * fit. SessionToJson writes paths as it finds them, so a caller that wants them relative runs
 * TellPathsRelative on the session first; SessionFromJson joins them to the session's folder
 * again. Reading fills a local session section by section and copies it to the caller's only at
 * the end, so a refused text leaves the caller's session as it was. Only the parse runs inside a
 * try block: each later read relies on the type check before it.
 */
#include "app/Session.h"

#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "audio/Tempo.h"
#include "cues/CueJson.h"
#include "outputs/OutputSettings.h"
#include "platform/PathText.h"
#include "sources/ImageSourceSettings.h"

namespace {
using json = nlohmann::json;

std::string LineAndColumn(const std::string& text, std::size_t byte) {
    // nlohmann counts the byte the error was found at from 1.
    std::size_t line = 1, column = 1;
    // The size test ends the count at the end of the text when the reported byte lies past it, as
    // it can when the text stops too early.
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What a well-formed file must hold; `where` names the part for the message.
bool Shape(bool ok, const char* where, std::string* error) {
    // The message is written only on failure; on success `*error` keeps what it held. Returning
    // `ok` lets a caller check and leave in one statement.
    if (!ok) *error = std::string("the session's ") + where + " is not what a session holds";
    return ok;
}

// Read as long long, so 65537 is refused instead of wrapping to 1 in a narrower type. 8080.0 is
// refused too, being a floating-point number in JSON.
bool IsPort(const json& v) { return v.is_number_integer() && v.get<long long>() >= 1 && v.get<long long>() <= 65535; }

// Each of the three sections is optional, and its has-flag is set only once the section has passed
// its check. A failure in a later section leaves the earlier ones in `*c`, so the caller must drop
// the whole result on false.
bool ReadConnections(const json& root, SessionConnections* c, std::string* error) {
    if (root.contains("osc")) {
        const json& o = root["osc"];
        if (!Shape(o.is_object() && o.contains("port") && IsPort(o["port"]), "OSC listener ({\"port\": 1 to 65535})", error))
            return false;
        c->hasOsc = true;
        c->oscPort = o["port"].get<int>();
    }
    if (root.contains("remote")) {
        const json& r = root["remote"];
        // The order of the tests matters: `r` is const, and operator[] on a const object requires
        // that the key exists, so each contains() and type test must come before the read that
        // depends on it.
        const bool ok = r.is_object() && r.contains("address") && r["address"].is_string() &&
                        !r["address"].get<std::string>().empty() && r["address"].get<std::string>().size() <= 64 &&
                        r.contains("port") && IsPort(r["port"]) && (!r.contains("token") || r["token"].is_boolean());
        if (!Shape(ok, "remote control ({\"address\": \"127.0.0.1\", \"port\": 1 to 65535, \"token\": true or false})", error))
            return false;
        c->hasRemote = true;
        c->remoteAddress = r["address"].get<std::string>();
        c->remotePort = r["port"].get<int>();
        c->remoteToken = r.value("token", false);
    }
    if (root.contains("windows")) {
        const json& w = root["windows"];
        bool ok = w.is_array() && w.size() <= 32;
        // `ok` in the loop condition skips the loop when `w` is no list or is too long, and stops
        // it at the first bad title. The limit of 64 counts bytes, not letters.
        for (std::size_t i = 0; ok && i < w.size(); ++i)
            ok = w[i].is_string() && !w[i].get<std::string>().empty() && w[i].get<std::string>().size() <= 64;
        if (!Shape(ok, "open windows (a list of window titles)", error)) return false;
        // Set for an empty list as well, which says that no window was open; a session without the
        // member says nothing about windows.
        c->hasWindows = true;
        for (const json& title : w) c->windows.push_back(title.get<std::string>());
    }
    return true;
}
}  // namespace

// The callback gets a pointer into the session itself and may rewrite the path in place. It must
// not add or remove blocks, instances or images, because the loops hold references into those
// vectors.
void ForEachSessionPath(Session* session, const std::function<void(std::string*)>& each) {
    // Empty paths are passed over, so a callback never has to handle one.
    const auto one = [&](std::string* path) {
        if (!path->empty()) each(path);
    };
    for (SessionBlock& block : session->blocks) {
        one(&block.path);
        // An image input's path counts only when its kind reads a file; for other kinds the path
        // is left alone.
        for (SessionInstance& instance : block.instances)
            for (SavedImageInput& image : instance.inputs.images)
                if (ImageSourceKindReadsFile(image.settings.kind)) one(&image.settings.path);
    }
    // With live sound the file name is not in use and is not visited.
    if (!session->audioInput.live) one(&session->audioInput.file);
}

// Two folders with two roles: `showFolder` decides which paths change, `saveFolder` is what they
// are told relative to. The session is changed in place, so a caller that still needs the absolute
// paths passes a copy.
void TellPathsRelative(Session* session, const std::string& saveFolder, const std::string& showFolder) {
    if (showFolder.empty()) return;
    ForEachSessionPath(session, [&](std::string* path) {
        if (!IsInFolder(*path, showFolder)) return;
        const std::string relative = RelativePath(*path, saveFolder);
        // When no relative form comes back, the path stays as it was instead of being emptied.
        if (!relative.empty()) *path = relative;
    });
}

// The members always written are the version mark, the output size and the blocks; the rest appear
// only when they hold something to keep. A section added here needs its counterpart in
// SessionFromJson, with the same names and types.
std::string SessionToJson(const Session& session) {
    json blocks = json::array();
    for (const SessionBlock& block : session.blocks) {
        json instances = json::array();
        for (const SessionInstance& instance : block.instances) {
            json values = json::object();
            // Values are keyed by id, so if an id occurs twice the later text wins.
            for (const SavedValue& value : instance.saved.values) values[value.id] = value.text;
            json entry = {{"values", values}};
            if (!instance.saved.layerGuid.empty()) entry["layer"] = instance.saved.layerGuid;
            // The inputs go into the same entry, beside "values" and "layer"; on reading,
            // ReadSavedInputs gets that whole entry again.
            WriteSavedInputs(instance.inputs, &entry);
            instances.push_back(entry);
        }
        json entry = {{"path", block.path}, {"instances", instances}};
        if (block.isolated) entry["isolated"] = true;
        blocks.push_back(entry);
    }
    json root = {{"tavrinSession", 1},
                 {"outputWidth", session.outputWidth},
                 {"outputHeight", session.outputHeight},
                 {"blocks", blocks}};
    if (!session.dmxUniverses.empty()) {
        json universes = json::array();
        for (const DmxUniverseId& id : session.dmxUniverses) universes.push_back(DmxUniverseText(id));
        root["dmxUniverses"] = universes;
    }
    if (session.hasTransport && session.transport != TransportSettings()) {
        const TransportSettings& t = session.transport;
        root["transport"] = {{"fixedRate", t.fixedRate}, {"speed", t.speed}, {"loop", t.loop},
                             {"loopIn", t.loopIn},       {"loopOut", t.loopOut}};
    }
    if (session.tilesInFreeArea) root["view"] = {{"tilesInFreeArea", true}};
    if (!session.cues.empty()) root["cues"] = CuesToJson(session.cues);
    if (!session.outputs.empty()) root["outputs"] = OutputsToJson(session.outputs);
    // A file input without a name is left out, since the reader refuses an empty "file". A live
    // input with an empty device name is written.
    if (session.hasAudioInput && (session.audioInput.live || !session.audioInput.file.empty())) {
        const AudioInputSettings& a = session.audioInput;
        json& input = root["audioInput"];
        if (a.live) input = {{"device", a.device}};
        else input = {{"file", a.file}};
        // Both edges are written as soon as one differs from its default, because the reader
        // accepts only a pair.
        if (a.lowEdgeHz != AudioInputSettings().lowEdgeHz || a.highEdgeHz != AudioInputSettings().highEdgeHz)
            input["bandEdges"] = {a.lowEdgeHz, a.highEdgeHz};
    }
    if (session.hasTempo && (session.tempoBpm != 120.0 || session.tempoFollow))
        root["tempo"] = {{"bpm", session.tempoBpm}, {"follow", session.tempoFollow}};
    if (session.hasTimecode && !session.timecode.source.empty()) {
        const TimecodeChaseSettings& chase = session.timecode.chase;
        // "HH:MM:SS:FF" takes 11 characters and its ending null, which 16 bytes hold.
        char offset[16];
        FormatTimecode(chase.offset, TimecodeRate::Smpte30, offset, sizeof offset);
        json timecode = {{"source", session.timecode.source}, {"offset", offset}, {"freewheel", chase.freewheelFrames}};
        // A rate of 0 is expressed by leaving the member out.
        if (chase.expectedRate > 0.0) timecode["rate"] = chase.expectedRate;
        root["timecode"] = timecode;
    }
    const SessionConnections& c = session.connections;
    if (c.hasOsc) root["osc"] = {{"port", c.oscPort}};
    if (c.hasRemote) root["remote"] = {{"address", c.remoteAddress}, {"port", c.remotePort}, {"token", c.remoteToken}};
    // Tested by the flag and not by the list's length, so an empty list is written as [] and reads
    // back as "none open".
    if (c.hasWindows) root["windows"] = c.windows;
    // Texts a block supplied may hold bytes that are not UTF-8: replaced, never thrown over.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool SessionFromJson(const std::string& text, const std::string& sessionFolder, Session* session,
                     std::string* error) {
    json root;
    // The parse_error handler must stay first: json::exception is its base class and would
    // otherwise catch it, losing the line and column.
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        *error = LineAndColumn(text, e.byte) + ": this is not JSON";
        return false;
    } catch (const json::exception&) {
        // Well-formed, but past what a number holds (16666e66666).
        *error = "a number in it is too large to read";
        return false;
    }
    Session out;
    // Every member's type is checked before it is read: nlohmann throws on a mismatch.
    if (!Shape(root.is_object() && root.contains("tavrinSession") && root["tavrinSession"].is_number_integer() &&
                   root["tavrinSession"].get<long long>() == 1,
               "first line", error))
        return false;
    if (!Shape(root.contains("outputWidth") && root["outputWidth"].is_number_integer() &&
                   root.contains("outputHeight") && root["outputHeight"].is_number_integer(),
               "output size", error))
        return false;
    // Read wide first: 4294967297 as an int would be 1. 0 x 0 is what a run
    // that never had a window size saves: the window's size is taken then.
    const long long width = root["outputWidth"].get<long long>(), height = root["outputHeight"].get<long long>();
    // Either both sides are 0 or both are from 4 to 16384. 1920 x 0 meets neither condition and is
    // refused.
    if (!(width == 0 && height == 0) && !(width >= 4 && width <= 16384 && height >= 4 && height <= 16384)) {
        *error = "the output size, " + std::to_string(width) + " x " + std::to_string(height) +
                 ", is not from 4 to 16384 on each side";
        return false;
    }
    out.outputWidth = static_cast<int>(width);
    out.outputHeight = static_cast<int>(height);
    if (!Shape(root.contains("blocks") && root["blocks"].is_array(), "list of blocks", error)) return false;
    for (const json& b : root["blocks"]) {
        if (!Shape(b.is_object() && b.contains("path") && b["path"].is_string() && b.contains("instances") &&
                       b["instances"].is_array(),
                   "block", error))
            return false;
        SessionBlock block;
        block.path = b["path"].get<std::string>();
        // The type is checked first because value() falls back to its default only when the member
        // is absent; for a text such as "yes" it would throw.
        if (b.contains("isolated") && !Shape(b["isolated"].is_boolean(), "\"isolated\" (true or false)", error))
            return false;
        block.isolated = b.value("isolated", false);
        block.path = JoinPath(sessionFolder, block.path);
        for (const json& i : b["instances"]) {
            SessionInstance instance;
            // Both readers take the same entry: the first its layer and values, the second its
            // inputs, whose paths are resolved against the session's folder. The second runs only
            // if the first succeeded.
            if (!SavedInstanceFromJson(i, &instance.saved, error) || !ReadSavedInputs(i, sessionFolder, &instance.inputs, error))
                return false;
            block.instances.push_back(instance);
        }
        out.blocks.push_back(block);
    }
    if (root.contains("dmxUniverses")) {
        if (!Shape(root["dmxUniverses"].is_array(), "list of DMX universes", error)) return false;
        for (const json& u : root["dmxUniverses"]) {
            DmxUniverseId id;
            // ParseDmxUniverse is reached only for a text, and one entry that does not parse
            // refuses the whole session.
            if (!Shape(u.is_string() && ParseDmxUniverse(u.get<std::string>(), &id), "DMX universe (\"artnet:1\", \"sacn:7\")",
                       error))
                return false;
            out.dmxUniverses.push_back(id);
        }
    }
    if (root.contains("transport")) {
        const json& t = root["transport"];
        const char* const numbers[] = {"fixedRate", "speed", "loopIn", "loopOut"};
        bool ok = t.is_object() && (!t.contains("loop") || t["loop"].is_boolean());
        // Each member may be missing, but one that is present must be a number. {"speed": 2}
        // passes and gives fixed rate 0, speed 2, no loop and both loop points 0.
        for (const char* name : numbers) ok = ok && (!t.contains(name) || t[name].is_number());
        if (!Shape(ok, "transport (numbers for fixedRate, speed, loopIn, loopOut; true or false for loop)", error))
            return false;
        out.hasTransport = true;
        out.transport.fixedRate = t.value("fixedRate", 0.0);
        out.transport.speed = t.value("speed", 1.0);
        out.transport.loop = t.value("loop", false);
        out.transport.loopIn = t.value("loopIn", 0.0);
        out.transport.loopOut = t.value("loopOut", 0.0);
    }
    if (root.contains("view")) {
        const json& v = root["view"];
        if (!Shape(v.is_object() && (!v.contains("tilesInFreeArea") || v["tilesInFreeArea"].is_boolean()),
                   "view (true or false for tilesInFreeArea)", error))
            return false;
        out.hasView = true;
        out.tilesInFreeArea = v.value("tilesInFreeArea", false);
    }
    if (root.contains("cues")) {
        std::string why;
        // The cues are read straight into `out`; whatever a failed read leaves there is discarded
        // with it.
        if (!CuesFromJson(root["cues"], &out.cues, &why)) {
            *error = "the session's " + why;
            return false;
        }
    }
    if (root.contains("outputs")) {
        std::string why;
        if (!OutputsFromJson(root["outputs"], &out.outputs, &why)) {
            *error = "the session's outputs do not fit: " + why;
            return false;
        }
        out.hasOutputs = true;
    }
    if (!ReadConnections(root, &out.connections, error)) return false;
    if (root.contains("audioInput")) {
        const json& a = root["audioInput"];
        const bool edges = a.is_object() && a.contains("bandEdges");
        // The exact member count makes "file" and "device" exclude each other. {"file": "a.wav",
        // "device": "X"} has two members where one is expected, so neither form matches; with
        // "bandEdges" the count is two. An unknown member is refused here for the same reason.
        const std::size_t members = edges ? 2 : 1;
        const bool file = a.is_object() && a.size() == members && a.contains("file") && a["file"].is_string() &&
                          !a["file"].get<std::string>().empty();
        const bool device = a.is_object() && a.size() == members && a.contains("device") && a["device"].is_string();
        if (!Shape(file || device, "audio input ({\"file\": \"song.wav\"} or {\"device\": \"NAME\"})", error)) return false;
        if (edges) {
            const json& e = a["bandEdges"];
            // Size and types come first, so BandEdgesFit sees two real numbers. Without
            // "bandEdges" the defaults of AudioInputSettings stand.
            const bool fit = e.is_array() && e.size() == 2 && e[0].is_number() && e[1].is_number() &&
                             BandEdgesFit(e[0].get<double>(), e[1].get<double>());
            if (!Shape(fit, "audio band edges (two numbers of Hz rising from 20 to 20000)", error)) return false;
            out.audioInput.lowEdgeHz = e[0].get<double>();
            out.audioInput.highEdgeHz = e[1].get<double>();
        }
        out.hasAudioInput = true;
        if (file) {
            out.audioInput.file = a["file"].get<std::string>();
            // Beside the session, as its blocks are.
            out.audioInput.file = JoinPath(sessionFolder, out.audioInput.file);
        } else {
            out.audioInput.live = true;
            out.audioInput.device = a["device"].get<std::string>();
        }
    }
    if (root.contains("tempo")) {
        const json& t = root["tempo"];
        const bool ok = t.is_object() && t.contains("bpm") && t["bpm"].is_number() &&
                        t["bpm"].get<double>() >= Tempo::kSlowest && t["bpm"].get<double>() <= Tempo::kFastest &&
                        (!t.contains("follow") || t["follow"].is_boolean());
        if (!Shape(ok, "tempo ({\"bpm\": 20 to 400, \"follow\": true or false})", error)) return false;
        out.hasTempo = true;
        out.tempoBpm = t["bpm"].get<double>();
        out.tempoFollow = t.contains("follow") && t["follow"].get<bool>();
    }
    if (root.contains("timecode")) {
        const json& t = root["timecode"];
        const char* const shape =
            "timecode (a text for source and offset HH:MM:SS:FF, a whole number for freewheel, a number for rate)";
        bool ok = t.is_object() && t.contains("source") && t["source"].is_string() &&
                  (!t.contains("offset") || t["offset"].is_string()) &&
                  (!t.contains("freewheel") || t["freewheel"].is_number_integer()) &&
                  (!t.contains("rate") || t["rate"].is_number());
        if (!Shape(ok, shape, error)) return false;
        TimecodeSettings s;
        s.source = t["source"].get<std::string>();
        // Shape(false, ...) writes the message and returns false in one step. Without "offset" the
        // default from TimecodeSettings stays.
        if (t.contains("offset") && !ParseTimecode(t["offset"].get<std::string>().c_str(), &s.chase.offset))
            return Shape(false, "timecode offset (HH:MM:SS:FF)", error);
        if (t.contains("freewheel")) {
            // Any whole number, however large, is read without overflow; out of range it is refused below.
            const json& f = t["freewheel"];
            // nlohmann keeps a parsed non-negative whole number as unsigned and a negative one as
            // signed. Testing each in its own type keeps 18446744073709551615 from being read as
            // -1. 10 stays 10; 5000 and -3 are passed on as 0.
            const bool small = f.is_number_unsigned() ? f.get<std::uint64_t>() <= 1000u
                                                      : f.get<std::int64_t>() >= 0 && f.get<std::int64_t>() <= 1000;
            s.chase.freewheelFrames = small ? static_cast<int>(f.get<std::int64_t>()) : 0;
        }
        if (t.contains("rate")) s.chase.expectedRate = t["rate"].get<double>();
        std::string detail;
        // Here true means a problem was found, the reverse of the readers above.
        if (TimecodeSettingsProblem(s, &detail)) {
            *error = "the session's timecode does not fit: " + detail;
            return false;
        }
        out.hasTimecode = true;
        out.timecode = s;
    }
    *session = out;
    return true;
}

// Both members are optional, so {} gives an instance with no layer and no values. Members other
// than these two are ignored here, which lets a session entry carry its inputs beside them.
// `*instance` is replaced only when everything fits.
bool SavedInstanceFromJson(const json& i, SavedInstance* instance, std::string* error) {
    if (!Shape(i.is_object(), "instance", error)) return false;
    SavedInstance read;
    if (i.contains("layer")) {
        if (!Shape(i["layer"].is_string(), "layer", error)) return false;
        read.layerGuid = i["layer"].get<std::string>();
    }
    if (i.contains("values")) {
        if (!Shape(i["values"].is_object(), "values", error)) return false;
        // Values must be texts: {"speed": "0.65"} is read, {"speed": 0.65} is refused. nlohmann's
        // default object is sorted by key, so the values arrive in key order, not in the file's
        // order.
        for (auto it = i["values"].begin(); it != i["values"].end(); ++it) {
            if (!Shape(it.value().is_string(), "value", error)) return false;
            // The type comes from the property the block discovers.
            read.values.push_back({it.key(), -1, it.value().get<std::string>()});
        }
    }
    *instance = read;
    return true;
}

// Compares the last seven characters. For "Show.TAVRIN", 11 long, the comparison starts at index
// 4, the dot. The length test keeps that subtraction from wrapping below zero for shorter texts,
// and the cast is needed because tolower is undefined for negative char values, as UTF-8 bytes can
// be.
bool IsSessionPath(const std::string& path) {
    const std::string ending = ".tavrin";
    if (path.size() < ending.size()) return false;
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - ending.size() + i])) != ending[i]) return false;
    return true;
}
