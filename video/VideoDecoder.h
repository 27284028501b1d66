// A video file as an image source sees it: its size and frame times, and any
// frame on request, as CPU bytes ready to upload (HAP's compressed blocks, or
// the planes of NV12 or I420). Decoders run on a source's worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class VideoPictureKind { HapBc1, HapBc3, HapYCoCg, HapYCoCgAlpha, HapAlpha, Nv12, I420 };

struct VideoInfo {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<double> starts;  // each frame's presentation time, seconds, increasing
    double duration = 0.0;       // seconds
    std::string codec;           // for the input's line: "Hap1", "H.264 through Media Foundation", ...
};

struct VideoPicture {
    VideoPictureKind kind = VideoPictureKind::HapBc1;
    unsigned width = 0;
    unsigned height = 0;
    // HAP: the block textures (colour, then alpha). NV12: Y, then interleaved
    // UV. I420: Y, U, V. Rows are `pitch` bytes (HAP: whole block rows).
    std::vector<std::uint8_t> planes[3];
    unsigned pitch[3] = {0, 0, 0};
    // YUV only: BT.709 (else BT.601), and full range (else 16-235).
    bool bt709 = true;
    bool fullRange = false;
};

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    virtual bool Open(const std::string& path, VideoInfo* info, std::string* why) = 0;
    // Frame `index` (0-based) into `out`, whose buffers are reused.
    virtual bool Decode(std::size_t index, VideoPicture* out, std::string* why) = 0;
};

// The decoder for a file: Tavrin's own for HAP movies, Media Foundation for the rest.
std::unique_ptr<VideoDecoder> MakeVideoDecoder(const std::string& path);

// Whether a path names a video file by its extension (.mov, .mp4, .m4v, .avi, .mkv, .wmv, .webm).
bool IsVideoPath(const std::string& path);

// The frame the clock's time `t` shows: the one whose interval holds
// offset + t x speed, over the file's duration, looped (or held at the ends).
std::size_t VideoFrameAt(const VideoInfo& info, double t, double speed, double offset, bool loop);
