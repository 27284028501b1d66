/*
 * Turns RGBA pixels into a HAP frame in two passes: pixels become DXT blocks in the scratch
 * texture, then runs of whole blocks become chunks appended behind tables whose room was reserved
 * beforehand. EncodeHapFrame fills each table entry as its chunk is finished and the top header
 * last, because those lengths are not known earlier. CompressDxtBlocks is its first pass and can
 * be called alone for bare blocks. The scratch buffers carry capacity from call to call, not
 * content that a later call relies on.
 */
#include "hap/HapEncoder.h"

#include <algorithm>
#include <cstring>

#include "hap/Snappy.h"

#include "stb_dxt.h"

namespace {
constexpr std::uint8_t kCompressorNone = 0x0A;
constexpr std::uint8_t kCompressorSnappy = 0x0B;
constexpr std::uint8_t kComplex = 0xC0;
constexpr std::uint8_t kDecodeInstructions = 0x01;
constexpr std::uint8_t kChunkCompressors = 0x02;
constexpr std::uint8_t kChunkSizes = 0x03;

std::uint8_t FormatNibble(HapFormat format) { return format == HapFormat::Dxt1 ? 0x0B : 0x0E; }

// Overwrites four bytes in little-endian order; it does not grow the vector, so the caller must
// have resized it past `at` + 3.
void Put32(std::vector<std::uint8_t>* out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A short (4-byte) section header; every sub-section here is far below 16 MiB.
void ShortHeader(std::vector<std::uint8_t>* out, std::size_t size, std::uint8_t type) {
    out->push_back(static_cast<std::uint8_t>(size));
    out->push_back(static_cast<std::uint8_t>(size >> 8));
    out->push_back(static_cast<std::uint8_t>(size >> 16));
    out->push_back(type);
}
}  // namespace

const char* HapFourCc(HapFormat format) { return format == HapFormat::Dxt1 ? "Hap1" : "Hap5"; }
unsigned HapBlockBytes(HapFormat format) { return format == HapFormat::Dxt1 ? 8u : 16u; }

void CompressDxtBlocks(const std::uint32_t* rgba, unsigned width, unsigned height, HapFormat format,
                       std::vector<std::uint8_t>* texture) {
    // Rounds up to whole blocks: a width of 1918 gives (1918 + 3) / 4 = 480 columns, covering 1920
    // pixels.
    const unsigned columns = (width + 3) / 4, rows = (height + 3) / 4;
    const unsigned blockBytes = HapBlockBytes(format);
    texture->resize(std::size_t(columns) * rows * blockBytes);
    std::uint8_t* out = texture->data();
    const int alpha = format == HapFormat::Dxt5 ? 1 : 0;
    std::uint32_t block[16];
    for (unsigned by = 0; by < rows; ++by) {
        for (unsigned bx = 0; bx < columns; ++bx) {
            for (unsigned y = 0; y < 4; ++y) {
                // With a height of 6, the second block row asks for rows 4, 5, 6, 7 and gets 4, 5,
                // 5, 5.
                const unsigned sy = std::min(by * 4 + y, height - 1);
                const std::uint32_t* row = rgba + std::size_t(sy) * width;
                for (unsigned x = 0; x < 4; ++x) block[y * 4 + x] = row[std::min(bx * 4 + x, width - 1)];
            }
            stb_compress_dxt_block(out, reinterpret_cast<const unsigned char*>(block), alpha, STB_DXT_NORMAL);
            out += blockBytes;
        }
    }
}

void EncodeHapFrame(const std::uint32_t* rgba, unsigned width, unsigned height, HapFormat format, unsigned chunks,
                    HapScratch& scratch, std::vector<std::uint8_t>* frame) {
    CompressDxtBlocks(rgba, width, height, format, &scratch.texture);
    const std::size_t blockBytes = HapBlockBytes(format);
    const std::size_t blocks = scratch.texture.size() / blockBytes;
    // A request for 0 chunks counts as 1, and there are no more chunks than blocks, so no chunk is
    // empty.
    const std::size_t count = std::max<std::size_t>(1, std::min<std::size_t>({chunks ? chunks : 1, 64, blocks}));
    const std::size_t perChunk = (blocks + count - 1) / count;  // whole blocks; the last chunk may be shorter
    // Rounding up can leave fewer chunks than asked: 9 blocks in 4 chunks gives 3 blocks each, so
    // 3 are used. The tables must be sized by this number, not by `count`.
    const std::size_t used = (blocks + perChunk - 1) / perChunk;

    // The decode instructions: a compressor byte and a size per chunk.
    const std::size_t tables = (4 + used) + (4 + 4 * used);
    frame->clear();
    frame->resize(8);  // the top header, filled in at the end
    ShortHeader(frame, tables, kDecodeInstructions);
    ShortHeader(frame, used, kChunkCompressors);
    // Kept as an index, not a pointer, because later growth of the frame can move its bytes.
    const std::size_t compressorsAt = frame->size();
    frame->resize(frame->size() + used);
    ShortHeader(frame, 4 * used, kChunkSizes);
    const std::size_t sizesAt = frame->size();
    frame->resize(frame->size() + 4 * used);

    // Sized once for the largest chunk, so every pass of the loop can reuse it.
    scratch.compressed.resize(SnappyMaxCompressedLength(perChunk * blockBytes));
    for (std::size_t i = 0; i < used; ++i) {
        const std::size_t first = i * perChunk * blockBytes;
        const std::size_t bytes = std::min(perChunk * blockBytes, scratch.texture.size() - first);
        const std::uint8_t* raw = scratch.texture.data() + first;
        const std::size_t packed = SnappyCompress(raw, bytes, scratch.compressed.data());
        // A tie is stored raw, which spares the player a decompression that saves nothing.
        const bool snappy = packed < bytes;
        (*frame)[compressorsAt + i] = snappy ? kCompressorSnappy : kCompressorNone;
        Put32(frame, sizesAt + 4 * i, static_cast<std::uint32_t>(snappy ? packed : bytes));
        const std::uint8_t* from = snappy ? scratch.compressed.data() : raw;
        frame->insert(frame->end(), from, from + (snappy ? packed : bytes));
    }
    // The long header form always: a 4K DXT5 frame can pass 16 MiB.
    (*frame)[0] = (*frame)[1] = (*frame)[2] = 0;
    (*frame)[3] = static_cast<std::uint8_t>(kComplex | FormatNibble(format));
    // The length leaves out the 8 header bytes themselves.
    Put32(frame, 4, static_cast<std::uint32_t>(frame->size() - 8));
}
