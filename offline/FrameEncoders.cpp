/*
 * Moves a fixed set of frame buffers round a loop: the render takes one with Acquire, fills it and
 * passes it to Submit; a worker thread encodes and writes it, and Release makes it free again.
 * mutex_ guards the free list, the queue and the failure, with changed_ as their one signal, while
 * movieMutex_ guards the movies as the workers run. Start comes first, and Finish after the last
 * Submit.
 */
#include "offline/FrameEncoders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "gfx/PngFile.h"
#include "hap/HapEncoder.h"
#include "platform/TextConversion.h"
#include "platform/Utf8Files.h"

namespace {
constexpr unsigned kHapChunks = 16;

// System texts tend to end in a full stop and a line break, trimmed here so the reason can sit
// inside a longer message; a code without a text gives its number instead.
std::string SystemReason(DWORD code) {
    wchar_t text[512] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 512, nullptr);
    std::string reason = WideToUtf8(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason.empty() ? "error " + std::to_string(code) : reason;
}
}  // namespace

bool WriteWholeFile(const std::string& path, const unsigned char* data, std::size_t size, std::string* error) {
    // In the same folder as the target, so the last step is a plain rename and an older file at
    // path stays as it was until then.
    const std::wstring temporary = Utf8ToWide(path + ".partial");
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "cannot create " + path + ": " + SystemReason(GetLastError());
        return false;
    }
    DWORD written = 0;
    const bool wrote = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    // Taken before CloseHandle and DeleteFileW can change it. A short write may leave no error
    // code, and is then reported as a full disk.
    const DWORD code = wrote ? 0 : (GetLastError() ? GetLastError() : ERROR_DISK_FULL);
    CloseHandle(file);
    if (!wrote) {
        DeleteFileW(temporary.c_str());
        *error = "cannot write " + path + ": " + SystemReason(code);
        return false;
    }
    if (!MoveFileExW(temporary.c_str(), Utf8ToWide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *error = "cannot name " + path + ": " + SystemReason(GetLastError());
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

// Joins the threads if the owner did not call Finish, since destroying a joinable std::thread ends
// the program. After an earlier Finish no threads or movies are left to handle.
FrameEncoders::~FrameEncoders() {
    std::string ignored;
    Finish(&ignored);
}

bool FrameEncoders::Start(const RenderSettings& settings, const std::vector<std::string>& names, unsigned width,
                          unsigned height, unsigned threads, std::string* error) {
    settings_ = settings;
    names_ = names;
    if (settings.format == RenderFormat::Hap) {
        MovieTrack track;
        std::memcpy(track.fourCc, HapFourCc(settings.alpha ? HapFormat::Dxt5 : HapFormat::Dxt1), 4);
        track.width = width;
        track.height = height;
        track.depth = settings.alpha ? 32 : 24;
        MovieTimingFor(settings.fps, &track.timeScale, &track.frameDuration);
        for (const std::string& name : names) {
            movies_.push_back(std::make_unique<Movie>());
            if (!movies_.back()->writer.Open(settings.folder + "\\" + RenderMovieName(name), track, error)) return false;
        }
    }
    // hardware_concurrency may return 0 when it cannot tell, hence the lower bound: 0 gives 1
    // thread, 6 gives 6, 32 gives 8.
    if (threads == 0) threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    // Two buffers a thread and one an output: the render fills the next frame
    // while every thread has one to work on.
    const std::size_t count = 2 * threads + names.size();
    for (std::size_t i = 0; i < count; ++i) {
        buffers_.push_back(std::make_unique<FramePixels>());
        buffers_.back()->rgba.resize(std::size_t(width) * height);
        buffers_.back()->width = width;
        buffers_.back()->height = height;
        free_.push_back(buffers_.back().get());
    }
    // Started last: workers read settings_ and names_ without a lock, so these must be complete by
    // now and stay unchanged.
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    return true;
}

FramePixels* FrameEncoders::Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A failure also ends the wait, or the render could block for good. A reused buffer still has
    // its last frame's contents, so output, frame and pixels must be set anew.
    changed_.wait(lock, [this] { return !free_.empty() || !failure_.empty(); });
    if (!failure_.empty()) return nullptr;
    FramePixels* pixels = free_.back();
    free_.pop_back();
    return pixels;
}

void FrameEncoders::Submit(FramePixels* pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(pixels);
    // Wakes all, because the render, the workers and Finish wait on this one variable for
    // different things; waking one might pick a thread that cannot go on.
    changed_.notify_all();
}

void FrameEncoders::Release(FramePixels* pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(pixels);
    changed_.notify_all();
}

void FrameEncoders::Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_.empty()) failure_ = why;
    changed_.notify_all();
}

std::string FrameEncoders::Failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

std::uint64_t FrameEncoders::FramesWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

std::uint64_t FrameEncoders::FilesWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A PNG frame is a file of its own, while movies are counted in Finish.
    return settings_.format == RenderFormat::Png ? written_ : moviesFinished_;
}

bool FrameEncoders::WritePng(FramePixels& pixels, std::vector<unsigned char>& scratch) {
    if (!EncodePng(pixels.rgba.data(), pixels.width, pixels.height, &scratch)) {
        Fail("the PNG encoder failed for frame " + std::to_string(pixels.frame));
        return false;
    }
    const std::string path = settings_.folder + "\\" + RenderPngName(names_[std::size_t(pixels.output)], settings_.startFrame + pixels.frame);
    std::string error;
    if (!WriteWholeFile(path, scratch.data(), scratch.size(), &error)) {
        Fail(error);
        return false;
    }
    return true;
}

// Parks the frame, then writes for as long as the next one in line is there. With nextFrame 4 and
// frames 5 and 6 waiting, the arrival of 4 writes all three, and this thread frees all three
// buffers.
void FrameEncoders::WriteMovieFrames(FramePixels* encoded) {
    // Frames are encoded in any order on any thread but written in order.
    std::vector<FramePixels*> done;
    {
        std::lock_guard<std::mutex> lock(movieMutex_);
        Movie& movie = *movies_[std::size_t(encoded->output)];
        movie.waiting.push_back(encoded);
        for (bool found = true; found;) {
            found = false;
            for (std::size_t i = 0; i < movie.waiting.size(); ++i) {
                FramePixels* next = movie.waiting[i];
                if (next->frame != movie.nextFrame) continue;
                std::string error;
                // Fail takes mutex_ while movieMutex_ is held, so no code may take the two the
                // other way round. nextFrame moves on even after a failure; otherwise the buffers
                // waiting behind this frame would not return to the pool.
                if (!movie.writer.AddFrame(next->encoded.data(), next->encoded.size(), &error)) Fail(error);
                ++movie.nextFrame;
                movie.waiting.erase(movie.waiting.begin() + static_cast<std::ptrdiff_t>(i));
                done.push_back(next);
                found = true;
                break;
            }
        }
    }
    for (FramePixels* pixels : done) {
        {
            // This scope lets go of mutex_ before Release locks it again; a std::mutex is not
            // recursive.
            std::lock_guard<std::mutex> lock(mutex_);
            ++written_;
        }
        Release(pixels);
    }
}

void FrameEncoders::Work() {
    std::vector<unsigned char> png;
    HapScratch hap;
    const HapFormat format = settings_.alpha ? HapFormat::Dxt5 : HapFormat::Dxt1;
    for (;;) {
        FramePixels* pixels = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            // Tests the queue and not stopping_, so a stop does not discard queued frames.
            if (queue_.empty()) return;
            pixels = queue_.front();
            queue_.pop_front();
            // Raised under the same lock as the pop, or Finish could see an empty queue and no
            // busy worker while a frame is still in hand.
            ++busy_;
        }
        if (settings_.format == RenderFormat::Png) {
            const bool ok = WritePng(*pixels, png);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (ok) ++written_;
            }
            Release(pixels);
        } else {
            EncodeHapFrame(pixels->rgba.data(), pixels->width, pixels->height, format, kHapChunks, hap,
                           &pixels->encoded);
            WriteMovieFrames(pixels);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        --busy_;
        changed_.notify_all();
    }
}

bool FrameEncoders::Finish(std::string* error) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
        stopping_ = true;
        changed_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    std::string failure = Failure();
    // The workers are joined, so the movies need no lock here. Once one fails to finish, those
    // after it are abandoned, while those finished before it stay counted.
    for (std::unique_ptr<Movie>& movie : movies_) {
        std::string why;
        // A movie whose writing failed is not left behind half written.
        if (!failure.empty()) movie->writer.Abandon();
        else if (!movie->writer.Finish(&why)) failure = why;
        else ++moviesFinished_;
    }
    movies_.clear();
    *error = failure;
    return failure.empty();
}
