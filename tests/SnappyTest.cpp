// Snappy's raw format: Tavrin's compressor and decompressor against the
// reference library's streams (made by make_snappy_fixtures.sh; the same
// script then has the reference decompress Tavrin's), and the malformed
// streams the decoder must refuse without writing past its buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hap/Snappy.h"
#include "platform/Utf8Files.h"
#include "tests/support/GuardedBytes.h"
#include "tests/support/TestSupport.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

std::string FixtureFolder() {
    const std::string block = TestBlockPath("x");
    // Only the folder part of the path is used, so no block called x has to exist. The + 1 keeps
    // the backslash for the name that follows.
    return block.substr(0, block.find_last_of('\\') + 1) + "snappy-fixtures\\";
}

Bytes ReadBytes(const std::string& path) {
    std::string bytes;
    // EXPECT and not ASSERT, since gtest's fatal checks return without a value and cannot stand in
    // a function that returns one. After a failed read the caller goes on with whatever was read.
    EXPECT_TRUE(ReadWholeFile(path, &bytes, 64ull << 20)) << path;
    return Bytes(bytes.begin(), bytes.end());
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* file = OpenUtf8File(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so the file is closed even after a short write. Its
    // result counts too, because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

Bytes Compress(const Bytes& in) {
    // The compressor is told no capacity, so the buffer must have the worst-case size before the
    // call. It is cut to the returned length afterwards.
    Bytes out(SnappyMaxCompressedLength(in.size()));
    out.resize(SnappyCompress(in.data(), in.size(), out.data()));
    return out;
}

// Decompressed from a stream and into a buffer of `capacity` bytes that each
// end where memory stops being readable and writable: a read past the stream
// or a write past the buffer faults in the test.
bool Decompress(const Bytes& in, std::size_t capacity, Bytes* out, std::string* why) {
    const GuardedBytes stream(in);
    GuardedBytes buffer(capacity, 0xEE);
    std::size_t produced = 0;
    const bool ok = SnappyDecompress(stream.data(), stream.size(), buffer.data(), capacity, &produced, why);
    *out = buffer.Copy();
    out->resize(produced < capacity ? produced : capacity);
    return ok;
}
}  // namespace

TEST(Snappy, RoundTripsAndReadsTheReferenceLibrarysStreams) {
    const std::string folder = FixtureFolder();
    std::string names;
    ASSERT_TRUE(ReadWholeFile(folder + "names.txt", &names, 1 << 16)) << "make_snappy_fixtures.sh has not run";
    int count = 0;
    // Takes one name per line. A last name without a newline after it is not tested.
    for (std::size_t at = 0, end; (end = names.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string name = names.substr(at, end - at);
        SCOPED_TRACE(name);
        const Bytes input = ReadBytes(folder + name + ".bin");
        const Bytes reference = ReadBytes(folder + name + ".ref.snappy");
        Bytes out;
        std::string why;
        ASSERT_TRUE(Decompress(reference, input.size(), &out, &why)) << why;
        EXPECT_EQ(out, input) << "the reference's stream decoded by ours";

        const Bytes ours = Compress(input);
        // Two limits apply: the promised worst case, and then a margin over the reference of an
        // eighth plus 16 bytes. For a reference stream of 800 bytes, ours may have up to 916.
        EXPECT_LE(ours.size(), SnappyMaxCompressedLength(input.size()));
        // As good as the reference give or take a little: it really compresses.
        EXPECT_LE(ours.size(), reference.size() + reference.size() / 8 + 16);
        ASSERT_TRUE(Decompress(ours, input.size(), &out, &why)) << why;
        EXPECT_EQ(out, input) << "our stream decoded by ours";
        // The reference library reads these files later. The ours folder must exist by then, since
        // opening a file for writing does not create folders.
        ASSERT_TRUE(WriteBytes(folder + "ours\\" + name + ".snappy", ours));
        ++count;
    }
    // Without this, an empty list of names would let the test pass with nothing checked.
    EXPECT_GE(count, 9);
}

TEST(Snappy, RefusesMalformedStreamsWithAReason) {
    // Each case brings its own capacity, because some streams are wrong in themselves and one only
    // for the buffer it is given.
    struct Case {
        const char* what;
        Bytes stream;
        std::size_t capacity;
    } cases[] = {
        {"copy offset 0", {0x0a, 0x00, 0x61, 0x22, 0x00, 0x00}, 10},
        {"offset past the output", {0x0a, 0x00, 0x61, 0x22, 0x02, 0x00}, 10},
        {"starts with a copy", {0x04, 0x01, 0x04}, 4},
        {"copy past the declared length", {0x0a, 0x00, 0x61, 0x26, 0x01, 0x00}, 10},
        {"fewer bytes than declared", {0x0b, 0x00, 0x61, 0x22, 0x01, 0x00}, 11},
        {"literal past the input", {0x05, 0x10, 0x48, 0x65, 0x65}, 5},
        {"literal length byte missing", {0x46, 0xf0}, 70},
        {"trailing element", {0x05, 0x10, 0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x00}, 5},
        {"varint over 5 bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 16},
        {"varint over 32 bits", {0xff, 0xff, 0xff, 0xff, 0x1f}, 16},
        {"empty", {}, 16},
        {"declared more than the buffer", {0x0a, 0x00, 0x61, 0x22, 0x01, 0x00}, 9},
        {"4-byte literal length overflows", {0x05, 0xfc, 0xff, 0xff, 0xff, 0xff, 0x41}, 5},
        {"copy-4 cut off", {0x0a, 0x00, 0x61, 0x23, 0x01, 0x00}, 10},
    };
    for (const Case& c : cases) {
        Bytes out;
        std::string why;
        EXPECT_FALSE(Decompress(c.stream, c.capacity, &out, &why)) << c.what;
        // A refusal has to say why, so a bare false is not enough.
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // And the valid ones beside them: an empty output, copy-4, an overlapping copy-1.
    const struct {
        Bytes stream;
        std::string text;
    } valid[] = {{{0x00}, ""},
                 {{0x0a, 0x00, 0x61, 0x23, 0x01, 0x00, 0x00, 0x00}, "aaaaaaaaaa"},
                 {{0x07, 0x08, 0x78, 0x61, 0x62, 0x01, 0x02}, "xababab"}};
    // An overlapping copy repeats bytes it has only just written, as when ab grows into ababab, so
    // a decoder cannot do it with a single memcpy.
    for (const auto& v : valid) {
        Bytes out;
        std::string why;
        EXPECT_TRUE(Decompress(v.stream, 16, &out, &why)) << why;
        EXPECT_EQ(std::string(out.begin(), out.end()), v.text);
    }
}

TEST(Snappy, RandomDamageNeverReadsOrWritesOutOfBounds) {
    // Every kind of byte in every place: a decoder that trusts any length shows here.
    Bytes input;
    // Mixes stretches of one letter with a pattern that repeats every 13 bytes: i = 5 gives 35 and
    // so an a, i = 6 gives 42 and so the byte 6.
    for (int i = 0; i < 20000; ++i) input.push_back(static_cast<std::uint8_t>((i * 7) % 251 < 40 ? 'a' : i % 13));
    const Bytes good = Compress(input);
    // A fixed seed makes each run damage the same places, so a failure can be repeated. The
    // unsigned product wraps, which the generator relies on.
    std::uint32_t seed = 20261217;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = good;
        // Flips one to four single bits. Two flips can hit the same bit and cancel out, leaving
        // the stream as it was.
        for (int flips = 1 + next() % 4; flips > 0; --flips) damaged[next() % damaged.size()] ^= 1u << (next() % 8);
        // Every fifth round also cuts the stream short. The remainder is always less than the
        // size, so at least one byte goes, and possibly all of them.
        if (round % 5 == 0) damaged.resize(next() % damaged.size());
        Bytes out;
        std::string why;
        // Either answer is accepted, since damage may change only literal bytes and leave a valid
        // stream. Stray writes are caught by the guard bytes inside Decompress, whatever it
        // returns.
        if (Decompress(damaged, input.size(), &out, &why)) {
            EXPECT_LE(out.size(), input.size());
        }
    }
}
