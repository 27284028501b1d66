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
    CommandResult ok = Results::Done();
    if (auto* a = std::get_if<Cmd::LoadLibrary>(&c->arguments)) return take(&a->path) ? ok : Forbidden(why);
    if (auto* a = std::get_if<Cmd::SaveSession>(&c->arguments)) return take(&a->path) ? ok : Forbidden(why);
    if (auto* a = std::get_if<Cmd::SaveFrame>(&c->arguments)) return take(&a->path) ? ok : Forbidden(why);
    if (auto* a = std::get_if<Cmd::SetAudioInput>(&c->arguments))
        return a->device || a->file.empty() || take(&a->file) ? ok : Forbidden(why);
    if (auto* a = std::get_if<Cmd::StartRender>(&c->arguments)) {
        // The render goes on with the folder as resolved here.
        json settings;
        try {
            settings = json::parse(a->settings);
        } catch (const json::exception&) {
            return ok;  // the render's own reader says what is wrong with it
        }
        std::string settingsFolder;
        if (settings.is_object() && settings.contains("folder") && settings["folder"].is_string())
            settingsFolder = settings["folder"].get<std::string>();
        if (!take(&settingsFolder)) return Forbidden(why);
        if (settings.is_object()) settings["folder"] = settingsFolder;
        a->settings = settings.dump();
        return ok;
    }
    if (auto* a = std::get_if<Cmd::SetImageInput>(&c->arguments))
        return TakeEntryPath(&a->entry, "path", ImageEntryReadsFile(a->entry), folder, &why) ? ok : Forbidden(why);
    if (auto* a = std::get_if<Cmd::OpenSession>(&c->arguments)) {
        if (!take(&a->path)) return Forbidden(why);
        // Read as it will be opened: every file it names counts, and one outside refuses the whole session.
        std::string text;
        if (!ReadWholeFile(a->path, &text, SessionStore::kMostBytes)) return ok;  // the open says it cannot read it
        Session session;
        std::string error;
        if (!SessionFromJson(text, FolderOf(a->path), &session, &error)) return ok;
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
    }
    return ok;
}
