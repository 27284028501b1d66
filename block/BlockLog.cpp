/*
 * Numbers the lines blocks log from any thread and keeps the newest in a fixed ring. Add works
 * under one mutex: serial, file if one is open, listener if one is set, then the ring slot.
 * Readers hold the same mutex and fetch lines by serial, whose remainder is the slot.
 * ReadBlockText makes a string of a raw pointer whose length is unknown.
 */
#include "block/BlockLog.h"

#include <utility>

#include <windows.h>

#include "platform/Utf8Files.h"
#include "platform/TextConversion.h"

namespace {
constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// How many of the `want` bytes from `p` on lie in committed, readable memory.
std::size_t ReadableBytes(const char* p, std::size_t want) {
    std::size_t total = 0;
    while (total < want) {
        MEMORY_BASIC_INFORMATION info;
        if (!VirtualQuery(p + total, &info, sizeof info)) break;
        if (info.State != MEM_COMMIT || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(info.Protect & kReadable))
            break;
        // The region is counted from the start of the page that holds the address, so the bytes
        // before p + total are taken off. The sum may pass `want`; the return clamps it.
        total += static_cast<std::size_t>(static_cast<const char*>(info.BaseAddress) + info.RegionSize - (p + total));
    }
    return total < want ? total : want;
}
}  // namespace

std::string ReadBlockText(const char* text, std::size_t maxBytes) {
    if (!text) return std::string();
    // One byte past the bound, so a NUL right behind a full-length text is still seen. With
    // maxBytes 4, "abcd" and its NUL give length 4 of 5 readable and come back whole; "abcde"
    // gives length 5 and is cut to "abcd" plus the note.
    const std::size_t readable = ReadableBytes(text, maxBytes + 1);
    std::size_t length = 0;
    while (length < readable && text[length] != '\0') ++length;
    if (length <= maxBytes && length < readable) return ValidUtf8(text, length);
    // No NUL within the bound, or none before readable memory ends.
    const std::size_t kept = length < maxBytes ? length : maxBytes;
    std::string out = ValidUtf8(text, kept);
    if (length > maxBytes)
        out += " [cut at " + std::to_string(maxBytes) + " bytes]";
    else
        out += " [no end to the text in readable memory]";
    return out;
}

std::string FormatLogLine(const BlockLogLine& line) {
    std::string out = std::string(line.time) + "  " + line.block + "  [" + std::to_string(line.level) + " " +
                      std::to_string(line.category) + "]  ";
    if (!line.source.empty()) out += line.source + ":" + std::to_string(line.line) + "  ";
    return out + line.text;
}

void BlockLog::Add(BlockLogLine line) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::snprintf(line.time, sizeof line.time, "%02u:%02u:%02u.%03u", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
    std::lock_guard<std::mutex> lock(mutex_);
    line.serial = total_;
    if (file_) {
        const std::string formatted = FormatLogLine(line) + "\n";
        std::fwrite(formatted.data(), 1, formatted.size(), file_);
        std::fflush(file_);
    }
    // Must come before the line is moved into the ring. The mutex is not recursive, so a listener
    // must not call Add, Clear or SetListener.
    if (listener_) listener_(line, listenerContext_);
    // Serial 10000 lands in slot 0 over serial 0; total_ is then 10001 and count_ stays 10000, so
    // FirstSerial gives 1.
    ring_[total_ % kCapacity] = std::move(line);
    ++total_;
    if (count_ < kCapacity) ++count_;
}

bool BlockLog::AppendTo(const std::string& path) {
    std::FILE* file = OpenUtf8File(path, "ab");
    if (!file) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Reached only once the new file is open, so a failed call leaves the old one in use.
    if (file_) std::fclose(file_);
    file_ = file;
    return true;
}

void BlockLog::SetListener(Listener listener, void* context) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = listener;
    listenerContext_ = context;
}

void BlockLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lines' texts go too, not only out of view: swapped out, they are
    // freed (assigning an empty line would keep each text's buffer).
    for (std::size_t i = 0; i < count_; ++i) {
        BlockLogLine gone;
        std::swap(ring_[(total_ - 1 - i) % kCapacity], gone);
    }
    // total_ stays, so serials go on counting and none is given twice.
    count_ = 0;
}

BlockLog::~BlockLog() {
    if (file_) std::fclose(file_);
}

BlockLog& TheBlockLog() {
    // Never destroyed: a block's own thread may still log while the process ends.
    static BlockLog* log = new BlockLog();
    return *log;
}
