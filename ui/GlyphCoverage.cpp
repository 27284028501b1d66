#include "ui/GlyphCoverage.h"

namespace {
// The code point a UTF-8 sequence starts at `p` with, and its length; 0 when
// the bytes are not a well-formed sequence.
int Decode(const unsigned char* p, std::uint32_t* codePoint) {
    const unsigned char c = p[0];
    int length = 0;
    std::uint32_t value = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, value = c & 0x1Fu, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, value = c & 0x0Fu, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, value = c & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        // A NUL ends the text, and is no continuation byte: nothing past it is read.
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (p[i] & 0x3Fu);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return length;
}
}  // namespace

void GlyphCoverage::Note(const char* text) {
    if (!text) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::uint32_t codePoint = 0;
        const int length = Decode(p, &codePoint);
        if (length == 0) {
            ++p;
            continue;
        }
        Add(codePoint);
        p += length;
    }
}

void GlyphCoverage::Add(std::uint32_t codePoint) {
    // The built-in font has Latin-1; the atlas holds 16-bit code points only.
    if (codePoint <= 0xFF || codePoint > 0xFFFF) return;
    std::uint64_t& word = seen_[codePoint / 64];
    const std::uint64_t bit = std::uint64_t{1} << (codePoint % 64);
    if (word & bit) return;
    word |= bit;
    hasNew_ = true;
}

std::vector<std::uint16_t> GlyphCoverage::Characters() const {
    std::vector<std::uint16_t> out;
    for (std::uint32_t word = 0; word < seen_.size(); ++word) {
        if (!seen_[word]) continue;
        for (std::uint32_t bit = 0; bit < 64; ++bit)
            if (seen_[word] >> bit & 1u) out.push_back(static_cast<std::uint16_t>(word * 64 + bit));
    }
    return out;
}

const std::vector<std::uint16_t>& GlyphCoverage::TakeRanges() {
    ranges_.clear();
    for (std::uint16_t c : Characters()) {
        if (!ranges_.empty() && ranges_.back() + 1 == c)
            ranges_.back() = c;
        else
            ranges_.insert(ranges_.end(), {c, c});
    }
    ranges_.push_back(0);
    hasNew_ = false;
    return ranges_;
}
