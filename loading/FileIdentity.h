// Which file a path names, whatever its spelling ("C:\blocks\glow.qvbdll" and
// "c:\BLOCKS\x\..\GLOW.qvbdll" are one file): the volume and the file's
// index on it.
#pragma once

#include <cstdint>
#include <string>

struct FileIdentity {
    std::uint32_t volume = 0;
    std::uint64_t index = 0;
    bool known = false;  // false when the file could not be opened

    bool operator==(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && index == other.index;
    }
};

FileIdentity IdentifyFile(const std::string& path);

// When a file was last written and how big it is: what the reload watch
// compares, so a rebuild is taken only once the linker has finished.
struct FileStamp {
    std::uint64_t writeTime = 0;
    std::uint64_t size = 0;
    bool known = false;

    bool operator==(const FileStamp& other) const {
        return known == other.known && writeTime == other.writeTime && size == other.size;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

FileStamp StampFile(const std::string& path);
// Whether the file can be opened for reading now (a linker may still hold it).
bool FileReadable(const std::string& path);
