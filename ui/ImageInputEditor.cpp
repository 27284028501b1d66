/*
 * Draws the editor for one image input: its caption, the widgets for its source settings, and a
 * preview of what the source currently holds. DrawImageInput finds the stored input for the
 * property and passes its settings to EditSettings, which changes them in place and shows just the
 * widgets the chosen kind needs. The widgets sit in one ImGui group, so TrackImageInput can treat
 * the whole set as a single item when it turns an edit into an undo step. The preview below reads
 * the source object and leaves the settings alone.
 */
#include "ui/ImageInputEditor.h"

#include <cmath>
#include <cstdio>

#include <d3d11.h>

#include "block/BlockInstance.h"
#include "imgui.h"
#include "inputs/InstanceInputs.h"
#include "platform/FileDialog.h"
#include "properties/ExposedProperty.h"
#include "sources/TestPatterns.h"
#include "sources/VideoSource.h"
#include "ui/EditTracker.h"

namespace {
const ImVec4 kProblem(1.0f, 0.6f, 0.3f, 1.0f);
constexpr float kThumbnailHeight = 54.0f;
constexpr float kProblemWrapWidth = 480.0f;
// Pairs of caption and pattern, each ended by a NUL. The explicit final NUL and the literal's own
// terminator together make the double NUL that ends the list.
const char kVideoFilter[] =
    "Videos (*.mov;*.mp4;*.m4v;*.avi;*.mkv;*.wmv;*.webm)\0*.mov;*.mp4;*.m4v;*.avi;*.mkv;*.wmv;*.webm\0"
    "All Files (*.*)\0*.*\0";
const char kPictureFilter[] =
    "Pictures (*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.gif;*.hdr;*.exr)\0*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.gif;*.hdr;*.exr\0"
    "All Files (*.*)\0*.*\0";

// Combo calls this with 0 to kImageSourceKindCount - 1, so the enum's values must run from 0
// without gaps.
bool KindItem(void*, int index, const char** text) {
    *text = ImageSourceKindName(static_cast<ImageSourceKind>(index));
    return true;
}

bool PatternItem(void*, int index, const char** text) {
    *text = TestPatternName(static_cast<TestPattern>(index));
    return true;
}

// "Instance k" for the instance with this serial, or "(none)".
void InstanceLabel(const std::vector<BlockInstance*>* all, std::uint64_t serial, char* out, std::size_t size) {
    // Written first, so a null list or a serial that no instance has leaves this text standing.
    std::snprintf(out, size, "(none)");
    if (!all) return;
    for (std::size_t i = 0; i < all->size(); ++i)
        if ((*all)[i]->inputs && (*all)[i]->inputs->serial == serial) std::snprintf(out, size, "Instance %d", static_cast<int>(i));
}

// Changes reach the caller through `s` alone; nothing is returned, so a caller that wants to know
// of a change compares the settings before and after.
void EditSettings(ImageSourceSettings& s, const std::vector<BlockInstance*>* all) {
    int kind = static_cast<int>(s.kind);
    if (ImGui::Combo("Source", &kind, &KindItem, nullptr, kImageSourceKindCount))
        s.kind = static_cast<ImageSourceKind>(kind);
    if (s.kind == ImageSourceKind::Pattern) {
        int pattern = static_cast<int>(s.pattern);
        if (ImGui::Combo("Pattern", &pattern, &PatternItem, nullptr, kTestPatternCount))
            s.pattern = static_cast<TestPattern>(pattern);
        int size[2] = {s.width, s.height};
        if (ImGui::InputInt2("Size (0: output size)", size)) {
            // A negative size becomes 0, which stands for the output size: -5 x 720 is stored as 0
            // x 720.
            s.width = size[0] < 0 ? 0 : size[0];
            s.height = size[1] < 0 ? 0 : size[1];
        }
    } else if (s.kind == ImageSourceKind::File || s.kind == ImageSourceKind::Sequence) {
        const bool sequence = s.kind == ImageSourceKind::Sequence;
        if (ImGui::Button("Choose..")) {
            const std::string path =
                AskForFile(GetActiveWindow(), false, kPictureFilter,
                           sequence ? "Choose Any Frame of the Sequence" : "Choose a Picture", OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
            // An empty path keeps the file chosen earlier.
            if (!path.empty()) s.path = path;
        }
        ImGui::SameLine();
        ImGui::TextUnformatted(s.path.empty() ? "(no file)" : s.path.c_str());
        if (sequence) {
            // Edited as a copy, so a rate outside the range above 0 up to 1000 never reaches the
            // settings. Typing 0 leaves the earlier rate in force; NaN fails both comparisons and
            // is refused too.
            double rate = s.rate;
            if (ImGui::InputDouble("Frames a second", &rate, 1.0, 10.0, "%.3f") && rate > 0.0 && rate <= 1000.0) s.rate = rate;
            ImGui::InputDouble("Start offset (s)", &s.offsetSeconds, 0.1, 1.0, "%.3f");
            // The offset is edited in place, so an infinity or NaN that was typed is put back to 0
            // here, before anything after this function can read it.
            if (!std::isfinite(s.offsetSeconds)) s.offsetSeconds = 0.0;
        } else {
            ImGui::Checkbox("Fit to output size", &s.fit);
            // Puts the 8-bit checkbox, which pictures and sequences share, on the same line as
            // this one.
            ImGui::SameLine();
        }
        ImGui::Checkbox("8-bit for this block", &s.eightBit);
    } else if (s.kind == ImageSourceKind::Video) {
        if (ImGui::Button("Choose..")) {
            const std::string path = AskForFile(GetActiveWindow(), false, kVideoFilter, "Choose a Video",
                                                OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
            if (!path.empty()) s.path = path;
        }
        ImGui::SameLine();
        ImGui::TextUnformatted(s.path.empty() ? "(no file)" : s.path.c_str());
        ImGui::SetNextItemWidth(120);
        double speed = s.speed;
        // Zero and negative speeds pass; the limit is on the magnitude, so -100 is accepted and
        // -101 leaves the old speed.
        if (ImGui::InputDouble("Speed", &speed, 0.1, 1.0, "%.2f") && std::isfinite(speed) && std::fabs(speed) <= 100.0)
            s.speed = speed;
        ImGui::SameLine();
        ImGui::SetNextItemWidth(120);
        ImGui::InputDouble("Start offset (s)", &s.offsetSeconds, 0.1, 1.0, "%.3f");
        if (!std::isfinite(s.offsetSeconds)) s.offsetSeconds = 0.0;
        ImGui::Checkbox("Loop", &s.loop);
        ImGui::SameLine();
        ImGui::Checkbox("Fit to output size", &s.fit);
    } else if (s.kind == ImageSourceKind::Instance) {
        char label[32];
        InstanceLabel(all, s.instanceSerial, label, sizeof label);
        if (ImGui::BeginCombo("Instance", label)) {
            // The null check sits in the loop condition, so without a list the combo opens empty.
            for (std::size_t i = 0; all && i < all->size(); ++i) {
                const InstanceInputs* inputs = (*all)[i]->inputs;
                if (!inputs) continue;
                // The buffer can be reused for the items because BeginCombo has already drawn the
                // preview text from it.
                std::snprintf(label, sizeof label, "Instance %d", static_cast<int>(i));
                // The serial is stored and not the position, since positions shift. If the chosen
                // instance is at 2 and the one at 0 is removed, the choice holds and the label
                // becomes "Instance 1".
                if (ImGui::Selectable(label, inputs->serial == s.instanceSerial)) s.instanceSerial = inputs->serial;
            }
            ImGui::EndCombo();
        }
    }
}
}  // namespace

namespace {
// Must be called right after the group of widgets ends, with `active` telling whether one of them
// is in use. The property's address is the key that ties the frames of one edit together.
void TrackImageInput(BlockInstance& instance, const VornalExposedProperty& property,
                     const std::vector<BlockInstance*>* all, EditTracker& edits, bool active) {
    edits.Track(&property, active, [&] {
        // What the source was last made from is what the settings were before this frame's widgets.
        const ImageInput* input = instance.inputs->images.Find(property.id);
        // A property that has no input yet counts as having the default settings.
        const ImageSourceSettings before = input ? input->made : ImageSourceSettings();
        const std::uint64_t serial = instance.inputs->serial;
        InstanceInputs* inputs = instance.inputs;
        const std::string id = property.id, name = property.name;
        // This closure captures by copy, because the references held by the enclosing lambda may
        // be gone when it runs. The `inputs` and `all` pointers are copied as pointers, so what
        // they point to must still exist then.
        return std::function<bool(UndoStep*)>([=](UndoStep* step) {
            // Looked up again by id, so the settings compared are those in place when the edit is
            // over.
            const ImageInput* now = inputs->images.Find(id);
            const ImageSourceSettings after = now ? now->settings : ImageSourceSettings();
            // An edit that ends where it began makes no undo step.
            if (after == before) return false;
            *step = InstanceStep(all, serial, name + " source", before, after,
                                 [id](BlockInstance& target, const ImageSourceSettings& settings) {
                                     // Goes through For and not Find, so the step can also be
                                     // applied to a target that has no input for this property.
                                     if (target.inputs) target.inputs->images.For(id).settings = settings;
                                 });
            return true;
        });
    });
}
}  // namespace

void DrawImageInput(BlockInstance& instance, const VornalExposedProperty& property,
                    const std::vector<BlockInstance*>* all, EditTracker* edits) {
    ImGui::Text("Exposed Image: %s", property.name.c_str());
    // Without inputs there is nowhere to keep settings, so the caption stands alone.
    if (!instance.inputs) return;
    ImageInputs& images = instance.inputs->images;
    ImageInput* input = images.Find(property.id);
    // Widgets such as "Source" carry the same label for each image property; the property id keeps
    // their ImGui IDs apart.
    ImGui::PushID(property.id.c_str());
    ImGui::Indent();
    // Edited in place (a copy would copy the path every frame); a property
    // gets an input the first time the user picks something for it.
    ImGui::BeginGroup();
    if (input) {
        EditSettings(input->settings, all);
    } else {
        ImageSourceSettings fresh;
        EditSettings(fresh, all);
        // Opening the combo and picking the default again leaves `fresh` equal to the default, so
        // no input is created.
        if (fresh != ImageSourceSettings()) {
            input = &images.For(property.id);
            input->settings = fresh;
        }
    }
    ImGui::EndGroup();
    // IsItemActive refers to the last item, which is the group just ended, so no other widget may
    // be drawn between the two. It is true while any widget inside the group is in use.
    if (edits && all) TrackImageInput(instance, property, all, *edits, ImGui::IsItemActive());
    if (input && input->source) {
        const ImageSource& source = *input->source;
        D3D11_TEXTURE2D_DESC desc = {};
        if (source.texture() && source.view()) {
            source.texture()->GetDesc(&desc);
            // The height is fixed and the width follows the texture's shape: 1920 x 1080 gives 54
            // * 1920 / 1080 = 96. A height of 0 gives width 0 and avoids the division.
            const float width = desc.Height ? kThumbnailHeight * static_cast<float>(desc.Width) / static_cast<float>(desc.Height) : 0.0f;
            ImGui::Image(reinterpret_cast<ImTextureID>(source.view()), ImVec2(width, kThumbnailHeight));
            ImGui::SameLine();
            ImGui::Text("%u x %u", desc.Width, desc.Height);
        }
        // The cast gives null for other kinds of source, which have no description line.
        if (const VideoSource* video = dynamic_cast<const VideoSource*>(&source))
            if (!video->description().empty()) ImGui::TextUnformatted(video->description().c_str());
        if (!source.problem().empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kProblem);
            // The wrap position is measured from the window's left edge, so the cursor's offset is
            // added to keep the full width despite the indent.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kProblemWrapWidth);
            // A source can report a problem and still have a texture; the test colour is mentioned
            // only when there is none.
            if (source.texture())
                ImGui::TextUnformatted(source.problem().c_str());
            else
                ImGui::Text("%s; the input shows the test colour.", source.problem().c_str());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
        }
    }
    ImGui::Unindent();
    ImGui::PopID();
}
