// Reading texts a block wrote into host buffers. A block may forget the
// terminating zero, so no read ever goes past the buffer it was handed.
#pragma once

#include <cstddef>
#include <string>

inline std::size_t BoundedLength(const char* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != '\0') ++n;
    return n;
}

inline std::string BoundedString(const char* text, std::size_t capacity) {
    return std::string(text, BoundedLength(text, capacity));
}

inline std::wstring BoundedWideString(const wchar_t* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != L'\0') ++n;
    return std::wstring(text, n);
}
