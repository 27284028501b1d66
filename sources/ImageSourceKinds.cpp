/*
 * Looks up a kind's entry, by enum value or by session key, and holds the functions that several
 * kinds put into their entries. Callers reach a kind's reader, writer, drawing and source through
 * the function pointers of the entry found here. The shared file reader fills the settings field
 * by field and stops at the first bad value, so after a false they may be half filled.
 */
#include "sources/ImageSourceKinds.h"

#include <nlohmann/json.hpp>

#include "platform/PathText.h"

// A const at namespace scope is private to its file unless declared extern, hence the extern here
// and at the kinds' definitions.
extern const ImageSourceKindEntry kTestColourKind, kPatternKind, kFileKind, kSequenceKind, kInstanceKind, kVideoKind;

namespace {
// In the order of ImageSourceKind: the Source list shows them so.
const ImageSourceKindEntry* const kKinds[kImageSourceKindCount] = {&kTestColourKind, &kPatternKind,  &kFileKind,
                                                                   &kSequenceKind,   &kInstanceKind, &kVideoKind};
}  // namespace

const ImageSourceKindEntry& KindEntry(ImageSourceKind kind) {
    const int i = static_cast<int>(kind);
    // A value outside the table, say 9, gives entry 0, the test colour, so the reference is always
    // valid.
    return *kKinds[i >= 0 && i < kImageSourceKindCount ? i : 0];
}

const ImageSourceKindEntry* KindEntryWithKey(const std::string& key) {
    for (const ImageSourceKindEntry* entry : kKinds)
        if (key == entry->key) return entry;
    return nullptr;
}

namespace SourceKindParts {
using json = nlohmann::json;

bool Nothing(const ImageSourceSettings&) { return false; }
void WriteNothing(const ImageSourceSettings&, json*) {}
bool ReadNothing(const json&, const std::string&, ImageSourceSettings*, std::string*) { return true; }
void DrawNothing(ImageSourceSettings&, const SourceChoices&) {}

bool Fails(const char* what, std::string* error) {
    *error = std::string("the session's ") + what + " is not what a session holds";
    return false;
}

bool ReadFileFields(const json& entry, const std::string& sessionFolder, ImageSourceSettings* out, std::string* error) {
    ImageSourceSettings& s = *out;
    if (!entry.contains("path") || !entry["path"].is_string()) return Fails("picture path", error);
    s.path = entry["path"].get<std::string>();
    if (!s.path.empty()) s.path = JoinPath(sessionFolder, s.path);
    // The first letter picks the field below, so a further switch needs a letter of its own. An
    // absent switch keeps the value the settings came with.
    for (const char* flag : {"fit", "eightBit", "loop"}) {
        if (!entry.contains(flag)) continue;
        if (!entry[flag].is_boolean()) return Fails("image input switch (true or false)", error);
        (flag[0] == 'f' ? s.fit : flag[0] == 'e' ? s.eightBit : s.loop) = entry[flag].get<bool>();
    }
    if (entry.contains("speed")) {
        // The type is tested first, because get<double>() throws on text.
        if (!entry["speed"].is_number() || !VideoSpeedFits(entry["speed"].get<double>()))
            return Fails("video speed (-100 to 100)", error);
        s.speed = entry["speed"].get<double>();
    }
    if (entry.contains("rate")) {
        if (!entry["rate"].is_number() || !SequenceRateFits(entry["rate"].get<double>()))
            return Fails("sequence rate (above 0, at most 1000 frames a second)", error);
        s.rate = entry["rate"].get<double>();
    }
    if (entry.contains("offset")) {
        if (!entry["offset"].is_number()) return Fails("sequence offset (seconds)", error);
        s.offsetSeconds = entry["offset"].get<double>();
    }
    return true;
}

}  // namespace SourceKindParts
