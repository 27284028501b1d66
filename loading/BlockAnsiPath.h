// The path a block is handed in MorvaneLoadQVB. Blocks take it in the ANSI
// code page, so a path with characters outside that code page needs another
// spelling of the same file.
#pragma once

#include <string>

struct BlockAnsiPath {
    std::string text;  // in the ANSI code page
    std::string note;  // UTF-8; what the block was given instead, or empty when it got the path itself
};

// Looks up a path's short 8.3 form; empty when the volume has none.
using ShortPathLookup = std::wstring (*)(const std::wstring& path);
std::wstring SystemShortPath(const std::wstring& path);

// The path itself when it fits the ANSI code page, else its short form, else
// the nearest ANSI text Windows makes of it (which may name no file).
BlockAnsiPath AnsiPathForBlock(const std::string& utf8Path, ShortPathLookup shortPath = SystemShortPath);
