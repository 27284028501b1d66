// A video file played with the clock: HAP read by Tavrin, the rest through Media Foundation.
#include <nlohmann/json.hpp>

#include "sources/ImageSourceKindUi.h"
#include "sources/ImageSourceKinds.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
bool FollowsOutput(const ImageSourceSettings& s) { return s.fit; }

void Write(const ImageSourceSettings& s, json* entry) {
    (*entry)["path"] = s.path;
    (*entry)["speed"] = s.speed;
    (*entry)["offset"] = s.offsetSeconds;
    (*entry)["loop"] = s.loop;
    (*entry)["fit"] = s.fit;
}
}  // namespace

extern const ImageSourceKindEntry kVideoKind = {
    ImageSourceKind::Video, "video", "Video file", true, FollowsOutput, Write, ReadFileFields, DrawVideoSettings,
    MakeVideoSource,
};
