#include "block/ListParsing.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "block/BlockApi.h"
#include "block/BoundedText.h"

namespace {
// Copies one piece, cut to what a piece buffer holds, so the numeric
// conversions below always see a terminated text.
void CopyPiece(const char* begin, std::size_t length, char (&piece)[kBlockListPieceMaxChars + 1]) {
    if (length > kBlockListPieceMaxChars) length = kBlockListPieceMaxChars;
    std::memcpy(piece, begin, length);
    piece[length] = '\0';
}

std::size_t PieceLength(const char* text, std::size_t pos, std::size_t end) {
    std::size_t stop = pos;
    while (stop < end && text[stop] != ',') ++stop;
    return stop - pos;
}
}  // namespace

std::vector<std::string> ParseEntryList(const char* text, std::size_t capacity) {
    std::vector<std::string> entries;
    const std::size_t end = BoundedLength(text, capacity);
    std::size_t pos = 0;
    while (pos < end) {
        const std::size_t length = PieceLength(text, pos, end);
        entries.emplace_back(text + pos, length > kBlockListPieceMaxChars ? kBlockListPieceMaxChars : length);
        pos += length;
        // Skip the comma and the separator after it; a list that ends in a
        // comma simply ends there.
        if (pos < end) pos += 2;
    }
    return entries;
}

int ParseValueList(const char* text, std::size_t capacity, float* out, int maxCount) {
    const std::size_t end = BoundedLength(text, capacity);
    char piece[kBlockListPieceMaxChars + 1];
    std::size_t pos = 0;
    int count = 0;
    while (pos < end && count < maxCount) {
        const std::size_t length = PieceLength(text, pos, end);
        CopyPiece(text + pos, length, piece);
        out[count++] = static_cast<float>(std::strtod(piece, nullptr));
        pos += length;
        if (pos < end) ++pos;  // the comma
    }
    return count;
}

std::int32_t ParseDecimalInt(const char* text, std::size_t capacity) {
    char piece[kBlockListPieceMaxChars + 1];
    CopyPiece(text, BoundedLength(text, capacity), piece);
    const long long value = std::strtoll(piece, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}
