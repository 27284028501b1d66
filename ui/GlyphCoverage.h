// Which characters beyond Latin-1 the panel has shown. Dear ImGui's built-in
// font has Latin-1 only; the rest must come from a system font merged into
// the atlas, and the atlas holds only the characters seen so far, so it stays
// small and is rebuilt when a new one appears.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GlyphCoverage {
public:
    // Notes every character of a UTF-8 text not noted before. Pure ASCII
    // costs one pass over the bytes; bytes that are not UTF-8 are skipped.
    void Note(const char* text);
    void Note(const std::string& text) { Note(text.c_str()); }

    // Whether characters were noted since the last TakeRanges.
    bool HasNew() const { return hasNew_; }
    // Every character noted, as Dear ImGui's glyph ranges: pairs of first and
    // last code point, ending in 0. Valid until the next call.
    const std::vector<std::uint16_t>& TakeRanges();
    // Every character noted, in order.
    std::vector<std::uint16_t> Characters() const;

private:
    void Add(std::uint32_t codePoint);
    std::vector<std::uint64_t> seen_ = std::vector<std::uint64_t>(65536 / 64);
    std::vector<std::uint16_t> ranges_;
    bool hasNew_ = false;
};
