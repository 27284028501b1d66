/*
 * Pairs the settings controls of the source kinds with the functions that make the sources. The
 * Draw functions only edit the ImageSourceSettings they are given; ImageInputs::Apply later sees
 * the change and remakes the source. Pictures, sequences and videos are shared between inputs
 * under a key from SharedSourceKey, and an empty key gives the input a source of its own. Patterns
 * and instance outputs are made directly for each input.
 */
#include "sources/ImageSourceKindUi.h"

#include <cmath>
#include <cstdio>

#include <windows.h>

#include "imgui.h"
#include "platform/FileDialog.h"
#include "sources/FileSource.h"
#include "sources/SharedSources.h"
#include "sources/InstanceOutputSource.h"
#include "sources/PatternSource.h"
#include "sources/SequenceSource.h"
#include "sources/VideoSource.h"

using namespace SourceKindParts;

namespace SourceKindParts {
// Pairs of label and pattern, each ended by a null; the literal's own final null closes the list.
// The text has to stay a char array, as a conversion to std::string would stop at the first null.
const char kPictureFilter[] =
    "Pictures (*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.gif;*.hdr;*.exr)\0*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.gif;*.hdr;*.exr\0"
    "All Files (*.*)\0*.*\0";

void DrawFileChoice(ImageSourceSettings& s, const char* filter, const char* title) {
    if (ImGui::Button("Choose..")) {
        // OFN_NOCHANGEDIR keeps the dialog from moving the process's working directory.
        const std::string path = AskForFile(GetActiveWindow(), false, filter, title, OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
        // An empty answer leaves the earlier choice in place.
        if (!path.empty()) s.path = path;
    }
    ImGui::SameLine();
    ImGui::TextUnformatted(s.path.empty() ? "(no file)" : s.path.c_str());
}
}  // namespace SourceKindParts

// A picture file, decoded on a thread of its own, at its size or fitted to the output.
void DrawFileSettings(ImageSourceSettings& s, const SourceChoices&) {
    DrawFileChoice(s, kPictureFilter, "Choose a Picture");
    ImGui::Checkbox("Fit to output size", &s.fit);
    ImGui::SameLine();
    ImGui::Checkbox("8-bit for this block", &s.eightBit);
}

// Inputs on one picture share its decode; a fitted one is a view scaled as
// the decoder's fit scaled, nearest-neighbour, every value kept.
std::unique_ptr<ImageSource> MakeFileSource(const ImageSourceSettings& s, int outputWidth, int outputHeight) {
    const std::string key = SharedSourceKey(s, FileIdentityText(s.path));
    if (key.empty())
        return std::unique_ptr<ImageSource>(new FileSource(s.path, s.eightBit, s.fit ? outputWidth : 0, s.fit ? outputHeight : 0));
    // The shared decode is made with size 0 x 0, so the picture keeps its own size, and the fit is
    // passed to the shared view instead. Inputs with different output sizes can then use one
    // decode. The lambda copies the settings, so it does not depend on the caller's reference.
    return MakeSharedSource(
        key, [s] { return std::unique_ptr<ImageSource>(new FileSource(s.path, s.eightBit, 0, 0)); }, s.fit ? outputWidth : 0,
        s.fit ? outputHeight : 0, PictureFilter::Nearest);
}

// Test patterns.
namespace {
// Called by ImGui::Combo with indices from 0 up to kTestPatternCount, so the TestPattern values
// must run from 0 without gaps.
bool PatternItem(void*, int index, const char** text) {
    *text = TestPatternName(static_cast<TestPattern>(index));
    return true;
}
}  // namespace

void DrawPatternSettings(ImageSourceSettings& s, const SourceChoices&) {
    int pattern = static_cast<int>(s.pattern);
    if (ImGui::Combo("Pattern", &pattern, &PatternItem, nullptr, kTestPatternCount))
        s.pattern = static_cast<TestPattern>(pattern);
    int size[2] = {s.width, s.height};
    // Negative entries become 0, which stands for the output size.
    if (ImGui::InputInt2("Size (0: output size)", size)) {
        s.width = size[0] < 0 ? 0 : size[0];
        s.height = size[1] < 0 ? 0 : size[1];
    }
}

std::unique_ptr<ImageSource> MakePatternSource(const ImageSourceSettings& s, int outputWidth, int outputHeight) {
    // Each side falls back on its own: 640 x 0 with an output of 1920 x 1080 gives 640 x 1080.
    return std::unique_ptr<ImageSource>(
        new PatternSource(s.pattern, s.width > 0 ? s.width : outputWidth, s.height > 0 ? s.height : outputHeight));
}

// An image sequence played with the clock.
void DrawSequenceSettings(ImageSourceSettings& s, const SourceChoices&) {
    DrawFileChoice(s, kPictureFilter, "Choose Any Frame of the Sequence");
    // Edited in a copy, so a rate that SequenceRateFits turns down never reaches the settings.
    double rate = s.rate;
    if (ImGui::InputDouble("Frames a second", &rate, 1.0, 10.0, "%.3f") && SequenceRateFits(rate)) s.rate = rate;
    ImGui::InputDouble("Start offset (s)", &s.offsetSeconds, 0.1, 1.0, "%.3f");
    // A typed infinity or NaN would spoil the frame arithmetic, so it goes back to 0.
    if (!std::isfinite(s.offsetSeconds)) s.offsetSeconds = 0.0;
    ImGui::Checkbox("8-bit for this block", &s.eightBit);
}

std::unique_ptr<ImageSource> MakeSequenceSource(const ImageSourceSettings& s, int, int) {
    const std::string key = SharedSourceKey(s, FileIdentityText(s.path));
    // One maker serves both paths: called at once without a key, or handed to MakeSharedSource.
    // The output size plays no part in either.
    auto make = [s] { return std::unique_ptr<ImageSource>(new SequenceSource(s.path, s.rate, s.offsetSeconds, s.eightBit)); };
    if (key.empty()) return make();
    return MakeSharedSource(key, make, 0, 0, PictureFilter::Linear);
}

// Another instance's output, followed by serial.
namespace {
// "Instance k" for the instance with this serial, or "(none)".
void InstanceLabel(const SourceChoices& choices, std::uint64_t serial, char* out, std::size_t size) {
    // Written first and overwritten on a match, so an instance that is no longer listed shows as
    // "(none)". Serial 0 never matches.
    std::snprintf(out, size, "(none)");
    for (int i = 0; i < choices.InstanceCount(); ++i)
        if (choices.InstanceSerial(i) != 0 && choices.InstanceSerial(i) == serial) std::snprintf(out, size, "Instance %d", i);
}
}  // namespace

void DrawInstanceSettings(ImageSourceSettings& s, const SourceChoices& choices) {
    char label[32];
    InstanceLabel(choices, s.instanceSerial, label, sizeof label);
    if (ImGui::BeginCombo("Instance", label)) {
        for (int i = 0; i < choices.InstanceCount(); ++i) {
            const std::uint64_t serial = choices.InstanceSerial(i);
            // Skipped without renumbering: the label uses the position i, as InstanceLabel does,
            // so the list and the closed box agree.
            if (serial == 0) continue;
            // The buffer can be used again because BeginCombo has already drawn the preview text.
            std::snprintf(label, sizeof label, "Instance %d", i);
            if (ImGui::Selectable(label, serial == s.instanceSerial)) s.instanceSerial = serial;
        }
        // Called only when BeginCombo returned true, as ImGui requires.
        ImGui::EndCombo();
    }
}

std::unique_ptr<ImageSource> MakeInstanceSource(const ImageSourceSettings& s, int, int) {
    // The source is given the serial and not the position in the list, so it does not depend on
    // the order of the instances.
    return std::unique_ptr<ImageSource>(new InstanceOutputSource(s.instanceSerial));
}

// A video file played with the clock.
namespace {
const char kVideoFilter[] =
    "Videos (*.mov;*.mp4;*.m4v;*.avi;*.mkv;*.wmv;*.webm)\0*.mov;*.mp4;*.m4v;*.avi;*.mkv;*.wmv;*.webm\0"
    "All Files (*.*)\0*.*\0";
}  // namespace

void DrawVideoSettings(ImageSourceSettings& s, const SourceChoices&) {
    DrawFileChoice(s, kVideoFilter, "Choose a Video");
    ImGui::SetNextItemWidth(120);
    // Like the sequence's rate, the speed is edited in a copy and stored only when VideoSpeedFits
    // accepts it.
    double speed = s.speed;
    if (ImGui::InputDouble("Speed", &speed, 0.1, 1.0, "%.2f") && VideoSpeedFits(speed)) s.speed = speed;
    ImGui::SameLine();
    // Set again because the width holds for one item only.
    ImGui::SetNextItemWidth(120);
    ImGui::InputDouble("Start offset (s)", &s.offsetSeconds, 0.1, 1.0, "%.3f");
    if (!std::isfinite(s.offsetSeconds)) s.offsetSeconds = 0.0;
    ImGui::Checkbox("Loop", &s.loop);
    ImGui::SameLine();
    ImGui::Checkbox("Fit to output size", &s.fit);
}

// Inputs on one movie with one timing share its decode and conversion; a fitted one is a view scaled linearly.
std::unique_ptr<ImageSource> MakeVideoSource(const ImageSourceSettings& s, int outputWidth, int outputHeight) {
    // As with still pictures, the shared video is made at its own size and the fit goes to the
    // view, here with linear filtering.
    const std::string key = SharedSourceKey(s, FileIdentityText(s.path));
    if (key.empty())
        return std::unique_ptr<ImageSource>(
            new VideoSource(s.path, s.speed, s.offsetSeconds, s.loop, s.fit ? outputWidth : 0, s.fit ? outputHeight : 0));
    return MakeSharedSource(
        key, [s] { return std::unique_ptr<ImageSource>(new VideoSource(s.path, s.speed, s.offsetSeconds, s.loop, 0, 0)); },
        s.fit ? outputWidth : 0, s.fit ? outputHeight : 0, PictureFilter::Linear);
}

// A null source is a valid result: ImageInputs::Apply then skips the update and releases the
// thumbnail.
std::unique_ptr<ImageSource> MakeNoSource(const ImageSourceSettings&, int, int) { return nullptr; }
