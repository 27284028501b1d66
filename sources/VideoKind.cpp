// A video file played with the clock: HAP read by Tavrin, the rest through Media Foundation.
#include <cmath>

#include <nlohmann/json.hpp>

#include "imgui.h"
#include "sources/ImageSourceKinds.h"
#include "sources/VideoSource.h"

using namespace SourceKindParts;
using json = nlohmann::json;

namespace {
const char kVideoFilter[] =
    "Videos (*.mov;*.mp4;*.m4v;*.avi;*.mkv;*.wmv;*.webm)\0*.mov;*.mp4;*.m4v;*.avi;*.mkv;*.wmv;*.webm\0"
    "All Files (*.*)\0*.*\0";

bool FollowsOutput(const ImageSourceSettings& s) { return s.fit; }

void Write(const ImageSourceSettings& s, json* entry) {
    (*entry)["path"] = s.path;
    (*entry)["speed"] = s.speed;
    (*entry)["offset"] = s.offsetSeconds;
    (*entry)["loop"] = s.loop;
    (*entry)["fit"] = s.fit;
}

void Draw(ImageSourceSettings& s, const SourceChoices&) {
    DrawFileChoice(s, kVideoFilter, "Choose a Video");
    ImGui::SetNextItemWidth(120);
    double speed = s.speed;
    if (ImGui::InputDouble("Speed", &speed, 0.1, 1.0, "%.2f") && VideoSpeedFits(speed)) s.speed = speed;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120);
    ImGui::InputDouble("Start offset (s)", &s.offsetSeconds, 0.1, 1.0, "%.3f");
    if (!std::isfinite(s.offsetSeconds)) s.offsetSeconds = 0.0;
    ImGui::Checkbox("Loop", &s.loop);
    ImGui::SameLine();
    ImGui::Checkbox("Fit to output size", &s.fit);
}

std::unique_ptr<ImageSource> Make(const ImageSourceSettings& s, int outputWidth, int outputHeight) {
    return std::unique_ptr<ImageSource>(new VideoSource(s.path, s.speed, s.offsetSeconds, s.loop,
                                                        s.fit ? outputWidth : 0, s.fit ? outputHeight : 0));
}
}  // namespace

extern const ImageSourceKindEntry kVideoKind = {
    ImageSourceKind::Video, "video", "Video file", true, FollowsOutput, Write, ReadFileFields, Draw, Make,
};
