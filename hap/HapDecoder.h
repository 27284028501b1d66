// One HAP frame to the compressed texture(s) it holds: the section headers,
// plain, Snappy and chunked (decode instructions) second stages, and two
// textures in one frame for Hap Q Alpha. The blocks stay compressed: they go
// to the GPU as they are. Every size is checked before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class HapTextureKind { Bc1, Bc3, YCoCgBc3, Bc4 };

struct HapTexture {
    HapTextureKind kind = HapTextureKind::Bc1;
    std::vector<std::uint8_t> blocks;  // reused frame after frame
};

struct HapFrameTextures {
    int count = 0;  // 1, or 2 for colour and alpha
    HapTexture textures[2];
};

// Bytes of the blocks of a `width` x `height` texture of this kind (sides rounded up to 4).
// Whether a movie's codec code (four characters) is one of HAP's: Hap1,
// Hap5, HapY, HapM, HapA.
bool IsHapCodec(const char* fourCc);

std::size_t HapTextureBytes(HapTextureKind kind, unsigned width, unsigned height);

// False with the reason for any frame that is not whole and well formed;
// nothing is read outside `frame` or written outside the textures' buffers.
bool DecodeHapFrame(const std::uint8_t* frame, std::size_t size, unsigned width, unsigned height,
                    HapFrameTextures* out, std::string* why);
