// Whatever Windows can decode (H.264, HEVC, MJPEG, ...) through Media
// Foundation's source reader, with its own video processing off: the reader
// hands NV12 (or I420) and the GPU turns it into RGBA with the file's matrix
// and range. Frames are read in order; a frame before the last one read is
// reached by going back to the start and reading forward.
#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/MediaFoundation.h"
#include "platform/TextConversion.h"
#include "video/VideoColour.h"
#include "video/VideoDecoders.h"

namespace {
// Takes the pointer by reference and nulls it, so a second Release, or one on a pointer still
// null, does nothing.
template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

constexpr DWORD kVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

// Read past a seek's target at most this many frames before giving up on it.
constexpr int kMaxFramesToReach = 2000;

// Open makes the reader, fixes the output format and works out rate, length and colour; Decode
// then reads forward until it meets the wanted frame, and Copy packs its planes. next_ is the
// frame the reader is expected to hand over next: it decides whether Decode can read on or must go
// back, so whatever moves the reader must update it. reader_ is owned here and released in the
// destructor, also after a failed Open.
class MediaFoundationDecoder : public VideoDecoder {
public:
    ~MediaFoundationDecoder() override {
        // The lock Open takes too, so decoders make and release their readers one at a time.
        // Decode does not take it.
        std::lock_guard<std::mutex> one(MediaFoundationReaderLifetimes());
        Release(reader_);
    }

    bool Open(const std::string& path, VideoInfo* info, std::string* why) override {
        std::lock_guard<std::mutex> one(MediaFoundationReaderLifetimes());
        HRESULT hr = StartMediaFoundationOnce();
        if (FAILED(hr)) return Fail(why, "Media Foundation did not start (" + Hex(hr) + ")");
        IMFAttributes* attributes = nullptr;
        MFCreateAttributes(&attributes, 1);
        if (attributes) attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, FALSE);
        hr = MFCreateSourceReaderFromURL(Utf8ToWide(path).c_str(), attributes, &reader_);
        Release(attributes);
        if (FAILED(hr)) return Fail(why, "Media Foundation cannot open the file (" + Hex(hr) + ")");
        // All streams off first, then the video alone, so the reader does not deliver sound as
        // well.
        reader_->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
        if (FAILED(reader_->SetStreamSelection(kVideo, TRUE))) return Fail(why, "the file has no video stream");
        // NV12 first, I420 when the decoder gives only that.
        const GUID* wanted[] = {&MFVideoFormat_NV12, &MFVideoFormat_I420};
        HRESULT set = E_FAIL;
        for (const GUID* subtype : wanted) {
            // Only the major type and subtype are asked for; size, rate and stride are read back
            // below from the type the reader settled on.
            IMFMediaType* type = nullptr;
            MFCreateMediaType(&type);
            type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
            type->SetGUID(MF_MT_SUBTYPE, *subtype);
            set = reader_->SetCurrentMediaType(kVideo, nullptr, type);
            Release(type);
            if (SUCCEEDED(set)) break;
        }
        if (FAILED(set)) return Fail(why, "no decoder gives NV12 or I420 for this file (" + Hex(set) + ")");
        IMFMediaType* current = nullptr;
        if (FAILED(reader_->GetCurrentMediaType(kVideo, &current))) return Fail(why, "the video's format is unknown");
        GUID subtype = {};
        current->GetGUID(MF_MT_SUBTYPE, &subtype);
        i420_ = subtype == MFVideoFormat_I420 || subtype == MFVideoFormat_IYUV;
        UINT32 w = 0, h = 0, num = 0, den = 0;
        MFGetAttributeSize(current, MF_MT_FRAME_SIZE, &w, &h);
        MFGetAttributeRatio(current, MF_MT_FRAME_RATE, &num, &den);
        const UINT32 matrix = MFGetAttributeUINT32(current, MF_MT_YUV_MATRIX, MFVideoTransferMatrix_Unknown);
        const UINT32 range = MFGetAttributeUINT32(current, MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_Unknown);
        // A signed number kept in an unsigned attribute; 0 when it is missing, and Copy then takes
        // the width.
        stride_ = static_cast<INT32>(MFGetAttributeUINT32(current, MF_MT_DEFAULT_STRIDE, 0));
        Release(current);
        // Odd sizes are refused because chroma has half the width and height, and Copy's divisions
        // by 2 would lose a column or row.
        if (w == 0 || h == 0 || w > 16384 || h > 16384 || w % 2 || h % 2)
            return Fail(why, "the video's size (" + std::to_string(w) + " x " + std::to_string(h) + ") is not one Tavrin shows");
        if (num == 0 || den == 0) return Fail(why, "the video gives no frame rate");
        // Under Wine the reader often says nothing of the colour, even for a tagged file.
        const SaidMatrix said = matrix == MFVideoTransferMatrix_BT709   ? SaidMatrix::Bt709
                                : matrix == MFVideoTransferMatrix_BT601 ? SaidMatrix::Bt601
                                                                        : SaidMatrix::Unknown;
        const SaidRange saidRange = range == MFNominalRange_0_255    ? SaidRange::Full
                                    : range == MFNominalRange_16_235 ? SaidRange::Limited
                                                                     : SaidRange::Unknown;
        const YuvColour colour = ChooseYuvColour(said, saidRange, ReadFileColourTag(path), w, h);
        bt709_ = colour.bt709;
        fullRange_ = colour.fullRange;
        fps_ = double(num) / den;
        PROPVARIANT duration;
        PropVariantInit(&duration);
        double seconds = 0.0;
        // The duration is in units of 100 ns, so 1e7 is one second. Without one, seconds stays 0,
        // and the frame count of 0 is refused below.
        if (SUCCEEDED(reader_->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION,
                                                        &duration)) &&
            duration.vt == VT_UI8)
            seconds = double(duration.uhVal.QuadPart) / 1e7;
        PropVariantClear(&duration);
        // Rounded to the nearest frame: 10.01 s at 30000/1001 fps is 300 frames, where cutting off
        // the fraction could give 299.
        const std::size_t frames = static_cast<std::size_t>(std::floor(seconds * fps_ + 0.5));
        if (frames == 0 || frames > 10000000) return Fail(why, "the video's length is unknown");
        width_ = w;
        height_ = h;
        info->width = w;
        info->height = h;
        info->starts.resize(frames);
        for (std::size_t k = 0; k < frames; ++k) info->starts[k] = double(k) / fps_;
        info->duration = double(frames) / fps_;
        info->codec = std::string(i420_ ? "I420" : "NV12") + " from Media Foundation";
        frames_ = frames;
        // Frame 0's time stamp is the base: a file whose edit list starts
        // later (B-frames) may have its stamps handed over unshifted.
        DWORD stream = 0, flags = 0;
        LONGLONG stamp = 0;
        IMFSample* sample = nullptr;
        // This read uses up frame 0, hence next_ = 1 below: a Decode of frame 0 then goes back to
        // the start. If the read fails, base_ stays 0.
        if (SUCCEEDED(reader_->ReadSample(kVideo, 0, &stream, &flags, &stamp, &sample)) && sample) base_ = stamp;
        Release(sample);
        next_ = 1;
        return true;
    }

    bool Decode(std::size_t index, VideoPicture* out, std::string* why) override {
        // Backwards: from the start again, read forward. A seek into the
        // middle lands on a frame whose stamp Wine's GStreamer path reports
        // one frame off, so only the start is a place whose frame is known.
        if (index < next_) {
            PROPVARIANT position;
            PropVariantInit(&position);
            position.vt = VT_I8;
            position.hVal.QuadPart = 0;
            const HRESULT hr = reader_->SetCurrentPosition(GUID_NULL, position);
            PropVariantClear(&position);
            if (FAILED(hr)) return Fail(why, "seeking failed (" + Hex(hr) + ")");
            next_ = 0;
        }
        // Reads that give no sample count as tries too, so the loop ends even if none comes. When
        // the tries run out next_ keeps the place reached, and another call for the same index
        // reads on from there.
        for (int tries = 0; tries < kMaxFramesToReach; ++tries) {
            DWORD stream = 0, flags = 0;
            LONGLONG stamp = 0;
            IMFSample* sample = nullptr;
            const HRESULT hr = reader_->ReadSample(kVideo, 0, &stream, &flags, &stamp, &sample);
            if (FAILED(hr)) return Fail(why, "decoding failed (" + Hex(hr) + ")");
            if (flags & MF_SOURCE_READERF_ENDOFSTREAM) {
                Release(sample);
                // Nothing more can be read forward: with next_ past the last frame, the next
                // Decode of a valid index goes back to the start.
                next_ = frames_;
                return Fail(why, "the video ended before frame " + std::to_string(index));
            }
            if (!sample) continue;
            const double since = double(stamp - base_) / 1e7;
            // Rounded to absorb uneven stamps: at 30000/1001 fps a stamp 3340000 after base_ is
            // 0.334 s, which times 29.97 is 10.01, so frame 10. Stamps before base_ count as frame
            // 0.
            const std::size_t got = since <= 0.0 ? 0 : static_cast<std::size_t>(std::floor(since * fps_ + 0.5));
            next_ = got + 1;
            // Earlier frames are read and dropped. If the stamps skip the wanted index, the first
            // frame past it is given in its place.
            if (got < index) {
                Release(sample);
                continue;
            }
            const bool ok = Copy(sample, out, why);
            Release(sample);
            return ok;
        }
        return Fail(why, "frame " + std::to_string(index) + " was not reached");
    }

private:
    IMFSourceReader* reader_ = nullptr;
    bool i420_ = false, bt709_ = true, fullRange_ = false;
    unsigned width_ = 0, height_ = 0;
    INT32 stride_ = 0;
    double fps_ = 0.0;
    LONGLONG base_ = 0;  // frame 0's time stamp
    std::size_t frames_ = 0, next_ = 0;

    static bool Fail(std::string* why, const std::string& reason) {
        *why = reason;
        return false;
    }

    // The sample's planes, rows `width` bytes apart whatever the decoder's stride.
    bool Copy(IMFSample* sample, VideoPicture* out, std::string* why) {
        IMFMediaBuffer* buffer = nullptr;
        // Joins the sample's buffers into one where there are several, so that the planes can be
        // found by offset from a single pointer.
        if (FAILED(sample->ConvertToContiguousBuffer(&buffer))) return Fail(why, "a decoded frame has no buffer");
        BYTE* data = nullptr;
        DWORD length = 0;
        if (FAILED(buffer->Lock(&data, nullptr, &length))) {
            Release(buffer);
            return Fail(why, "a decoded frame could not be read");
        }
        const std::size_t w = width_, h = height_;
        std::size_t stride = stride_ > 0 ? static_cast<std::size_t>(stride_) : w;
        // Luma and both chroma planes, each within what the buffer holds.
        const std::size_t need = stride * h * 3 / 2;
        if (stride < w || length < need) stride = w;
        bool ok = length >= stride * h * 3 / 2;
        if (ok) {
            out->kind = i420_ ? VideoPictureKind::I420 : VideoPictureKind::Nv12;
            out->width = width_;
            out->height = height_;
            out->bt709 = bt709_;
            out->fullRange = fullRange_;
            const BYTE* y = data;
            out->planes[0].resize(w * h);
            for (std::size_t r = 0; r < h; ++r) std::memcpy(&out->planes[0][r * w], y + r * stride, w);
            out->pitch[0] = width_;
            const BYTE* chroma = data + stride * h;
            // NV12 interleaves its two chroma channels: a row holds w / 2 pairs, so w bytes, and
            // there are h / 2 rows.
            if (!i420_) {
                out->planes[1].resize(w * h / 2);
                for (std::size_t r = 0; r < h / 2; ++r) std::memcpy(&out->planes[1][r * w], chroma + r * stride, w);
                out->pitch[1] = width_;
            } else {
                // I420 keeps two chroma planes at half the stride: with stride 2048 and height
                // 1080 the second starts 1024 * 540 = 552960 bytes after the first.
                const std::size_t half = stride / 2;
                for (int p = 1; p <= 2; ++p) {
                    const BYTE* plane = chroma + (p - 1) * half * (h / 2);
                    out->planes[p].resize(w / 2 * h / 2);
                    for (std::size_t r = 0; r < h / 2; ++r) std::memcpy(&out->planes[p][r * (w / 2)], plane + r * half, w / 2);
                    out->pitch[p] = width_ / 2;
                }
            }
        } else {
            *why = "a decoded frame is smaller than its size needs";
        }
        buffer->Unlock();
        Release(buffer);
        return ok;
    }
};
}  // namespace

std::unique_ptr<VideoDecoder> MakeMediaFoundationDecoder() {
    return std::unique_ptr<VideoDecoder>(new MediaFoundationDecoder());
}

// HAP is asked about first, and a damaged HAP movie still goes to its own decoder. Everything
// else, a file that cannot be opened included, goes to Media Foundation, whose Open then gives the
// reason.
std::unique_ptr<VideoDecoder> MakeVideoDecoder(const std::string& path) {
    if (IsHapMovie(path)) return MakeHapMovieDecoder();
    return MakeMediaFoundationDecoder();
}
