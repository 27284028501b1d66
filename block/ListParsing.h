// Parsing the comma lists a block reports: value lists of float properties and
// entry lists of integer properties. Texts are read within their buffer only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Entries end before a comma; the one character after each comma is skipped.
// Entries longer than 1023 characters keep their first 1023.
std::vector<std::string> ParseEntryList(const char* text, std::size_t capacity);

// Stores at most maxCount numbers from a comma list into out; returns how many.
int ParseValueList(const char* text, std::size_t capacity, float* out, int maxCount);

// Leading blanks, optional sign, digits up to the first other character;
// 0 without digits. Saturates at the ends of the 32-bit range.
std::int32_t ParseDecimalInt(const char* text, std::size_t capacity);
