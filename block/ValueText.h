// Value texts the host sends to blocks that only take values as text.
#pragma once

#include <cstddef>

// "%.4f" of the largest float, with its sign: 39 digits, point, four decimals.
constexpr std::size_t kMaxFloatTextLength = 46;
constexpr int kMaxListedFloats = 13;
// The widest list ever formatted (13 values) always fits, so no text is cut short.
constexpr std::size_t kFloatListTextBufferSize = 640;
static_assert(kFloatListTextBufferSize >=
                  kMaxListedFloats * kMaxFloatTextLength + (kMaxListedFloats - 1) * 2 + 1,
              "a list of 13 floats must fit");
constexpr std::size_t kSingleValueTextBufferSize = 64;
static_assert(kSingleValueTextBufferSize > kMaxFloatTextLength, "one float must fit");

// Writes n values as "%.4f, %.4f, ..." for the list lengths blocks take as
// text (IsFloatListCount); any other n sends the first value alone.
void FormatFloatList(char* buffer, std::size_t size, const float* values, int n);
