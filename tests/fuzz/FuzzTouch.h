// What every fuzz target does with what a parser hands back: reads each byte
// it points at, so a pointer or length that reaches outside the input is a
// read AddressSanitizer sees, not one that goes by unseen.
#pragma once

#include <cstddef>
#include <cstdint>

inline volatile std::uint8_t g_fuzzSink = 0;

inline void TouchBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < size; ++i) x ^= p[i];
    g_fuzzSink = static_cast<std::uint8_t>(g_fuzzSink + x);
}

// A NUL-terminated text that must end within `limit` bytes.
inline void TouchText(const char* text, std::size_t limit) {
    std::size_t i = 0;
    while (i < limit && text[i] != '\0') ++i;
    TouchBytes(text, i < limit ? i + 1 : limit);
}
