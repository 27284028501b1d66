// Test patterns: bars, a grid, a ramp, a checkerboard or a moving bar, at a
// size of their own or the instance's output size.
#include <nlohmann/json.hpp>

#include "sources/ImageSourceKindUi.h"
#include "sources/ImageSourceKinds.h"
#include "sources/TestPatterns.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
// One open side is enough: 512 x 0 still depends on the output, so the source must be made again
// when that moves.
bool FollowsOutput(const ImageSourceSettings& s) { return s.width <= 0 || s.height <= 0; }

void Write(const ImageSourceSettings& s, json* entry) {
    (*entry)["pattern"] = TestPatternKey(s.pattern);
    (*entry)["width"] = s.width;
    (*entry)["height"] = s.height;
}

// The pattern is required, the sizes are not: an absent side keeps the value `s` came with. Values
// are stored as they are read, so a bad height leaves the pattern and width already set.
bool Read(const json& entry, const std::string&, ImageSourceSettings* s, std::string* error) {
    if (!entry.contains("pattern") || !entry["pattern"].is_string() ||
        !TestPatternFromKey(entry["pattern"].get<std::string>(), &s->pattern))
        return Fails("pattern (\"bars\", \"grid\", \"ramp\", \"checker\", \"sweep\")", error);
    for (const char* side : {"width", "height"}) {
        if (!entry.contains(side)) continue;
        const json& v = entry[side];
        // The range is tested as long long before the int is taken, so 5000000000 is refused
        // instead of being narrowed.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > kMaxPatternSize)
            return Fails("pattern size (0 to 16384)", error);
        (side[0] == 'w' ? s->width : s->height) = v.get<int>();
    }
    return true;
}
}  // namespace

extern const ImageSourceKindEntry kPatternKind = {
    ImageSourceKind::Pattern, "pattern", "Test pattern", false, FollowsOutput, Write, Read, DrawPatternSettings,
    MakePatternSource,
};
