// Files named by UTF-8 paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// False when the file cannot be opened or read, or is larger than `maxBytes`.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::uint64_t maxBytes);

// The folder part of a path, "." when it has none.
std::string FolderOf(const std::string& path);

// What a path names, as far as reading a file from it goes. A device or a
// pipe (Z:\\dev\\zero, a FIFO under Wine) is neither missing nor a file.
enum class PathKind { Missing, Folder, File, NotAFile, Unreadable };
PathKind KindOfPath(const std::string& path);

// std::fopen for a UTF-8 path.
std::FILE* OpenUtf8File(const std::string& path, const char* mode);
