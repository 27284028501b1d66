// The one video track of a QuickTime or MP4 file: its codec, size, and where
// each frame lies and when it shows. Every byte of the file is untrusted:
// an atom that reaches past its parent, a table that does not add up or a
// frame outside the file is refused with the reason, never read past.
#pragma once

#include <cstdint>
#include <cstdio>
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

// The colour a movie's sample description names ('colr', ISO/IEC 23091-2
// codes: matrix 1 is BT.709, 5 and 6 BT.601, 2 unspecified).
struct VideoColourTag {
    bool present = false;
    std::uint16_t primaries = 2, transfer = 2, matrix = 2;
    bool fullRange = false;  // only 'nclx' says; 'nclc' (QuickTime's) is limited
};

struct VideoTrackTable {
    char fourCc[5] = "";
    unsigned width = 0;
    unsigned height = 0;
    VideoColourTag colour;
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;  // the sum of every frame's duration, in the time scale
    std::vector<MovieFrame> frames;
    std::vector<bool> keyFrame;  // all true when the file lists none
};

// The largest 'moov' read into memory, and the most frames a track may have.
constexpr std::uint64_t kMaxMovieHeaderBytes = 64ull << 20;
constexpr std::uint32_t kMaxMovieFrames = 10000000;

bool ReadVideoTrack(MovieBytes& file, VideoTrackTable* track, std::string* why);

// A movie file read through MovieBytes, by a UTF-8 path.
class MovieFile : public MovieBytes {
public:
    explicit MovieFile(const std::string& path);
    ~MovieFile() override;
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;
    bool Opened() const { return file_ != nullptr; }
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t size) override;

private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

// The frame whose presentation interval holds `mediaTime` (in the time scale).
std::size_t FrameAtMediaTime(const VideoTrackTable& track, std::uint64_t mediaTime);
