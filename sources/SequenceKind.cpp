// An image sequence played with the clock at its own rate, from an offset.
#include <nlohmann/json.hpp>

#include "sources/ImageSourceKindUi.h"
#include "sources/ImageSourceKinds.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
void Write(const ImageSourceSettings& s, json* entry) {
    (*entry)["path"] = s.path;
    (*entry)["rate"] = s.rate;
    (*entry)["offset"] = s.offsetSeconds;
    (*entry)["eightBit"] = s.eightBit;
}
}  // namespace

extern const ImageSourceKindEntry kSequenceKind = {
    ImageSourceKind::Sequence, "sequence", "Image sequence", true, Nothing, Write, ReadFileFields, DrawSequenceSettings,
    MakeSequenceSource,
};
