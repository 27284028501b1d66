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
