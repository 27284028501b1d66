// What blocks say through their log callback: a ring of the last lines, kept
// for the Block Log window and, with --log, appended to a file as they come.
// Blocks call from any thread, their own included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct BlockLogLine {
    std::uint64_t serial = 0;  // counts every line since the start
    char time[16] = {};        // "HH:MM:SS.mmm", local time
    std::string block;         // the block's file name
    int level = 0;
    int category = 0;
    std::string source;
    int line = 0;
    std::string text;
};

// One line as the file and the window's Save.. write it.
std::string FormatLogLine(const BlockLogLine& line);

// A text a block handed over: at most `maxBytes` read, never past the end of
// readable memory and never relying on a NUL being there, bytes that are not
// UTF-8 replaced. A cut text says so.
std::string ReadBlockText(const char* text, std::size_t maxBytes);

class BlockLog {
public:
    static constexpr std::size_t kCapacity = 10000;
    static constexpr std::size_t kMaxTextBytes = 4096;
    static constexpr std::size_t kMaxSourceBytes = 260;

    // Thread-safe; the caller is held only for the copy into the ring (and
    // the file's write, with --log).
    void Add(BlockLogLine line);
    // Appends every line from now on to this file, flushed line by line, so
    // a crash loses nothing already said. False when it cannot be opened.
    bool AppendTo(const std::string& path);
    void Clear();
    // Called with every line as it is added (under the lock, on the caller's
    // thread): for a program that reports lines as they come, like the checker.
    using Listener = void (*)(const BlockLogLine& line, void* context);
    void SetListener(Listener listener, void* context);

    // Lines are read under the lock, by serial: the first still kept and one
    // past the last.
    std::uint64_t FirstSerial() const { return total_ - count_; }
    std::uint64_t EndSerial() const { return total_; }
    const BlockLogLine& At(std::uint64_t serial) const { return ring_[serial % kCapacity]; }
    std::mutex& Mutex() { return mutex_; }

    ~BlockLog();

private:
    std::mutex mutex_;
    std::vector<BlockLogLine> ring_ = std::vector<BlockLogLine>(kCapacity);
    std::uint64_t total_ = 0;
    std::size_t count_ = 0;
    std::FILE* file_ = nullptr;
    Listener listener_ = nullptr;
    void* listenerContext_ = nullptr;
};

// The process's one log, which every block's callback writes to.
BlockLog& TheBlockLog();
