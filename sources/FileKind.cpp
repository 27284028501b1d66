// A picture file, decoded on a thread of its own, at its size or fitted to the output.
#include <nlohmann/json.hpp>

#include "sources/ImageSourceKindUi.h"
#include "sources/ImageSourceKinds.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
bool FollowsOutput(const ImageSourceSettings& s) { return s.fit; }

void Write(const ImageSourceSettings& s, json* entry) {
    (*entry)["path"] = s.path;
    (*entry)["fit"] = s.fit;
    (*entry)["eightBit"] = s.eightBit;
}
}  // namespace

extern const ImageSourceKindEntry kFileKind = {
    ImageSourceKind::File, "file", "Image file", true, FollowsOutput, Write, ReadFileFields, DrawFileSettings,
    MakeFileSource,
};
