#pragma once

#include <string>

// UTF-16 (NUL-terminated) to UTF-8, without the terminator; "" when it fails.
std::string WideToUtf8(const wchar_t* w);

// Adds 32 to every byte from 'A' to 'Z'; every other byte stays.
std::string ToLowerAscii(const std::string& s);
