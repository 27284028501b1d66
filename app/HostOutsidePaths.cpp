// What a command from outside Tavrin (the remote control, OSC) may name on
// this machine: with --remote-files DIR, files and folders inside DIR, every
// one the command reaches counted (a session's blocks, pictures, videos and
// sound too); without it, none. Each path is resolved once here and the
// command goes on with the resolved one, so what was checked is what is used.
#include <nlohmann/json.hpp>

#include "app/HostApp.h"
#include "app/Session.h"
#include "app/SessionStore.h"
#include "platform/OutsidePaths.h"
#include "platform/Utf8Files.h"
#include "sources/ImageSourceSettings.h"

namespace {
using json = nlohmann::json;

using Results::Forbidden;

// The "path" of a JSON entry that reads a file, resolved in place.
bool TakeEntryPath(std::string* text, const char* pathMember, bool readsFile, const std::string& folder, std::string* why) {
    json entry;
    try {
        entry = json::parse(*text);
    } catch (const json::exception&) {
        return true;  // the command's own reader says what is wrong with it
    }
    if (!readsFile || !entry.is_object() || !entry.contains(pathMember) || !entry[pathMember].is_string()) return true;
    std::string full;
    if (!TakeOutsidePath(entry[pathMember].get<std::string>(), folder, &full, why)) return false;
    entry[pathMember] = full;
    *text = entry.dump();
    return true;
}

bool ImageEntryReadsFile(const std::string& text) {
    try {
        const json entry = json::parse(text);
        ImageSourceKind kind;
        return entry.is_object() && entry.contains("source") && entry["source"].is_string() &&
               ImageSourceKindFromKey(entry["source"].get<std::string>(), &kind) && ImageSourceKindReadsFile(kind);
    } catch (const json::exception&) {
        return false;
    }
}
}  // namespace

CommandResult HostApp::TakeOutsidePaths(HostCommand* c) const {
    const std::string& folder = remoteFilesFolder;
    std::string why;
    const auto take = [&](std::string* path) {
        std::string full;
        if (!TakeOutsidePath(*path, folder, &full, &why)) return false;
        *path = full;
        return true;
    };
    CommandResult ok;
    ok.state = CommandResult::State::Done;
    switch (c->kind) {
        case CommandKind::LoadLibrary:
        case CommandKind::SaveSession:
        case CommandKind::SaveFrame:
            if (!take(&c->path)) return Forbidden(why);
            return ok;
        case CommandKind::SetAudioInput:
            if (!c->flag && !c->path.empty() && !take(&c->path)) return Forbidden(why);
            return ok;
        case CommandKind::StartRender: {
            std::string settingsFolder;
            try {
                const json settings = json::parse(c->text);
                if (settings.contains("folder") && settings["folder"].is_string()) settingsFolder = settings["folder"].get<std::string>();
            } catch (const json::exception&) {
            }
            if (!take(&settingsFolder)) return Forbidden(why);
            c->path = settingsFolder;
            return ok;
        }
        case CommandKind::SetImageInput:
            if (!TakeEntryPath(&c->text, "path", ImageEntryReadsFile(c->text), folder, &why)) return Forbidden(why);
            return ok;
        case CommandKind::OpenSession: {
            if (!take(&c->path)) return Forbidden(why);
            // Read as it will be opened: every file it names counts, and one outside refuses the whole session.
            std::string text;
            if (!ReadWholeFile(c->path, &text, SessionStore::kMostBytes)) return ok;  // the open says it cannot read it
            Session session;
            std::string error;
            if (!SessionFromJson(text, FolderOf(c->path), &session, &error)) return ok;
            // Its paths are absolute by now, read against the session's own folder.
            bool inside = true;
            ForEachSessionPath(&session, [&](std::string* path) {
                std::string full;
                if (inside && !TakeOutsidePath(*path, folder, &full, &why)) {
                    inside = false;
                    why = "the session names \"" + path->substr(0, 200) + "\": " + why;
                }
            });
            if (!inside) return Forbidden(why);
            return ok;
        }
        default: return ok;
    }
}
