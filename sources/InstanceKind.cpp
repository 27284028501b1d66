// Another instance's output, taken right after it rendered. The instance
// is followed by serial; a session keeps its place in the session instead.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "imgui.h"
#include "sources/ImageSourceKinds.h"
#include "sources/InstanceOutputSource.h"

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

// "Instance k" for the instance with this serial, or "(none)".
void InstanceLabel(const SourceChoices& choices, std::uint64_t serial, char* out, std::size_t size) {
    std::snprintf(out, size, "(none)");
    for (int i = 0; i < choices.InstanceCount(); ++i)
        if (choices.InstanceSerial(i) != 0 && choices.InstanceSerial(i) == serial) std::snprintf(out, size, "Instance %d", i);
}

void Draw(ImageSourceSettings& s, const SourceChoices& choices) {
    char label[32];
    InstanceLabel(choices, s.instanceSerial, label, sizeof label);
    if (ImGui::BeginCombo("Instance", label)) {
        for (int i = 0; i < choices.InstanceCount(); ++i) {
            const std::uint64_t serial = choices.InstanceSerial(i);
            if (serial == 0) continue;
            std::snprintf(label, sizeof label, "Instance %d", i);
            if (ImGui::Selectable(label, serial == s.instanceSerial)) s.instanceSerial = serial;
        }
        ImGui::EndCombo();
    }
}

std::unique_ptr<ImageSource> Make(const ImageSourceSettings& s, int, int) {
    return std::unique_ptr<ImageSource>(new InstanceOutputSource(s.instanceSerial));
}
}  // namespace

extern const ImageSourceKindEntry kInstanceKind = {
    ImageSourceKind::Instance, "instance", "Another instance", false, Nothing, Write, Read, Draw, Make,
};
