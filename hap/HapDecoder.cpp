/*
 * Unpacks one HAP frame into the block data of one or two textures. DecodeHapFrame reads the outer
 * section; type 0x0D wraps separate images, any other type is itself the texture. DecodeTexture
 * takes the format from the type's low four bits and the storage from the high four: plain, one
 * Snappy stream, or chunks. It sizes the output from the movie's dimensions first, and each
 * storage path must then fill exactly that many bytes. Reasons travel back through `why`, and a
 * caller relies on the output only after true.
 */
#include "hap/HapDecoder.h"

#include <cstring>
#include <utility>

#include "hap/Snappy.h"

namespace {
std::uint32_t Le24(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }
std::uint32_t Le32(const std::uint8_t* p) { return Le24(p) | std::uint32_t(p[3]) << 24; }

// `body` points into the caller's frame and owns nothing, so a Section is good only while that
// buffer lives.
struct Section {
    std::uint8_t type = 0;
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;
};

// The section at the start of `data`; false when its header or payload does not fit.
bool ReadSection(const std::uint8_t* data, std::size_t size, Section* s, std::size_t* used) {
    if (size < 4) return false;
    std::size_t header = 4;
    std::uint64_t length = Le24(data);
    // A 24-bit length of 0 means the real length is in the next four bytes, which makes the header
    // 8 bytes long.
    if (length == 0) {
        if (size < 8) return false;
        length = Le32(data + 4);
        header = 8;
    }
    // Subtracting on the side known to be large enough cannot wrap: with 10 bytes and a 4-byte
    // header, a length of 7 is refused.
    if (length > size - header) return false;
    s->type = data[3];
    s->body = data + header;
    s->size = static_cast<std::size_t>(length);
    *used = header + s->size;
    return true;
}

bool KindOf(std::uint8_t nibble, HapTextureKind* kind) {
    switch (nibble) {
    case 0xB: *kind = HapTextureKind::Bc1; return true;
    case 0xE: *kind = HapTextureKind::Bc3; return true;
    case 0xF: *kind = HapTextureKind::YCoCgBc3; return true;
    case 0x1: *kind = HapTextureKind::Bc4; return true;
    default: return false;
    }
}

bool Fail(std::string* why, const std::string& reason) {
    *why = reason;
    return false;
}

// Decompresses one Snappy stream into exactly `expected` bytes at `out`.
bool Unsnap(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t expected, std::string* why) {
    std::size_t produced = 0;
    std::string reason;
    if (!SnappyDecompress(in, size, out, expected, &produced, &reason)) return Fail(why, "a HAP frame's " + reason);
    if (produced != expected) return Fail(why, "a HAP frame's Snappy data is not the texture's size");
    return true;
}

// Type 0xBB is Bc1 (low B) in one Snappy stream (high B); 0xCB is the same format in chunks.
bool DecodeTexture(const Section& s, unsigned width, unsigned height, HapTexture* texture, std::string* why) {
    if (!KindOf(s.type & 0x0F, &texture->kind)) return Fail(why, "a HAP frame holds a texture format Tavrin does not read");
    const std::size_t expected = HapTextureBytes(texture->kind, width, height);
    // The buffer is reused, so bytes of an earlier frame stay in it until overwritten; that is why
    // a short result is refused below.
    texture->blocks.resize(expected);
    const std::uint8_t compressor = s.type >> 4;
    if (compressor == 0xA) {
        if (s.size != expected) return Fail(why, "a HAP frame's texture is not the size the movie's dimensions need");
        std::memcpy(texture->blocks.data(), s.body, expected);
        return true;
    }
    if (compressor == 0xB) return Unsnap(s.body, s.size, texture->blocks.data(), expected, why);
    if (compressor != 0xC) return Fail(why, "a HAP frame names a second-stage compressor Tavrin does not know");

    // Decode instructions, then the chunks.
    Section container;
    std::size_t used = 0;
    if (!ReadSection(s.body, s.size, &container, &used) || container.type != 0x01)
        return Fail(why, "a chunked HAP frame has no decode instructions");
    // Chunk data starts right after the instructions, and chunk offsets count from here.
    const std::uint8_t* data = s.body + used;
    const std::size_t dataSize = s.size - used;
    const std::uint8_t *compressors = nullptr, *sizes = nullptr, *offsets = nullptr;
    std::size_t chunks = 0, sizeCount = 0, offsetCount = 0;
    // Each step is at least the 4-byte header, so the walk ends; table types not named here are
    // passed over.
    for (std::size_t at = 0; at < container.size;) {
        Section table;
        std::size_t step = 0;
        if (!ReadSection(container.body + at, container.size - at, &table, &step))
            return Fail(why, "a HAP frame's decode instructions are cut off");
        // One byte per chunk, so this table's size is the chunk count the others must match.
        if (table.type == 0x02) {
            compressors = table.body;
            chunks = table.size;
        } else if (table.type == 0x03 || table.type == 0x04) {
            if (table.size % 4) return Fail(why, "a HAP frame's chunk table is not whole entries");
            (table.type == 0x03 ? sizes : offsets) = table.body;
            (table.type == 0x03 ? sizeCount : offsetCount) = table.size / 4;
        }
        at += step;
    }
    // Offsets are optional, but the loop below indexes the tables with one counter, so their
    // counts must be equal.
    if (!compressors || !sizes || chunks == 0 || sizeCount != chunks || (offsets && offsetCount != chunks))
        return Fail(why, "a HAP frame's chunk tables do not agree");
    std::size_t written = 0, running = 0;
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t size = Le32(sizes + 4 * i);
        // Without offsets the chunks lie back to back: sizes 100 and 50 start at 0 and 100.
        const std::size_t offset = offsets ? Le32(offsets + 4 * i) : running;
        running = offset + size;
        if (offset > dataSize || size > dataSize - offset) return Fail(why, "a HAP chunk lies outside its frame");
        const std::uint8_t* chunk = data + offset;
        std::size_t length = size;
        // The stream's own declared length is read first, so the room left is checked before
        // anything is written.
        if (compressors[i] == 0x0B) {
            std::uint32_t declared = 0;
            if (!SnappyDeclaredLength(chunk, size, &declared)) return Fail(why, "a HAP chunk's Snappy length is unreadable");
            length = declared;
        } else if (compressors[i] != 0x0A) {
            return Fail(why, "a HAP chunk names a compressor Tavrin does not know");
        }
        if (length > expected - written) return Fail(why, "a HAP frame's chunks hold more than its texture");
        if (compressors[i] == 0x0B) {
            if (!Unsnap(chunk, size, texture->blocks.data() + written, length, why)) return false;
        } else {
            std::memcpy(texture->blocks.data() + written, chunk, length);
        }
        written += length;
    }
    if (written != expected) return Fail(why, "a HAP frame's chunks do not cover its texture");
    return true;
}
}  // namespace

std::size_t HapTextureBytes(HapTextureKind kind, unsigned width, unsigned height) {
    // Partial blocks count whole: 6 x 5 pixels take 2 x 2 blocks, 32 bytes for Bc1 and 64 for Bc3.
    const std::size_t blocks = std::size_t((width + 3) / 4) * ((height + 3) / 4);
    return blocks * (kind == HapTextureKind::Bc1 || kind == HapTextureKind::Bc4 ? 8 : 16);
}

bool DecodeHapFrame(const std::uint8_t* frame, std::size_t size, unsigned width, unsigned height,
                    HapFrameTextures* out, std::string* why) {
    out->count = 0;
    // The cap bounds the allocation: 16384 x 16384 is 4096 x 4096 blocks, 256 MiB at 16 bytes
    // each.
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return Fail(why, "the movie's size is not from 1 x 1 to 16384 x 16384");
    Section top;
    std::size_t used = 0;
    if (!ReadSection(frame, size, &top, &used)) return Fail(why, "a HAP frame's header is cut off");
    if (top.type != 0x0D) {
        if (!DecodeTexture(top, width, height, &out->textures[0], why)) return false;
        out->count = 1;
        return true;
    }
    // Two images: scaled YCoCg colour and BC4 alpha, in either order.
    for (std::size_t at = 0; at < top.size;) {
        Section inner;
        std::size_t step = 0;
        if (!ReadSection(top.body + at, top.size - at, &inner, &step)) return Fail(why, "a HAP frame's images are cut off");
        // Checked before decoding, because `textures` has room for two.
        if (out->count == 2) return Fail(why, "a HAP frame holds more than two images");
        if (!DecodeTexture(inner, width, height, &out->textures[out->count], why)) return false;
        ++out->count;
        at += step;
    }
    if (out->count == 2) {
        // Callers get colour in textures[0] and alpha in textures[1], whichever came first; two
        // Bc4 images still fail the next test.
        if (out->textures[0].kind == HapTextureKind::Bc4) std::swap(out->textures[0], out->textures[1]);
        if (out->textures[0].kind != HapTextureKind::YCoCgBc3 || out->textures[1].kind != HapTextureKind::Bc4)
            return Fail(why, "a HAP frame's two images are not colour (Hap Q) and alpha");
    }
    if (out->count == 0) return Fail(why, "a HAP frame holds no image");
    return true;
}

bool IsHapCodec(const char* code) {
    // Compares exactly four bytes, so the code needs no terminator and case matters.
    for (const char* known : {"Hap1", "Hap5", "HapY", "HapM", "HapA"})
        if (std::memcmp(code, known, 4) == 0) return true;
    return false;
}
