// A picture file, decoded on a thread of its own, at its size or fitted to the output.
#include <nlohmann/json.hpp>

#include "imgui.h"
#include "sources/FileSource.h"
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

void Draw(ImageSourceSettings& s, const SourceChoices&) {
    DrawFileChoice(s, kPictureFilter, "Choose a Picture");
    ImGui::Checkbox("Fit to output size", &s.fit);
    ImGui::SameLine();
    ImGui::Checkbox("8-bit for this block", &s.eightBit);
}

std::unique_ptr<ImageSource> Make(const ImageSourceSettings& s, int outputWidth, int outputHeight) {
    return std::unique_ptr<ImageSource>(
        new FileSource(s.path, s.eightBit, s.fit ? outputWidth : 0, s.fit ? outputHeight : 0));
}
}  // namespace

extern const ImageSourceKindEntry kFileKind = {
    ImageSourceKind::File, "file", "Image file", true, FollowsOutput, Write, ReadFileFields, Draw, Make,
};
