// A QuickTime movie with one video track of a custom codec (HAP), written
// as frames come: the file type, then the media data, then the movie's
// description once every frame's size and place are known. The file is
// written under a temporary name and only takes its own when finished, so
// a stopped or failed render never leaves a movie that does not play.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct MovieTrack {
    char fourCc[4] = {'H', 'a', 'p', '1'};
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 24;  // 32 when the frames carry alpha
    // Frames a second as timeScale / frameDuration exactly.
    std::uint32_t timeScale = 25;
    std::uint32_t frameDuration = 1;
};

// The time scale and frame duration that give `fps` (exactly for whole
// rates and for the NTSC rates n * 1000 / 1001, else to a thousandth).
void MovieTimingFor(double fps, std::uint32_t* timeScale, std::uint32_t* frameDuration);

// The 'moov' atom for frames of `sizes` laid back to back from file offset
// `firstOffset`.
std::vector<std::uint8_t> BuildMovieAtom(const MovieTrack& track, const std::vector<std::uint32_t>& sizes,
                                         std::uint64_t firstOffset);

class QuickTimeWriter {
public:
    ~QuickTimeWriter();
    bool Open(const std::string& path, const MovieTrack& track, std::string* error);
    bool AddFrame(const std::uint8_t* data, std::size_t size, std::string* error);
    // Writes the description and gives the file its name; false (and the
    // temporary file removed) when that fails.
    bool Finish(std::string* error);
    // Removes what was written.
    void Abandon();
    std::size_t Frames() const { return sizes_.size(); }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temporary_;
    MovieTrack track_;
    std::uint64_t written_ = 0;
    std::uint64_t mdatAt_ = 0;
    std::vector<std::uint32_t> sizes_;
    bool Write(const void* data, std::size_t size, std::string* error);
};
