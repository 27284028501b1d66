// RGBA pixels to one HAP frame: DXT1 (Hap1) or DXT5 (Hap5) blocks cut into
// chunks on block boundaries, each chunk Snappy-compressed (or stored when
// that would not make it smaller), behind a decode-instructions section that
// lets a player decompress the chunks on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class HapFormat { Dxt1, Dxt5 };

// The QuickTime codec code of a format: "Hap1" or "Hap5".
const char* HapFourCc(HapFormat format);
// Bytes of one 4 x 4 block.
unsigned HapBlockBytes(HapFormat format);

// Buffers an encoder reuses from frame to frame.
struct HapScratch {
    std::vector<std::uint8_t> texture;
    std::vector<std::uint8_t> compressed;
};

// Encodes `width` x `height` pixels (one 32-bit word each, red in the lowest
// byte, top row first) into `frame`. Sizes that are not a multiple of 4 are
// padded by repeating the last row and column. `chunks` is how many chunks
// at most (1 to 64).
void EncodeHapFrame(const std::uint32_t* rgba, unsigned width, unsigned height, HapFormat format, unsigned chunks,
                    HapScratch& scratch, std::vector<std::uint8_t>* frame);

// DXT blocks only (what the frame's texture holds before Snappy), top block row first.
void CompressDxtBlocks(const std::uint32_t* rgba, unsigned width, unsigned height, HapFormat format,
                       std::vector<std::uint8_t>* texture);
