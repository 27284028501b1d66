// Test patterns: bars, a grid, a ramp, a checkerboard or a moving bar, at a
// size of their own or the instance's output size.
#include <nlohmann/json.hpp>

#include "imgui.h"
#include "sources/ImageSourceKinds.h"
#include "sources/PatternSource.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
bool FollowsOutput(const ImageSourceSettings& s) { return s.width <= 0 || s.height <= 0; }

void Write(const ImageSourceSettings& s, json* entry) {
    (*entry)["pattern"] = TestPatternKey(s.pattern);
    (*entry)["width"] = s.width;
    (*entry)["height"] = s.height;
}

bool Read(const json& entry, const std::string&, ImageSourceSettings* s, std::string* error) {
    if (!entry.contains("pattern") || !entry["pattern"].is_string() ||
        !TestPatternFromKey(entry["pattern"].get<std::string>(), &s->pattern))
        return Fails("pattern (\"bars\", \"grid\", \"ramp\", \"checker\", \"sweep\")", error);
    for (const char* side : {"width", "height"}) {
        if (!entry.contains(side)) continue;
        const json& v = entry[side];
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > kMaxPatternSize)
            return Fails("pattern size (0 to 16384)", error);
        (side[0] == 'w' ? s->width : s->height) = v.get<int>();
    }
    return true;
}

bool PatternItem(void*, int index, const char** text) {
    *text = TestPatternName(static_cast<TestPattern>(index));
    return true;
}

void Draw(ImageSourceSettings& s, const SourceChoices&) {
    int pattern = static_cast<int>(s.pattern);
    if (ImGui::Combo("Pattern", &pattern, &PatternItem, nullptr, kTestPatternCount))
        s.pattern = static_cast<TestPattern>(pattern);
    int size[2] = {s.width, s.height};
    if (ImGui::InputInt2("Size (0: output size)", size)) {
        s.width = size[0] < 0 ? 0 : size[0];
        s.height = size[1] < 0 ? 0 : size[1];
    }
}

std::unique_ptr<ImageSource> Make(const ImageSourceSettings& s, int outputWidth, int outputHeight) {
    return std::unique_ptr<ImageSource>(
        new PatternSource(s.pattern, s.width > 0 ? s.width : outputWidth, s.height > 0 ? s.height : outputHeight));
}
}  // namespace

extern const ImageSourceKindEntry kPatternKind = {
    ImageSourceKind::Pattern, "pattern", "Test pattern", false, FollowsOutput, Write, Read, Draw, Make,
};
