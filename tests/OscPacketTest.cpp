// OSC packets, built byte by byte: what reaches the sink from each type and
// from bundles (nested, empty), and the malformed packets that must deliver
// nothing and say why. The datagrams liblo's oscsend sent on this machine
// are among them, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "osc/OscPacket.h"
#include "tests/support/OscTestPackets.h"
#include "tests/support/GuardedBytes.h"

namespace {
using Bytes = OscBytes;
using Packet = OscTestPacket;

Packet Bundle() { return OscBundle(); }

// Turns hex text into bytes two digits at a time. Spaces may separate groups for reading, but each
// group needs an even number of digits, since a pair is always taken from adjacent characters. A
// single digit left at the end is dropped by the loop's bound.
Bytes Hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        if (text[i] == ' ') {
            // Stepping back one before the loop adds two moves on by exactly one character: in "00
            // 2c" the space at index 2 leads to index 3, where the next pair starts.
            --i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// What a sink saw, one line a message: "address tag:value tag:value".
struct Lines : OscMessageSink {
    std::vector<std::string> seen;
    // Copies text by its stated length, so a line depends neither on a NUL nor on the message
    // staying alive after this call.
    void Take(const OscMessage& m) override {
        std::string line(m.address, m.addressLength);
        for (std::size_t i = 0; i < m.count; ++i) {
            const OscArgument& a = m.arguments[i];
            // Starting from a std::string makes the tag append as a character; adding a char to
            // the bare literal would move a pointer instead.
            line += std::string(" ") + a.tag + ":";
            if (a.tag == 's' || a.tag == 'S') line += std::string(a.text, a.length);
            else if (a.tag == 'b') line += std::to_string(a.length) + "B";
            else {
                char n[32];
                // %g keeps six significant digits, which is why the expected lines hold rounded
                // values: the int64 1234567890123 reads as 1.23457e+12. Such text always fits the
                // 32 characters.
                std::snprintf(n, sizeof n, "%g", a.number);
                line += n;
            }
        }
        seen.push_back(line);
    }
};

// Read from bytes that end where readable memory ends: a read past the packet faults.
std::vector<std::string> Read(const Bytes& b, bool* ok, const char** reason) {
    const GuardedBytes packet(b);
    Lines lines;
    *ok = ReadOscPacket(packet.data(), packet.size(), lines, reason);
    // Returned whether or not the read succeeded, so a test can check that a refused packet
    // delivered nothing.
    return lines.seen;
}
}  // namespace

TEST(OscPackets, EveryArgumentTypeAndBundleIsRead) {
    const Packet speed = Packet().Str("/tavrin/1/speed").Str(",f").F32(0.5f);
    const Packet enable = Packet().Str("/tavrin/1/enable").Str(",F");
    const struct {
        const char* what;
        Bytes packet;
        // One line for each message, in order of delivery. An empty list still has to come with
        // success, as for the empty bundle.
        std::vector<std::string> want;
    } cases[] = {
        {"oscsend /tavrin/1/speed f 0.5", Hex("2f74617672696e2f312f737065656400 2c660000 3f000000"), {"/tavrin/1/speed f:0.5"}},
        {"oscsend /tavrin/1/name s hello", Hex("2f74617672696e2f312f6e616d650000 2c730000 68656c6c6f000000"),
         {"/tavrin/1/name s:hello"}},
        {"oscsend /tavrin/1/mode i 3", Hex("2f74617672696e2f312f6d6f64650000 2c690000 00000003"), {"/tavrin/1/mode i:3"}},
        {"oscsend /tavrin/1/enable T", Hex("2f74617672696e2f312f656e61626c6500000000 2c540000"), {"/tavrin/1/enable T:1"}},
        {"oscsend /a hdcmNF", Hex("2f610000 2c6864636d4e4600 0000011f71fb04cb 4004000000000000 00000078 00904060"),
         {"/a h:1.23457e+12 d:2.5 c:120 m:9.45366e+06 N:0 F:0"}},
        {"four floats", Packet().Str("/tavrin/0/tint").Str(",ffff").F32(1).F32(0.5f).F32(0.25f).F32(1).b,
         {"/tavrin/0/tint f:1 f:0.5 f:0.25 f:1"}},
        {"a negative int", Packet().Str("/x").Str(",i").I32(0xFFFFFFFE).b, {"/x i:-2"}},
        {"a blob", Hex("2f626c6f62000000 2c620000 00000003 01020300"), {"/blob b:3B"}},
        {"no arguments", Packet().Str("/tavrin/transport/play").Str(",").b, {"/tavrin/transport/play"}},
        {"a bundle, in order", Bundle().Element(speed).Element(enable).b, {"/tavrin/1/speed f:0.5", "/tavrin/1/enable F:0"}},
        {"a nested bundle", Bundle().Element(Bundle().Element(speed)).Element(enable).b,
         {"/tavrin/1/speed f:0.5", "/tavrin/1/enable F:0"}},
        {"an empty bundle", Bundle().b, {}},
    };
    for (const auto& c : cases) {
        bool ok = false;
        const char* reason = "";
        EXPECT_EQ(Read(c.packet, &ok, &reason), c.want) << c.what;
        EXPECT_TRUE(ok) << c.what << ": " << reason;
    }
}

TEST(OscPackets, MalformedPacketsDeliverNothingAndSayWhy) {
    const Packet speed = Packet().Str("/tavrin/1/speed").Str(",f").F32(0.5f);
    Packet deep = Packet().Raw(speed.b);
    // Every layer is a well-formed bundle around a good message, so only the depth can be refused.
    // Two levels are accepted in the test above.
    for (int i = 0; i < 9; ++i) deep = Bundle().Element(deep);
    Bytes truncated = speed.b;
    // Removes the float and leaves 20 of 24 bytes, still a multiple of four, so the length alone
    // does not give the packet away.
    truncated.resize(truncated.size() - 4);
    Bytes nonzeroPad = Packet().Str("/x").Str(",i").I32(1).b;
    // "/x" fills bytes 0 to 3 and ",i" starts at 4, so its NUL is byte 6 and stays intact; only
    // the padding after it is wrong.
    nonzeroPad[7] = 'z';  // the tag string's padding
    const struct {
        const char* what;
        Bytes packet;
    } cases[] = {
        {"empty", {}},
        {"13 bytes", Bytes(speed.b.begin(), speed.b.begin() + 13)},
        {"an address without its NUL", Hex("2f616263")},
        {"no type tags", Hex("2f780000")},
        {"an int tag without data", truncated},
        {"trailing bytes after the arguments", Packet().Raw(speed.b).I32(0).b},
        {"tags that say more than there is", Packet().Str("/x").Str(",ff").F32(1).b},
        {"a string without its NUL", Packet().Str("/x").Str(",s").Raw({'a', 'b', 'c', 'd'}).b},
        {"a blob larger than the packet", Hex("2f626c6f62000000 2c620000 00000064 01020300")},
        {"a negative blob size", Hex("2f626c6f62000000 2c620000 fffffffc 01020300")},
        {"an unknown tag", Packet().Str("/x").Str(",q").I32(1).b},
        {"an array", Packet().Str("/x").Str(",[ii]").I32(1).I32(2).b},
        {"non-zero padding", nonzeroPad},
        {"no leading slash", Packet().Str("x").Str(",i").I32(1).b},
        {"a bundle header cut short", Packet().Str("#bundle").I32(0).b},
        {"a bundle element past the end", Bundle().I32(64).Raw(speed.b).b},
        {"a bundle element of 6 bytes", Bundle().I32(6).Raw(speed.b).b},
        {"a bundle element of 0 bytes", Bundle().I32(0).Raw(speed.b).b},
        {"a bad message after a good one", Bundle().Element(speed).Element(Packet().Str("/x").Str(",q")).b},
        {"bundles nested nine deep", deep.b},
        {"33 arguments", [] {
             // T carries no data bytes, so nothing is missing from this packet and the number of
             // arguments is the only ground for refusing it.
             Packet p = Packet().Str("/x").Str("," + std::string(33, 'T'));
             return p.b;
         }()},
    };
    for (const auto& c : cases) {
        bool ok = true;
        const char* reason = "";
        // This also covers a bundle whose first message is good: the sink may see nothing of it
        // when a later element is bad.
        EXPECT_TRUE(Read(c.packet, &ok, &reason).empty()) << c.what << ": delivered something";
        EXPECT_FALSE(ok) << c.what;
        EXPECT_STRNE(reason, "") << c.what;
    }
}

TEST(OscPackets, RandomDamageNeverReadsOutside) {
    const Packet speed = Packet().Str("/tavrin/1/speed").Str(",fsb").F32(0.5f).Str("name").I32(5).Raw({1, 2, 3, 4, 5, 0, 0, 0});
    const Bytes good = Bundle().Element(speed).Element(Bundle().Element(speed)).b;
    // A fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::uint32_t seed = 27;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 5000; ++round) {
        // Read from memory that ends with the packet (see Read): a read past it faults.
        Bytes bad = good;
        // Flips one to four single bits. Hitting the same bit twice restores it, so a round may
        // leave the packet as it was.
        for (int flips = 1 + next() % 4; flips > 0; --flips) bad[next() % bad.size()] ^= static_cast<std::uint8_t>(1u << (next() % 8));
        // Every seventh round also cuts the packet to a multiple of four bytes, anywhere from
        // empty to one word short of full.
        if (round % 7 == 0) bad.resize((next() % (bad.size() / 4)) * 4);
        bool ok = false;
        const char* reason = "";
        const std::vector<std::string> seen = Read(bad, &ok, &reason);
        // Success is not judged, because a flipped bit in a value can leave a valid packet. What
        // must hold is that a refused one delivered nothing.
        if (!ok) {
            EXPECT_TRUE(seen.empty());
        }
    }
}
