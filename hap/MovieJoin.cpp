/*
 * Joins HAP movies in two passes. The first opens each input, reads its frame table and compares
 * it with the first input's; the second copies the frames' bytes in input order through one
 * QuickTimeWriter. The files stay open and the tables in memory between the passes, so each header
 * is parsed once and the output is not opened until each input has been accepted.
 */
#include "hap/MovieJoin.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "hap/HapDecoder.h"
#include "hap/QuickTimeReader.h"
#include "hap/QuickTimeWriter.h"

namespace {
// A frame larger than this is not one a HAP encoder makes (an 16384² Hap5
// frame is 256 MiB).
constexpr std::uint32_t kMostFrameBytes = 256u << 20;

// Kept from the checking pass to the copying pass; `file` stays open so that the offsets in
// `track` can be read from it.
struct Input {
    std::string path;
    std::unique_ptr<MovieFile> file;
    VideoTrackTable track;
    std::uint64_t frameDuration = 0;
};

bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// The one duration every frame of the track shows for; false when they differ.
bool EvenFrames(const VideoTrackTable& track, std::uint64_t* duration) {
    // Frames lasting 100, 100 and 100 give 300 / 3 = 100 and starts 0, 100, 200. With 100, 100 and
    // 130 the mean is 110, but the second frame starts at 100, so the track is refused. The total
    // pins the last frame's length, which no start shows.
    const std::size_t n = track.frames.size();
    if (n == 0 || track.duration == 0 || track.duration % n != 0) return false;
    *duration = track.duration / n;
    for (std::size_t k = 0; k < n; ++k)
        if (track.frames[k].start != k * *duration) return false;
    return true;
}
}  // namespace

bool JoinHapMovies(const std::string& output, const std::vector<std::string>& paths, std::size_t* frames,
                   std::string* error) {
    *frames = 0;
    if (paths.empty()) return Fail(error, "no movie to join was given");
    // Sized once and never grown, so the references taken below stay valid.
    std::vector<Input> inputs(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Input& in = inputs[i];
        in.path = paths[i];
        if (in.path == output) return Fail(error, in.path + " is both an input and the output");
        in.file.reset(new MovieFile(in.path));
        if (!in.file->Opened()) return Fail(error, "cannot open " + in.path);
        std::string why;
        if (!ReadVideoTrack(*in.file, &in.track, &why)) return Fail(error, in.path + " is not a movie Tavrin reads: " + why);
        if (!IsHapCodec(in.track.fourCc))
            return Fail(error, in.path + "'s codec is " + std::string(in.track.fourCc) + ", not HAP");
        if (!EvenFrames(in.track, &in.frameDuration))
            return Fail(error, in.path + "'s frames do not all show for the same time");
        // The writer's track gets this as a 32-bit duration, and the rate comparison below needs
        // both factors within 32 bits.
        if (in.frameDuration > 0xFFFFFFFFu) return Fail(error, in.path + "'s frames are too long for a movie");
        for (const MovieFrame& f : in.track.frames)
            if (f.size == 0 || f.size > kMostFrameBytes) return Fail(error, in.path + " holds a frame of " + std::to_string(f.size) + " bytes");
        const Input& first = inputs[0];
        // The first input has only its own checks to pass; it is what the others are measured
        // against.
        if (i == 0) continue;
        if (std::memcmp(in.track.fourCc, first.track.fourCc, 4) != 0)
            return Fail(error, in.path + " is " + in.track.fourCc + ", " + first.path + " " + first.track.fourCc);
        if (in.track.width != first.track.width || in.track.height != first.track.height)
            return Fail(error, in.path + " is " + std::to_string(in.track.width) + " x " + std::to_string(in.track.height) +
                                   ", " + first.path + " " + std::to_string(first.track.width) + " x " +
                                   std::to_string(first.track.height));
        // The same rate: duration over time scale, compared without a division
        // (two 32-bit numbers' product fits in 64 bits).
        if (in.frameDuration * first.track.timeScale != first.frameDuration * in.track.timeScale)
            return Fail(error, in.path + " has another frame rate than " + first.path);
    }
    const Input& first = inputs[0];
    MovieTrack track;
    std::memcpy(track.fourCc, first.track.fourCc, 4);
    track.width = first.track.width;
    track.height = first.track.height;
    // Alpha in Hap5 and HapM; HapA is alpha alone.
    track.depth = std::memcmp(track.fourCc, "Hap5", 4) == 0 || std::memcmp(track.fourCc, "HapM", 4) == 0 ? 32 : 24;
    track.timeScale = first.track.timeScale;
    track.frameDuration = static_cast<std::uint32_t>(first.frameDuration);
    QuickTimeWriter writer;
    if (!writer.Open(output, track, error)) return false;
    std::vector<std::uint8_t> bytes;
    for (const Input& in : inputs)
        for (std::size_t k = 0; k < in.track.frames.size(); ++k) {
            const MovieFrame& f = in.track.frames[k];
            // One buffer serves all the frames; the 256 MiB limit checked above bounds how far it
            // grows.
            bytes.resize(f.size);
            if (!in.file->Read(f.offset, bytes.data(), f.size)) {
                // Once Open has succeeded, a failure here must drop the started output before
                // returning.
                writer.Abandon();
                return Fail(error, "frame " + std::to_string(k) + " of " + in.path + " could not be read");
            }
            if (!writer.AddFrame(bytes.data(), bytes.size(), error)) {
                writer.Abandon();
                return false;
            }
        }
    // Taken before Finish but handed out only after it succeeds, so `*frames` stays 0 on failure.
    const std::size_t joined = writer.Frames();
    if (!writer.Finish(error)) return false;
    *frames = joined;
    return true;
}
