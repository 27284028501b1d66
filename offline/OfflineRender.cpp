/*
 * Carries a render from Begin, which checks format, folder and writers before any frame, through
 * TakeInstance and EndFrame for every frame, to Finish. Pixels go from an instance's output into
 * its staging texture by a GPU copy, are mapped and turned into RGBA8 rows in EndFrame, and leave
 * in a pooled buffer for the encoder threads. The flag over_ ends the loop, and stopReason_ tells
 * a failure from a completed or cancelled render. Finish must come last, because it drains the
 * writers before it counts their files, and the destructor runs it as well.
 */
#include "offline/OfflineRender.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/TextConversion.h"

namespace {
// A GPU that never finishes a frame must not hold the render forever.
constexpr std::uint64_t kGpuWaitLimitMs = 30000;

// Exponent 0 holds the tiny values, mantissa times 2^-24. Other finite values get their implied
// top bit back as 0x400 before scaling: 0x3C00 has exponent 15 and mantissa 0, so 1024 times 2^-10
// gives 1.0.
float HalfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    float value;
    if (exponent == 0) value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31) value = mantissa ? 0.0f : 65504.0f;  // NaN shows black, infinity full
    else value = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -value : value;
}

// The negated test sends NaN to 0 along with negatives, and values from 1 up stop at 255 before
// the cast could exceed a byte. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5, which is
// 128.
std::uint32_t UnitToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
}

// Makes every folder along the path that is not there yet.
bool MakeFolders(const std::string& folder, std::string* error) {
    std::wstring path = Utf8ToWide(folder);
    // Runs one step past the last character so that the final folder is made too. "C:\a\b" yields
    // the parts "C:", "C:\a" and "C:\a\b", parents first.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != L'\\' && path[i] != L'/') continue;
        const std::wstring part = path.substr(0, i);
        // A leading or final cut can give an empty part or a bare drive, neither of which can be
        // created.
        if (part.empty() || (part.size() == 2 && part[1] == L':')) continue;
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            *error = "cannot make the folder " + WideToUtf8(part);
            return false;
        }
    }
    // ERROR_ALREADY_EXISTS is also what a plain file of that name gives, so the full path is
    // checked for being a folder.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *error = folder + " is not a folder";
        return false;
    }
    return true;
}
}  // namespace

// The format alone decides the result. With width 0 no texel is read or written, which lets Begin
// use the function as a format test.
bool ConvertRowToRgba8(DXGI_FORMAT format, const void* row, unsigned width, std::uint32_t* out) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        std::memcpy(out, row, std::size_t(width) * 4);
        return true;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB: {
        const auto* in = static_cast<const std::uint32_t*>(row);
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t p = in[x];
            // Green and alpha stay in place while the lowest and third bytes trade: 0xFF112233
            // becomes 0xFF332211.
            out[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
        }
        return true;
    }
    case DXGI_FORMAT_R16G16B16A16_FLOAT: {
        const auto* in = static_cast<const std::uint16_t*>(row);
        // Four halves make one texel, so the input moves on by 4 for each output word.
        for (unsigned x = 0; x < width; ++x, in += 4)
            out[x] = UnitToByte(HalfToFloat(in[0])) | UnitToByte(HalfToFloat(in[1])) << 8 |
                     UnitToByte(HalfToFloat(in[2])) << 16 | UnitToByte(HalfToFloat(in[3])) << 24;
        return true;
    }
    default:
        return false;
    }
}

// A render dropped midway still has its writers finished and its textures released. After an
// explicit Finish this call returns early.
OfflineRender::~OfflineRender() {
    std::string ignored;
    Finish(&ignored);
}

// Clearing the list makes a repeated call harmless, as when Begin fails and the destructor
// follows.
void OfflineRender::Release() {
    for (ID3D11Texture2D*& texture : staging_)
        if (texture) texture->Release();
    staging_.clear();
}

bool OfflineRender::Begin(const RenderSettings& settings, ID3D11Device* device, const std::vector<std::string>& names,
                          unsigned width, unsigned height, DXGI_FORMAT format, std::string* error) {
    settings_ = settings;
    names_ = names;
    width_ = width;
    height_ = height;
    format_ = format;
    std::uint32_t probe = 0;
    if (!ConvertRowToRgba8(format, &probe, 0, &probe)) {
        *error = "the output's pixel format cannot be written to files";
        return false;
    }
    if (!MakeFolders(settings.folder, error)) return false;
    // Written and removed at once: a folder that takes no files says so before any frame renders.
    const std::string probePath = settings.folder + "\\.tavrin-render-check";
    if (!WriteWholeFile(probePath, reinterpret_cast<const unsigned char*>("ok"), 2, error)) {
        *error = "cannot write into " + settings.folder + " (" + *error + ")";
        return false;
    }
    DeleteFileW(Utf8ToWide(probePath).c_str());
    // CopyResource needs equal dimensions and compatible formats, so these textures mirror the
    // output. Staging usage with read access is what lets the CPU map them.
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    for (std::size_t i = 0; i < names.size(); ++i) {
        ID3D11Texture2D* texture = nullptr;
        if (FAILED(device->CreateTexture2D(&desc, nullptr, &texture))) {
            Release();
            *error = "the device could not make a texture to read the frames back";
            return false;
        }
        staging_.push_back(texture);
    }
    taken_.assign(names.size(), false);
    if (!encoders_.Start(settings, names, width, height, 0, error)) {
        Release();
        return false;
    }
    startedMs_ = lastLineMs_ = GetTickCount64();
    // With no instances the render is over at once, and the reason makes Finish report it as
    // stopped instead of complete.
    over_ = names.empty();
    if (over_) stopReason_ = "there is no instance to render";
    return true;
}

void OfflineRender::TakeInstance(int index, ID3D11DeviceContext* context, ID3D11Texture2D* output) {
    // An ignored call leaves its taken_ flag unset, so a null output makes EndFrame stop the
    // render and name that instance.
    if (over_ || index < 0 || std::size_t(index) >= staging_.size() || !output) return;
    // This only queues the copy on the GPU; EndFrame waits for it when it maps the texture.
    context->CopyResource(staging_[std::size_t(index)], output);
    taken_[std::size_t(index)] = true;
}

// Handles the instances in index order and counts the frame only when all of them were handed
// over. Each failure goes through Stop, so over_ is set and frame_ stays at the frame that failed.
void OfflineRender::EndFrame(ID3D11DeviceContext* context) {
    if (over_) return;
    for (std::size_t i = 0; i < staging_.size() && !over_; ++i) {
        if (!taken_[i]) {
            Stop("instance " + names_[i] + " did not render frame " + std::to_string(frame_));
            break;
        }
        // Cleared here so that the next frame needs a fresh copy and cannot pass with this one's
        // pixels.
        taken_[i] = false;
        D3D11_MAPPED_SUBRESOURCE mapped = {};
        const std::uint64_t deadline = GetTickCount64() + kGpuWaitLimitMs;
        HRESULT hr;
        // Yields at first, then sleeps: a software rasteriser needs the cores this thread would spin on.
        for (int tries = 0; (hr = context->Map(staging_[i], 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped)) ==
                            DXGI_ERROR_WAS_STILL_DRAWING;
             ++tries) {
            // Leaves hr at DXGI_ERROR_WAS_STILL_DRAWING, itself a failure code, so the check below
            // catches it and picks the timeout message. The deadline is set anew for each texture.
            if (GetTickCount64() > deadline) break;
            Sleep(tries < 20 ? 0 : 1);
        }
        if (FAILED(hr)) {
            Stop(hr == DXGI_ERROR_WAS_STILL_DRAWING
                     ? "the GPU did not finish frame " + std::to_string(frame_) + " within 30 s"
                     : "frame " + std::to_string(frame_) + " of " + names_[i] + " could not be read back");
            break;
        }
        FramePixels* pixels = encoders_.Acquire();
        if (!pixels) {
            // The texture is still mapped at this point and must be unmapped on this way out too.
            context->Unmap(staging_[i], 0);
            Stop(encoders_.Failure());
            break;
        }
        // RowPitch may exceed the bytes of a row's texels, so rows are converted one by one into a
        // buffer packed at width_ words per row.
        for (unsigned y = 0; y < height_; ++y)
            ConvertRowToRgba8(format_, static_cast<const std::uint8_t*>(mapped.pData) + std::size_t(y) * mapped.RowPitch,
                              width_, pixels->rgba.data() + std::size_t(y) * width_);
        context->Unmap(staging_[i], 0);
        pixels->output = static_cast<int>(i);
        pixels->frame = frame_;
        // The buffer goes to the writers here, so its output and frame numbers have to be set
        // first.
        encoders_.Submit(pixels);
    }
    if (over_) return;
    ++frame_;
    // A writer may fail after the last Acquire, so the failure is looked up again. It is tested
    // before the frame count, so a failure seen on the final frame still stops the render with a
    // reason.
    const std::string failure = encoders_.Failure();
    if (!failure.empty()) Stop(failure);
    else if (frame_ >= settings_.frames || cancelled_) over_ = true;
}

void OfflineRender::Stop(const std::string& reason) {
    // The first reason stands, and a stop arriving after the render is over changes nothing.
    if (over_) return;
    over_ = true;
    stopReason_ = reason;
}

bool OfflineRender::Finish(std::string* message) {
    // A repeated call does no work and hands back an empty message.
    if (finished_) {
        *message = std::string();
        return stopReason_.empty() && !cancelled_;
    }
    finished_ = true;
    over_ = true;
    std::string failure;
    // The writers finish before the counts are read, so the messages report final numbers of
    // files.
    const bool written = encoders_.Finish(&failure);
    Release();
    // A reason recorded earlier outranks the writers' own failure.
    if (stopReason_.empty() && !written) stopReason_ = failure;
    const std::string where = " in " + settings_.folder;
    if (!stopReason_.empty()) {
        const std::uint64_t files = encoders_.FilesWritten();
        *message = "The render stopped: " + stopReason_ + ". " + std::to_string(frame_) + " of " +
                   std::to_string(settings_.frames) + " frames were rendered; " + std::to_string(files) +
                   (files == 1 ? " whole file remains" : " whole files remain") + where + ".";
        return false;
    }
    // With no stop reason, falling short of the asked frames is reported as a cancel. A cancel
    // that lands during the last frame leaves nothing missing and goes on to the success text.
    if (frame_ < settings_.frames) {
        *message = "The render was cancelled after " + std::to_string(frame_) + " of " +
                   std::to_string(settings_.frames) + " frames; the " + std::to_string(encoders_.FilesWritten()) +
                   " files" + where + " are whole.";
        return false;
    }
    // Measured after the writers are done, so the reported rate includes encoding, not just
    // rendering.
    const double seconds = double(GetTickCount64() - startedMs_) / 1000.0;
    char text[160];
    std::snprintf(text, sizeof text, "Rendered %d frames of %zu instance%s in %.1f s (%.1f frames/s)", frame_,
                  names_.size(), names_.size() == 1 ? "" : "s", seconds, seconds > 0 ? frame_ / seconds : 0.0);
    *message = text + where + ".";
    return true;
}

// Average time per frame so far times the frames to go, or -1 before there is an average. After 40
// of 100 frames in 3.2 s it is 0.08 times 60, or 4.8 s, which ProgressText rounds up to 5.
double OfflineRender::SecondsLeft() const {
    const double seconds = double(GetTickCount64() - startedMs_) / 1000.0;
    if (frame_ <= 0 || seconds <= 0.0) return -1.0;
    return seconds / frame_ * (settings_.frames - frame_);
}

std::string OfflineRender::ProgressText() const {
    const double seconds = double(GetTickCount64() - startedMs_) / 1000.0;
    const double left = SecondsLeft();
    char text[160];
    std::snprintf(text, sizeof text, "frame %d of %d (%d%%), %.1f frames/s, %s", frame_, settings_.frames,
                  static_cast<int>(Fraction() * 100.0), seconds > 0 ? frame_ / seconds : 0.0,
                  left < 0 ? "time left not known yet" : (std::to_string(static_cast<long long>(std::ceil(left))) + " s left").c_str());
    return text;
}

bool OfflineRender::ProgressLineDue(std::string* line) {
    const std::uint64_t now = GetTickCount64();
    if (now - lastLineMs_ < 1000) return false;
    // The next second counts from this call, so a late call gives one line and no backlog. Begin
    // sets the same mark, which keeps the first line a second away.
    lastLineMs_ = now;
    *line = "Rendering " + ProgressText();
    return true;
}
