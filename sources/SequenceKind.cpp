// An image sequence played with the clock at its own rate, from an offset.
#include <cmath>

#include <nlohmann/json.hpp>

#include "imgui.h"
#include "sources/ImageSourceKinds.h"
#include "sources/SequenceSource.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
void Write(const ImageSourceSettings& s, json* entry) {
    (*entry)["path"] = s.path;
    (*entry)["rate"] = s.rate;
    (*entry)["offset"] = s.offsetSeconds;
    (*entry)["eightBit"] = s.eightBit;
}

void Draw(ImageSourceSettings& s, const SourceChoices&) {
    DrawFileChoice(s, kPictureFilter, "Choose Any Frame of the Sequence");
    double rate = s.rate;
    if (ImGui::InputDouble("Frames a second", &rate, 1.0, 10.0, "%.3f") && SequenceRateFits(rate)) s.rate = rate;
    ImGui::InputDouble("Start offset (s)", &s.offsetSeconds, 0.1, 1.0, "%.3f");
    if (!std::isfinite(s.offsetSeconds)) s.offsetSeconds = 0.0;
    ImGui::Checkbox("8-bit for this block", &s.eightBit);
}

std::unique_ptr<ImageSource> Make(const ImageSourceSettings& s, int, int) {
    return std::unique_ptr<ImageSource>(new SequenceSource(s.path, s.rate, s.offsetSeconds, s.eightBit));
}
}  // namespace

extern const ImageSourceKindEntry kSequenceKind = {
    ImageSourceKind::Sequence, "sequence", "Image sequence", true, Nothing, Write, ReadFileFields, Draw, Make,
};
