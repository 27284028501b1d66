// The one video track of a QuickTime or MP4 file: its codec, size, and where
// each frame lies and when it shows. Every byte of the file is untrusted:
// an atom that reaches past its parent, a table that does not add up or a
// frame outside the file is refused with the reason, never read past.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the bytes come from: a file, or memory in the tests.
class MovieBytes {
public:
    virtual ~MovieBytes() = default;
    virtual std::uint64_t Size() const = 0;
    // False when the range is not all there.
    virtual bool Read(std::uint64_t offset, void* out, std::size_t size) = 0;
};

struct MovieFrame {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::uint64_t start = 0;  // presentation time, in the track's time scale
};

struct VideoTrackTable {
    char fourCc[5] = "";
    unsigned width = 0;
    unsigned height = 0;
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;  // the sum of every frame's duration, in the time scale
    std::vector<MovieFrame> frames;
    std::vector<bool> keyFrame;  // all true when the file lists none
};

// The largest 'moov' read into memory, and the most frames a track may have.
constexpr std::uint64_t kMaxMovieHeaderBytes = 64ull << 20;
constexpr std::uint32_t kMaxMovieFrames = 10000000;

bool ReadVideoTrack(MovieBytes& file, VideoTrackTable* track, std::string* why);

// The frame whose presentation interval holds `mediaTime` (in the time scale).
std::size_t FrameAtMediaTime(const VideoTrackTable& track, std::uint64_t mediaTime);
