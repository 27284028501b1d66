// The offline render's writing side: threads that encode the frames the
// render hands over (PNG files, or HAP frames into one movie per instance)
// while the blocks go on rendering. Buffers come from a fixed pool, so a
// render that outruns its writers waits for a free one instead of growing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hap/QuickTimeWriter.h"
#include "offline/RenderSettings.h"

struct FramePixels {
    std::vector<std::uint32_t> rgba;  // red in the lowest byte, top row first
    unsigned width = 0;
    unsigned height = 0;
    int output = 0;  // which instance
    int frame = 0;
    std::vector<std::uint8_t> encoded;
};

class FrameEncoders {
public:
    ~FrameEncoders();
    // One output per name; movies are opened here. `threads` 0: one per core.
    bool Start(const RenderSettings& settings, const std::vector<std::string>& names, unsigned width,
               unsigned height, unsigned threads, std::string* error);
    // A free buffer of the render's size; waits for one. Null once a writer failed.
    FramePixels* Acquire();
    void Submit(FramePixels* pixels);
    // Gives back a buffer that will not be submitted (or one a writer is done with).
    void Release(FramePixels* pixels);
    // Waits until everything handed over is written, stops the threads and
    // finishes the movies. False with the first failure.
    bool Finish(std::string* error);
    // The first failure a writer met, or empty (safe from any thread).
    std::string Failure() const;
    std::uint64_t FramesWritten() const;
    // Whole files left: the PNGs written, or the movies finished.
    std::uint64_t FilesWritten() const;

private:
    struct Movie {
        QuickTimeWriter writer;
        int nextFrame = 0;
        std::vector<FramePixels*> waiting;  // encoded, held until the frames before are written
    };
    RenderSettings settings_;
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<FramePixels>> buffers_;
    std::vector<FramePixels*> free_;
    std::deque<FramePixels*> queue_;
    std::vector<std::unique_ptr<Movie>> movies_;
    std::vector<std::thread> threads_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::mutex movieMutex_;
    bool stopping_ = false;
    int busy_ = 0;
    std::string failure_;
    std::uint64_t written_ = 0;
    std::uint64_t moviesFinished_ = 0;
    void Work();
    void Fail(const std::string& why);
    bool WritePng(FramePixels& pixels, std::vector<unsigned char>& scratch);
    void WriteMovieFrames(FramePixels* encoded);
};

// A file written whole under a temporary name, then named: never half a file.
bool WriteWholeFile(const std::string& path, const unsigned char* data, std::size_t size, std::string* error);
