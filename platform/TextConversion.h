#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Texts, paths included, travel through Tavrin as UTF-8 and reach Windows as
// UTF-16.

// UTF-16 (NUL-terminated) to UTF-8, without the terminator; "" when it fails.
std::string WideToUtf8(const wchar_t* w);
std::string WideToUtf8(const std::wstring& w);
// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
// A text in a Windows code page (CP_ACP for the ANSI one) to UTF-16.
std::wstring CodePageToWide(unsigned codePage, const std::string& text);

// Adds 32 to every byte from 'A' to 'Z'; every other byte stays.
std::string ToLowerAscii(const std::string& s);

// The code point of the UTF-8 sequence at `p` (at most `available` bytes are
// read) and the sequence's length; 0 when the bytes are no well-formed
// sequence (overlong, a surrogate, beyond U+10FFFF, cut short).
int DecodeUtf8(const unsigned char* p, std::size_t available, std::uint32_t* codePoint);
// `size` bytes as UTF-8, every byte that is not part of a well-formed
// sequence replaced by U+FFFD.
std::string ValidUtf8(const char* text, std::size_t size);
