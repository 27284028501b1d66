// Another instance's output, taken right after it rendered. The instance
// is followed by serial; a session keeps its place in the session instead.
#include <nlohmann/json.hpp>

#include "sources/ImageSourceKindUi.h"
#include "sources/ImageSourceKinds.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
void Write(const ImageSourceSettings& s, json* entry) { (*entry)["instance"] = s.instancePlace; }

bool Read(const json& entry, const std::string&, ImageSourceSettings* s, std::string* error) {
    if (!entry.contains("instance") || !entry["instance"].is_number_integer() || entry["instance"].get<long long>() < -1 ||
        entry["instance"].get<long long>() > 1000000)
        return Fails("instance an image input follows (its place in the session)", error);
    s->instancePlace = entry["instance"].get<int>();
    return true;
}
}  // namespace

extern const ImageSourceKindEntry kInstanceKind = {
    ImageSourceKind::Instance, "instance", "Another instance", false, Nothing, Write, Read, DrawInstanceSettings,
    MakeInstanceSource,
};
