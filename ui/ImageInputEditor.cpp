/*
 * Draws one image property's row and posts a change as a command instead of writing the instance's
 * settings. Each frame the widgets edit a copy of the current settings, and a copy that differs is
 * sent as entry text. The row then tells the EditTracker whether its widgets are active, and the
 * tracker compares settings from before and after the edit, once the posted commands have been
 * applied. Thumbnail, size, description and problem come from the source the input holds at that
 * moment, so they can trail the widgets.
 */
#include "ui/ImageInputEditor.h"

#include <cstdio>

#include <d3d11.h>

#include "block/BlockInstance.h"
#include "imgui.h"
#include "inputs/InstanceInputs.h"
#include "inputs/InstanceSerials.h"
#include "properties/ExposedProperty.h"
#include "sources/ImageSource.h"
#include "sources/ImageSourceKinds.h"
#include "inputs/SavedInputs.h"
#include "ui/EditTracker.h"
#include "ui/InputCommands.h"

namespace {
const ImVec4 kProblem(1.0f, 0.6f, 0.3f, 1.0f);
constexpr float kThumbnailHeight = 54.0f;
constexpr float kProblemWrapWidth = 480.0f;

// The combo's index is cast straight to the enum, so the kinds must run from 0 to
// kImageSourceKindCount - 1 without gaps.
bool KindItem(void*, int index, const char** text) {
    *text = ImageSourceKindName(static_cast<ImageSourceKind>(index));
    return true;
}

// The instances in the order their windows number them, for the kind that follows one.
class InstanceChoices : public SourceChoices {
public:
    explicit InstanceChoices(const std::vector<BlockInstance*>* all) : all_(all) {}
    int InstanceCount() const override { return all_ ? static_cast<int>(all_->size()) : 0; }
    // Does not check `place`: it must be from 0 to InstanceCount() - 1. With a null list the count
    // is 0, so no place may be asked for.
    std::uint64_t InstanceSerial(int place) const override { return SerialOf(*(*all_)[static_cast<std::size_t>(place)]); }

private:
    const std::vector<BlockInstance*>* all_;
};

void EditSettings(ImageSourceSettings& s, const std::vector<BlockInstance*>* all) {
    int kind = static_cast<int>(s.kind);
    if (ImGui::Combo("Source", &kind, &KindItem, nullptr, kImageSourceKindCount))
        s.kind = static_cast<ImageSourceKind>(kind);
    // Drawn after the combo, so a newly picked kind shows its own settings in the same frame.
    KindEntry(s.kind).draw(s, InstanceChoices(all));
}
}  // namespace

namespace {
void TrackImageInput(BlockInstance& instance, const VornalExposedProperty& property,
                     const std::vector<BlockInstance*>* all, EditTracker& edits, bool active) {
    // The property's address is the key that tells this row's edit from another's. The outer
    // function runs inside Track, so it may capture by reference.
    edits.Track(&property, active, [&] {
        // What the source was last made from is what the settings were before this frame's widgets.
        const ImageInput* input = instance.inputs->images.Find(property.id);
        // A property without an input counts as having default settings, here and in `after`
        // below, so a first pick can be undone to the defaults.
        const ImageSourceSettings before = input ? input->made : ImageSourceSettings();
        const std::uint64_t serial = instance.inputs->serial;
        InstanceInputs* inputs = instance.inputs;
        const std::string id = property.id, name = property.name;
        // Runs in a later frame, when this call's references are gone, so it captures copies.
        return std::function<bool(UndoStep*)>([=](UndoStep* step) {
            const ImageInput* now = inputs->images.Find(id);
            const ImageSourceSettings after = now ? now->settings : ImageSourceSettings();
            // A drag that ends where it began leaves no step.
            if (after == before) return false;
            *step = InstanceStep(all, serial, name + " source", before, after,
                                 [id](BlockInstance& target, const ImageSourceSettings& settings) {
                                     if (target.inputs) target.inputs->images.For(id).settings = settings;
                                 });
            return true;
        });
    });
}
}  // namespace

namespace {
// The settings as a command carries them: an instance shown by its place.
void PostImageInput(CommandQueue& commands, const BlockInstance& instance, const std::string& propertyId,
                    ImageSourceSettings settings, const std::vector<BlockInstance*>* all) {
    // The serial is looked up to find the instance's place: with serials 11, 14 and 20 in the
    // list, 14 gives place 1. A serial that is not there, or a null list, leaves -1. `settings` is
    // this function's own copy, so the caller's stays as edited.
    if (settings.kind == ImageSourceKind::Instance) {
        settings.instancePlace = -1;
        for (std::size_t k = 0; all && k < all->size(); ++k)
            if (SerialOf(*(*all)[k]) == settings.instanceSerial) settings.instancePlace = static_cast<int>(k);
    }
    // No undo step with the command: it can be posted many times in one drag, which
    // TrackImageInput records as a single step.
    PostInputChange(commands, Cmd::SetImageInput{BySerial(instance.inputs->serial), ImageInputEntryText({propertyId, settings})},
                    false);
}
}  // namespace

void DrawImageInput(BlockInstance& instance, const VornalExposedProperty& property,
                    const std::vector<BlockInstance*>* all, EditTracker* edits, CommandQueue* commands) {
    ImGui::Text("Exposed Image: %s", property.name.c_str());
    if (!instance.inputs) return;
    ImageInputs& images = instance.inputs->images;
    ImageInput* input = images.Find(property.id);
    // Rows share labels such as "Source"; the property id keeps their widgets apart.
    ImGui::PushID(property.id.c_str());
    ImGui::Indent();
    // Edited in a copy kept from frame to frame (its strings keep their room,
    // so a settled frame allocates nothing); a change is posted, and a
    // property gets an input the first time the user picks something for it.
    static const ImageSourceSettings kNone;
    // One copy serves all rows, so it has to be filled from this row's settings before the widgets
    // run, or one property would show another's.
    static ImageSourceSettings editing;
    const ImageSourceSettings& now = input ? input->settings : kNone;  // both lvalues: no copy
    editing = now;
    ImGui::BeginGroup();
    EditSettings(editing, all);
    // Without a queue the edit is lost, since the next frame fills the copy from the settings
    // again.
    if (commands && editing != now) PostImageInput(*commands, instance, property.id, editing, all);
    ImGui::EndGroup();
    // Must come right after EndGroup: the group then counts as the last item, so this asks about
    // all the widgets in it at once.
    if (edits && all) TrackImageInput(instance, property, all, *edits, ImGui::IsItemActive());
    if (input && input->source) {
        const ImageSource& source = *input->source;
        D3D11_TEXTURE2D_DESC desc = {};
        if (source.texture() && source.view()) {
            source.texture()->GetDesc(&desc);
            // Keeps the picture's shape at a fixed height: 1920 x 1080 gives 54 * 1920 / 1080 = 96
            // wide. A height of 0 gives width 0 instead of a division by zero.
            const float width = desc.Height ? kThumbnailHeight * static_cast<float>(desc.Width) / static_cast<float>(desc.Height) : 0.0f;
            // The small copy, once made: the full texture drawn this small costs the frame far more.
            ID3D11ShaderResourceView* shown = input->thumbnail.view() ? input->thumbnail.view() : source.view();
            ImGui::Image(reinterpret_cast<ImTextureID>(shown), ImVec2(width, kThumbnailHeight));
            ImGui::SameLine();
            ImGui::Text("%u x %u", desc.Width, desc.Height);
        }
        if (!source.description().empty()) ImGui::TextUnformatted(source.description().c_str());
        if (!source.problem().empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, kProblem);
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kProblemWrapWidth);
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
