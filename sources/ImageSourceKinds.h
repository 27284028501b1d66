// Every kind of picture an image input can show, described once: one entry
// per kind with its session key and its name in the Source list, which
// settings follow the output size, how its settings are written to and read
// from a session (every value checked), how the instance window draws them,
// and how its source is made. A new kind is a file of its own with its
// entry, one value of ImageSourceKind and one line in the table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "sources/ImageSourceSettings.h"

class ImageSource;

// The instances an image input may follow, as the instance window numbers them.
class SourceChoices {
public:
    virtual ~SourceChoices() = default;
    virtual int InstanceCount() const = 0;
    // 0 for a place whose instance cannot be followed.
    virtual std::uint64_t InstanceSerial(int place) const = 0;
};

struct ImageSourceKindEntry {
    ImageSourceKind kind;
    const char* key;   // in sessions: "pattern"
    const char* name;  // in the Source list: "Test pattern"
    bool readsFile;    // a picture, a sequence's frame, a video: a path a session keeps beside it
    // Whether a source made from these settings must be made again when the output size moves.
    bool (*followsOutput)(const ImageSourceSettings& settings);
    // The kind's settings as a session's image-input entry keeps them, and back.
    void (*write)(const ImageSourceSettings& settings, nlohmann::json* entry);
    bool (*read)(const nlohmann::json& entry, const std::string& sessionFolder, ImageSourceSettings* settings,
                 std::string* error);
    // The kind's settings in the instance window (Dear ImGui), below the Source list.
    void (*draw)(ImageSourceSettings& settings, const SourceChoices& choices);
    // Its source at this output size; null for the test colour, which the host draws for every input alike.
    std::unique_ptr<ImageSource> (*make)(const ImageSourceSettings& settings, int outputWidth, int outputHeight);
};

const ImageSourceKindEntry& KindEntry(ImageSourceKind kind);
// Null for a key no kind has.
const ImageSourceKindEntry* KindEntryWithKey(const std::string& key);

// What the kinds share.
namespace SourceKindParts {
bool Nothing(const ImageSourceSettings&);
void WriteNothing(const ImageSourceSettings&, nlohmann::json*);
bool ReadNothing(const nlohmann::json&, const std::string&, ImageSourceSettings*, std::string*);
void DrawNothing(ImageSourceSettings&, const SourceChoices&);
// "the session's <what> is not what a session holds"; false.
bool Fails(const char* what, std::string* error);
// A file's path (relative ones beside the session), its switches (fit,
// 8-bit, loop) and numbers (speed, rate, offset), each checked against the
// limits the editors keep.
bool ReadFileFields(const nlohmann::json& entry, const std::string& sessionFolder, ImageSourceSettings* settings,
                    std::string* error);
}  // namespace SourceKindParts
