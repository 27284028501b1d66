/*
 * Compresses bytes into one raw Snappy stream and expands such a stream again. SnappyCompress
 * writes the length as a varint, then passes the input block by block to CompressBlock, which
 * emits literals and back-references; every emitter takes the output pointer and returns it
 * advanced. None of them checks for room, so the caller's buffer must have the size
 * SnappyMaxCompressedLength gives. SnappyDecompress reads the varint through SnappyDeclaredLength,
 * then follows the tags, testing each length and offset before it copies.
 */
#include "hap/Snappy.h"

#include <cstring>

namespace {
constexpr std::size_t kBlockSize = 1u << 16;
// Load32 reads four bytes at ip, so stopping short of the end also keeps that load inside the
// block.
constexpr std::size_t kInputMargin = 15;  // no match starts in a block's last bytes
constexpr int kMaxHashBits = 14;

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // only compared for equality and hashed: byte order does not matter
}

// Needs a length of at least 1, since length - 1 would wrap at 0. Up to 60 bytes the tag holds the
// length itself; beyond that it says how many length bytes follow. For 300 bytes n is 299, so the
// tag is 61 << 2 = 244, followed by 0x2B and 0x01.
std::uint8_t* EmitLiteral(std::uint8_t* op, const std::uint8_t* literal, std::size_t length) {
    const std::size_t n = length - 1;
    if (n < 60) {
        *op++ = static_cast<std::uint8_t>(n << 2);
    } else {
        const int count = n < (1u << 8) ? 1 : n < (1u << 16) ? 2 : n < (1u << 24) ? 3 : 4;
        *op++ = static_cast<std::uint8_t>((59 + count) << 2);
        for (int i = 0; i < count; ++i) *op++ = static_cast<std::uint8_t>(n >> (8 * i));
    }
    std::memcpy(op, literal, length);
    return op + length;
}

// One copy element of 1 to 64 bytes; offset below 65536.
std::uint8_t* EmitShortCopy(std::uint8_t* op, std::size_t offset, std::size_t length) {
    // The two-byte form has three bits for the length and eleven for the offset. Length 5 at
    // offset 1000 gives the tag 1 + 4 + 96 = 101 and then the byte 232. Other copies take three
    // bytes.
    if (length >= 4 && length <= 11 && offset < 2048) {
        *op++ = static_cast<std::uint8_t>(1 | ((length - 4) << 2) | ((offset >> 8) << 5));
        *op++ = static_cast<std::uint8_t>(offset);
    } else {
        *op++ = static_cast<std::uint8_t>(2 | ((length - 1) << 2));
        *op++ = static_cast<std::uint8_t>(offset);
        *op++ = static_cast<std::uint8_t>(offset >> 8);
    }
    return op;
}

// Long copies are cut so that no piece is shorter than 4 bytes.
std::uint8_t* EmitCopy(std::uint8_t* op, std::size_t offset, std::size_t length) {
    // Stopping at 68 leaves at least 4 bytes after a piece of 64. Lengths 65 to 67 are cut at 60
    // instead: 67 becomes 60 + 7, not 64 + 3.
    while (length >= 68) {
        op = EmitShortCopy(op, offset, 64);
        length -= 64;
    }
    if (length > 64) {
        op = EmitShortCopy(op, offset, 60);
        length -= 60;
    }
    return EmitShortCopy(op, offset, length);
}

std::uint8_t* CompressBlock(const std::uint8_t* in, std::size_t length, std::uint8_t* op, std::uint16_t* table) {
    if (length < kInputMargin) return EmitLiteral(op, in, length);
    // The table gets the first power of two that reaches the block's length, from 256 to 16384
    // entries, so a short block clears only what it uses. A block of 1000 bytes takes 1024.
    int bits = 8;
    while (bits < kMaxHashBits && (std::size_t(1) << bits) < length) ++bits;
    std::memset(table, 0, sizeof(std::uint16_t) << bits);
    const std::uint8_t* const end = in + length;
    const std::uint8_t* const limit = end - kInputMargin;
    const std::uint8_t* ip = in;
    const std::uint8_t* pending = in;  // the first byte not yet emitted
    std::uint32_t misses = 32;         // the probe step grows while nothing matches
    while (ip < limit) {
        const std::uint32_t bytes = Load32(ip);
        const std::uint32_t hash = (bytes * 0x1E35A7BDu) >> (32 - bits);
        const std::uint8_t* candidate = in + table[hash];
        table[hash] = static_cast<std::uint16_t>(ip - in);
        // A cleared entry points at the block's start, so a candidate counts only if it lies
        // before ip and its four bytes really match. The step is misses / 32: 1 for the first 32
        // misses, 2 for the next 32, and so on, which hurries through data that does not compress.
        if (candidate >= ip || Load32(candidate) != bytes) {
            ip += misses++ >> 5;
            continue;
        }
        if (ip > pending) op = EmitLiteral(op, pending, static_cast<std::size_t>(ip - pending));
        std::size_t matched = 4;
        while (ip + matched < end && candidate[matched] == ip[matched]) ++matched;
        // Both pointers lie in one block of at most 65536 bytes, so the offset fits the 16 bits
        // EmitShortCopy can write. The match may overlap its own source.
        op = EmitCopy(op, static_cast<std::size_t>(ip - candidate), matched);
        ip += matched;
        pending = ip;
        misses = 32;
    }
    if (pending < end) op = EmitLiteral(op, pending, static_cast<std::size_t>(end - pending));
    return op;
}
}  // namespace

std::size_t SnappyMaxCompressedLength(std::size_t length) { return 32 + length + length / 6; }

std::size_t SnappyCompress(const std::uint8_t* in, std::size_t length, std::uint8_t* out) {
    std::uint8_t* op = out;
    std::uint64_t n = length;
    // The loop runs at least once, so an empty input still gets its one length byte. A length of
    // 300 is written as 0xAC 0x02.
    do {
        std::uint8_t byte = static_cast<std::uint8_t>(n & 0x7F);
        n >>= 7;
        if (n) byte |= 0x80;
        *op++ = byte;
    } while (n);
    // This takes 32 KiB of stack. The blocks share it, and CompressBlock clears the part it uses,
    // so no position carries over from the block before.
    std::uint16_t table[1 << kMaxHashBits];
    for (std::size_t at = 0; at < length; at += kBlockSize) {
        const std::size_t block = length - at < kBlockSize ? length - at : kBlockSize;
        op = CompressBlock(in + at, block, op, table);
    }
    return static_cast<std::size_t>(op - out);
}

bool SnappyDeclaredLength(const std::uint8_t* in, std::size_t size, std::uint32_t* length, std::size_t* preambleBytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        if (i >= size) return false;
        const std::uint8_t byte = in[i];
        if (i == 4 && byte > 0x0F) return false;  // more than 32 bits, or a sixth byte
        value |= std::uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80)) {
            *length = static_cast<std::uint32_t>(value);
            if (preambleBytes) *preambleBytes = i + 1;
            return true;
        }
    }
    return false;
}

bool SnappyDecompress(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity,
                      std::size_t* produced, std::string* why) {
    std::uint32_t declared = 0;
    std::size_t at = 0;
    *produced = 0;
    // Failures inside the loop leave *produced at 0 even though part of `out` may already be
    // written.
    auto fail = [&](const char* reason) {
        *why = reason;
        return false;
    };
    if (!SnappyDeclaredLength(in, size, &declared, &at)) return fail("the Snappy length preamble is missing or too long");
    if (declared > capacity) return fail("the Snappy stream declares more bytes than its buffer holds");
    // done never exceeds declared, nor declared the capacity, so the subtractions declared - done
    // below cannot wrap.
    std::size_t done = 0;
    while (at < size) {
        const std::uint8_t tag = in[at++];
        const std::size_t left = size - at;
        if ((tag & 3) == 0) {
            std::uint64_t length = (tag >> 2) + 1u;
            // Values 61 to 64 mean that 1 to 4 length bytes follow. The sum is 64 bits wide, so
            // adding 1 to 0xFFFFFFFF does not wrap.
            if (length > 60) {
                const std::size_t count = length - 60;
                if (left < count) return fail("a Snappy literal's length bytes are cut off");
                length = 0;
                for (std::size_t i = 0; i < count; ++i) length |= std::uint64_t(in[at + i]) << (8 * i);
                length += 1;
                at += count;
            }
            if (length > size - at) return fail("a Snappy literal runs past the end of the stream");
            if (length > declared - done) return fail("a Snappy literal runs past the declared length");
            std::memcpy(out + done, in + at, static_cast<std::size_t>(length));
            at += static_cast<std::size_t>(length);
            done += static_cast<std::size_t>(length);
            continue;
        }
        std::size_t length, offset;
        if ((tag & 3) == 1) {
            if (left < 1) return fail("a Snappy copy is cut off");
            length = 4 + ((tag >> 2) & 7);
            offset = (std::size_t(tag >> 5) << 8) | in[at];
            at += 1;
        } else if ((tag & 3) == 2) {
            if (left < 2) return fail("a Snappy copy is cut off");
            length = (tag >> 2) + 1u;
            offset = in[at] | (std::size_t(in[at + 1]) << 8);
            at += 2;
        } else {
            if (left < 4) return fail("a Snappy copy is cut off");
            length = (tag >> 2) + 1u;
            offset = in[at] | (std::size_t(in[at + 1]) << 8) | (std::size_t(in[at + 2]) << 16) |
                     (std::size_t(in[at + 3]) << 24);
            at += 4;
        }
        // Offset 0 would read bytes not yet written, and an offset above done would point before
        // `out`.
        if (offset == 0) return fail("a Snappy copy has offset 0");
        if (offset > done) return fail("a Snappy copy reaches before the start of the output");
        if (length > declared - done) return fail("a Snappy copy runs past the declared length");
        // Front to back, byte by byte: an overlapping copy repeats what it just wrote.
        std::uint8_t* to = out + done;
        const std::uint8_t* from = to - offset;
        for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
        done += length;
    }
    *produced = done;
    if (done != declared) return fail("the Snappy stream produces fewer bytes than it declares");
    return true;
}
