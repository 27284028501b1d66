/*
 * Takes a numbered run of frames from the GPU to files. Begin checks the pixel format and the
 * folder, then prepares one reader per instance and starts the encoders. During a frame
 * TakeInstance copies an output into its instance's reader and marks it in `taken_`; EndFrame
 * turns those copies into RGBA8 buffers for the encoders and advances `frame_`. Once `over_` is
 * set, both do nothing. Finish closes the encoders and words the outcome from `stopReason_` and
 * the frame count.
 */
#include "offline/OfflineRender.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/PackedPixels.h"
#include "platform/TextConversion.h"

namespace {
// Makes every folder along the path that is not there yet.
bool MakeFolders(const std::string& folder, std::string* error) {
    std::wstring path = Utf8ToWide(folder);
    // Runs one step past the end so the whole path is made too, not just its parents: "C:\a\b"
    // tries "C:" (skipped as a bare drive), "C:\a", then "C:\a\b".
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\' && path[i] != L'/') continue;
        const std::wstring part = path.substr(0, i);
        if (part.empty() || (part.size() == 2 && part[1] == L':')) continue;
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = "cannot make the folder " + WideToUtf8(part);
            return false;
        }
    }
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the attributes decide
    // whether the path really is a folder.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = folder + " is not a folder";
        return false;
    }
    return true;
}
}  // namespace

// Closes the encoders even when the owner never called Finish; after an explicit Finish this call
// returns early.
OfflineRender::~OfflineRender() {
    std::string ignored;
    Finish(&ignored);
}

void OfflineRender::Release() { readers_.clear(); }

bool OfflineRender::Begin(const RenderSettings& settings, ID3D11Device* device, const std::vector<std::string>& names,
                          unsigned width, unsigned height, DXGI_FORMAT format, std::string* error) {
    settings_ = settings;
    names_ = names;
    width_ = width;
    height_ = height;
    format_ = format;
    if (!ConvertsToRgba8(format)) {
        *error = "the output's pixel format cannot be written to files";
        return false;
    }
    if (!MakeFolders(settings.folder, error)) return false;
    // Written and removed at once: a folder that takes no files says so before any frame renders.
    // Named for this process, since a farm's chunks start into the same folder at the same moment.
    const std::string probePath =
        settings.folder + "\\.tavrin-render-check-" + std::to_string(GetCurrentProcessId());
    // On failure the new message is built around the reason the helper left in `*error`, so the
    // cause stays in the text.
    if (!WriteWholeFile(probePath, reinterpret_cast<const unsigned char*>("ok"), 2, error)) {
        *error = "cannot write into " + settings.folder + " (" + *error + ")";
        return false;
    }
    DeleteFileW(Utf8ToWide(probePath).c_str());
    for (std::size_t i = 0; i < names.size(); ++i) {
        readers_.push_back(std::make_unique<StagingReader>());
        if (!readers_.back()->Prepare(device, width, height, format)) {
            Release();
            *error = "the device could not make a texture to read the frames back";
            return false;
        }
    }
    // Kept the same length as `readers_`, since both are indexed by instance number.
    taken_.assign(names.size(), false);
    if (!encoders_.Start(settings, names, width, height, 0, error)) {
        Release();
        return false;
    }
    // Counting starts below zero: a pre-roll of 15 frames runs from -15 to -1, and frame 0 is the
    // first one written.
    frame_ = -RenderPrerollFrames(settings);
    startedMs_ = lastLineMs_ = GetTickCount64();
    over_ = names.empty();
    if (over_) stopReason_ = "there is no instance to render";
    return true;
}

void OfflineRender::TakeInstance(int index, ID3D11DeviceContext* context, ID3D11Texture2D* output) {
    // An ignored call leaves the instance's `taken_` mark false, so EndFrame stops the render and
    // names that instance rather than writing a stale picture.
    if (over_ || index < 0 || std::size_t(index) >= readers_.size() || !output) return;
    // Prepared for the output's size: a copy needs no device.
    taken_[std::size_t(index)] = readers_[std::size_t(index)]->Copy(nullptr, context, output);
}

void OfflineRender::EndFrame(ID3D11DeviceContext* context) {
    if (over_) return;
    for (std::size_t i = 0; i < readers_.size() && !over_; ++i) {
        // Also reached when Copy failed, since TakeInstance stores its result in the mark.
        if (!taken_[i]) {
            Stop("instance " + names_[i] + " did not render frame " + std::to_string(frame_));
            break;
        }
        // Cleared before the pre-roll check, so every frame, written or not, needs a fresh copy.
        taken_[i] = false;
        if (frame_ < 0) continue;  // the pre-roll: rendered, never written
        // From here the buffer is ours until it goes back through Release or on through Submit;
        // each path below does exactly one of them.
        FramePixels* pixels = encoders_.Acquire();
        if (!pixels) {
            Stop(encoders_.Failure());
            break;
        }
        StagingReader& reader = *readers_[i];
        if (!reader.TakeCopiedRgba8(context, width_, height_, format_, pixels->rgba.data(), pixels->rgba.size())) {
            encoders_.Release(pixels);
            Stop(reader.TimedOut() ? "the GPU did not finish frame " + std::to_string(frame_) + " within 30 s"
                                   : "frame " + std::to_string(frame_) + " of " + names_[i] + " could not be read back");
            break;
        }
        // The buffer is labelled before Submit, because after that call it belongs to the
        // encoders.
        pixels->output = static_cast<int>(i);
        pixels->frame = frame_;
        encoders_.Submit(pixels);
    }
    // A frame that stopped part way is not counted, so `frame_` stays the number of frames
    // completed.
    if (over_) return;
    ++frame_;
    // Asked at the end of every frame, pre-roll included, so a writer's failure ends the render
    // even when no Acquire returned null.
    const std::string failure = encoders_.Failure();
    if (!failure.empty()) Stop(failure);
    else if (frame_ >= settings_.frames || cancelled_) over_ = true;
}

void OfflineRender::Stop(const std::string& reason) {
    // The first reason wins; later ones are usually consequences of it.
    if (over_) return;
    over_ = true;
    stopReason_ = reason;
}

bool OfflineRender::Finish(std::string* message) {
    if (finished_) {
        *message = std::string();
        return stopReason_.empty() && !cancelled_;
    }
    finished_ = true;
    // Set before the readers are released, so a late TakeInstance or EndFrame returns at once.
    over_ = true;
    std::string failure;
    const bool written = encoders_.Finish(&failure);
    Release();
    // A failure while closing the files counts as a stop, but does not replace an earlier reason.
    if (stopReason_.empty() && !written) stopReason_ = failure;
    const std::string where = " in " + settings_.folder;
    if (!stopReason_.empty()) {
        // Read after `encoders_.Finish`, so files completed while it waited are included.
        const std::uint64_t files = encoders_.FilesWritten();
        *message = "The render stopped: " + stopReason_ + ". " + std::to_string(frame_ > 0 ? frame_ : 0) + " of " +
                   std::to_string(settings_.frames) + " frames were rendered; " + std::to_string(files) +
                   (files == 1 ? " whole file remains" : " whole files remain") + where + ".";
        return false;
    }
    // With no stop reason, a short count means Cancel ended the loop or Finish was called before
    // it was over. A negative count, from the pre-roll, is shown as 0.
    if (frame_ < settings_.frames) {
        *message = "The render was cancelled after " + std::to_string(frame_ > 0 ? frame_ : 0) + " of " +
                   std::to_string(settings_.frames) + " frames; the " + std::to_string(encoders_.FilesWritten()) +
                   " files" + where + " are whole.";
        return false;
    }
    const double seconds = double(GetTickCount64() - startedMs_) / 1000.0;
    // The folder is appended outside this buffer, so a long path cannot be cut off.
    char text[160];
    std::snprintf(text, sizeof text, "Rendered %d frames of %zu instance%s in %.1f s (%.1f frames/s)", frame_,
                  names_.size(), names_.size() == 1 ? "" : "s", seconds, seconds > 0 ? frame_ / seconds : 0.0);
    *message = text + where + ".";
    return true;
}

double OfflineRender::SecondsLeft() const {
    // Measured from Begin, so the pre-roll's time is part of the average. With 40 of 100 frames
    // done in 3.2 s, the rest take 3.2 / 40 * 60 = 4.8 s. Until one written frame is done there is
    // no average, and -1 says so.
    const double seconds = double(GetTickCount64() - startedMs_) / 1000.0;
    if (frame_ <= 0 || seconds <= 0.0) return -1.0;
    return seconds / frame_ * (settings_.frames - frame_);
}

std::string OfflineRender::ProgressText() const {
    const double seconds = double(GetTickCount64() - startedMs_) / 1000.0;
    const double left = SecondsLeft();
    char text[160];
    if (frame_ < 0) {
        std::snprintf(text, sizeof text, "pre-roll, %d frames before the first", -frame_);
        return text;
    }
    std::snprintf(text, sizeof text, "frame %d of %d (%d%%), %.1f frames/s, %s", frame_, settings_.frames,
                  static_cast<int>(Fraction() * 100.0), seconds > 0 ? frame_ / seconds : 0.0,
                  left < 0 ? "time left not known yet" : (std::to_string(static_cast<long long>(std::ceil(left))) + " s left").c_str());
    return text;
}

bool OfflineRender::ProgressLineDue(std::string* line) {
    const std::uint64_t now = GetTickCount64();
    // Begin sets `lastLineMs_`, so the first line comes a second into the render.
    if (now - lastLineMs_ < 1000) return false;
    lastLineMs_ = now;
    *line = "Rendering " + ProgressText();
    return true;
}
