/*
 * Keeps one bit for each 16-bit code point. Note decodes the text and Add sets the bits, raising
 * hasNew_ only for a character not seen before; TakeRanges turns the bits into ranges and lowers
 * the flag again.
 */
#include "ui/GlyphCoverage.h"

#include "platform/TextConversion.h"

void GlyphCoverage::Note(const char* text) {
    if (!text) return;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::uint32_t codePoint = 0;
        // The NUL ends every sequence early: no byte past it is read.
        const int length = DecodeUtf8(p, 4, &codePoint);
        if (length == 0) {
            // Steps over one byte only, so a valid character right after a bad byte is still
            // found.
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
    // U+4E2D is 20013, which lands in word 312, bit 45.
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
        // Characters come in ascending order, so a neighbour just extends the last pair: 0x3042,
        // 0x3043 and 0x3045 become 3042-3043 and 3045-3045.
        if (!ranges_.empty() && ranges_.back() + 1 == c)
            ranges_.back() = c;
        else
            ranges_.insert(ranges_.end(), {c, c});
    }
    ranges_.push_back(0);
    hasNew_ = false;
    return ranges_;
}
