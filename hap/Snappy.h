// Snappy's raw ("block") format, the second-stage compression inside HAP
// frames: one stream is a varint of the uncompressed length, then literals
// and back-references. Written from the format's description; the decoder
// treats every byte as untrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The most bytes SnappyCompress writes for `length` input bytes.
std::size_t SnappyMaxCompressedLength(std::size_t length);

// Compresses `length` bytes (at most 4 GiB - 1) into `out`, which holds at
// least SnappyMaxCompressedLength(length) bytes; the bytes written. Matches
// are searched within 64 KiB blocks, as the reference compressor does.
std::size_t SnappyCompress(const std::uint8_t* in, std::size_t length, std::uint8_t* out);

// The uncompressed length a stream declares; false for a preamble that is
// missing, longer than 5 bytes or over 32 bits.
bool SnappyDeclaredLength(const std::uint8_t* in, std::size_t size, std::uint32_t* length,
                          std::size_t* preambleBytes = nullptr);

// Decompresses into `out` (`capacity` bytes). True only when the whole stream
// is well formed and produces exactly its declared length, which must fit;
// otherwise `why` says what is wrong and nothing past `capacity` was written.
bool SnappyDecompress(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity,
                      std::size_t* produced, std::string* why);
