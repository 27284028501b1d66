#pragma once

#include <string>

// Texts, paths included, travel through Tavrin as UTF-8 and reach Windows as
// UTF-16.

// UTF-16 (NUL-terminated) to UTF-8, without the terminator; "" when it fails.
std::string WideToUtf8(const wchar_t* w);
std::string WideToUtf8(const std::wstring& w);
// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);

// Adds 32 to every byte from 'A' to 'Z'; every other byte stays.
std::string ToLowerAscii(const std::string& s);
