/*
 * Decodes big-endian OSC bytes into an OscMessage whose pointers lead back into the packet, so a
 * message lasts only as long as those bytes. Walk tells a message from a bundle by the first byte
 * and calls itself for bundle elements, while ReadMessage fills one scratch message that is reused
 * throughout; a sink must copy what it keeps beyond Take. Delivery walks the packet twice, first
 * without a sink and then with one, so a fault near the end is found before anything is handed
 * out. The bytes must not change between the two walks.
 */
#include "osc/OscPacket.h"

#include <cstring>

namespace {
// Only the top byte needs the unsigned cast: a byte of 0x80 or more shifted by 24 would not fit a
// signed int, while the other shifts do.
std::uint32_t Be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint64_t Be64(const std::uint8_t* p) { return std::uint64_t(Be32(p)) << 32 | Be32(p + 4); }

const std::uint8_t kBundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};

// The value of a 4-byte (i f c r m) or 8-byte (h d t) argument as a number.
double NumberOf(char tag, const std::uint8_t* p) {
    switch (tag) {
        case 'f': {
            const std::uint32_t bits = Be32(p);
            float f;
            // Copying the bits reinterprets them as a float without breaking the aliasing rules a
            // pointer cast would.
            std::memcpy(&f, &bits, 4);
            return f;
        }
        case 'i': return static_cast<std::int32_t>(Be32(p));
        case 'd': {
            const std::uint64_t bits = Be64(p);
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        // A double holds integers exactly only up to 2^53, so larger 64-bit values are rounded.
        case 'h': return static_cast<double>(static_cast<std::int64_t>(Be64(p)));
        case 't': return static_cast<double>(Be64(p));
        // Unsigned, unlike 'i': the bytes FF FF FF FF give 4294967295 here and -1 there.
        default: return Be32(p);  // c r m
    }
}

// An OSC-string at `at`: its length, and the padded length it takes; false
// when no NUL ends it inside `size`, or its padding is not all NUL.
bool ReadString(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t* length, std::size_t* padded) {
    // Testing `at` first also keeps size - at from wrapping round.
    const void* nul = at < size ? std::memchr(data + at, 0, size - at) : nullptr;
    if (!nul) return false;
    *length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (data + at));
    *padded = (*length + 4) & ~std::size_t(3);
    // The padded length counts the NUL and rounds up to 4: a length of 3 takes 4 bytes, a length
    // of 4 takes 8.
    if (*padded > size - at) return false;
    for (std::size_t i = *length; i < *padded; ++i)
        if (data[at + i] != 0) return false;
    return true;
}

// One message, read whole into `out`; false with the reason.
bool ReadMessage(const std::uint8_t* data, std::size_t size, OscMessage* out, const char** reason) {
    std::size_t length = 0, padded = 0;
    if (!ReadString(data, size, 0, &length, &padded)) {
        *reason = "the address is not a string that ends inside the packet";
        return false;
    }
    out->address = reinterpret_cast<const char*>(data);
    out->addressLength = length;
    std::size_t at = padded;
    if (at >= size || data[at] != ',') {
        *reason = "the message has no type tag string";
        return false;
    }
    std::size_t tagLength = 0, tagPadded = 0;
    if (!ReadString(data, size, at, &tagLength, &tagPadded)) {
        *reason = "the type tag string does not end inside the packet";
        return false;
    }
    const char* tags = reinterpret_cast<const char*>(data + at + 1);
    // The comma was seen above, so tagLength is at least 1 and this cannot wrap; "," alone means
    // no arguments.
    const std::size_t tagCount = tagLength - 1;
    at += tagPadded;
    // This must come before the loop, which writes into the fixed argument array with no bound of
    // its own.
    if (tagCount > kMaxOscArguments) {
        *reason = "the message has more arguments than Tavrin takes (32)";
        return false;
    }
    out->count = 0;
    for (std::size_t i = 0; i < tagCount; ++i) {
        OscArgument& a = out->arguments[out->count++];
        // The slot may still hold an argument of an earlier message, and tags such as 'N' set
        // nothing but the tag.
        a = OscArgument();
        a.tag = tags[i];
        // `at` never passes size, since each step forward was first checked against the bytes
        // left, so this cannot wrap.
        const std::size_t left = size - at;
        switch (a.tag) {
        case 'i':
        case 'c':
        case 'r':
        case 'm':
        case 'f':
        case 'h':
        case 'd':
        case 't': {
            const std::size_t width = a.tag == 'h' || a.tag == 'd' || a.tag == 't' ? 8 : 4;
            if (left < width) {
                *reason = "an argument's bytes are missing";
                return false;
            }
            a.number = NumberOf(a.tag, data + at);
            at += width;
            break;
        }
        case 's':
        case 'S': {
            std::size_t n = 0, p = 0;
            if (!ReadString(data, size, at, &n, &p)) {
                *reason = "a string argument does not end inside the packet";
                return false;
            }
            a.text = reinterpret_cast<const char*>(data + at);
            a.length = n;
            at += p;
            break;
        }
        case 'b': {
            if (left < 4) {
                *reason = "a blob's size is missing";
                return false;
            }
            const std::uint32_t n = Be32(data + at);
            // Worked out in 64 bits so that rounding up cannot wrap. A blob of 5 bytes takes 4 + 8
            // = 12; in 32 bits a size of 0xFFFFFFFF would round to 0 and pass the test below.
            const std::uint64_t p = 4 + ((std::uint64_t(n) + 3) & ~std::uint64_t(3));
            if (n > 0x7FFFFFFF || p > left) {
                *reason = "a blob reaches past the packet";
                return false;
            }
            a.text = reinterpret_cast<const char*>(data + at + 4);
            a.length = n;
            at += static_cast<std::size_t>(p);
            break;
        }
        case 'T': a.number = 1.0; break;
        case 'F':
        case 'N':
        case 'I': break;
        default:
            *reason = "a type tag is not one OSC defines (or an array, which Tavrin does not take)";
            return false;
        }
    }
    // The tags decide how many bytes are read, so a longer packet than they account for shows up
    // here.
    if (at != size) {
        *reason = "bytes are left after the last argument";
        return false;
    }
    return true;
}

// Walks a packet: checking only (sink null), or delivering.
bool Walk(const std::uint8_t* data, std::size_t size, int depth, OscMessageSink* sink, OscMessage* scratch,
          const char** reason) {
    if (size == 0 || size % 4) {
        *reason = "the packet's size is not a positive multiple of 4";
        return false;
    }
    if (data[0] == '/') {
        if (!ReadMessage(data, size, scratch, reason)) return false;
        if (sink) sink->Take(*scratch);
        return true;
    }
    if (data[0] != '#') {
        *reason = "the packet is neither a message ('/') nor a bundle ('#bundle')";
        return false;
    }
    // 16 is the 8-byte header plus the 8-byte time tag, which is skipped unread.
    if (size < 16 || std::memcmp(data, kBundle, 8) != 0) {
        *reason = "the bundle's header is not '#bundle' and a time tag";
        return false;
    }
    // The outermost bundle has depth 0, so eight levels pass and a ninth is refused. A message
    // inside the eighth still passes, as messages return before this test.
    if (depth >= kMaxOscBundleDepth) {
        *reason = "bundles are nested deeper than Tavrin follows (8)";
        return false;
    }
    // A bundle of exactly 16 bytes has no elements: the loop does not run and the bundle is
    // accepted.
    for (std::size_t at = 16; at < size;) {
        if (size - at < 4) {
            *reason = "a bundle element's size is cut off";
            return false;
        }
        const std::uint32_t n = Be32(data + at);
        at += 4;
        // Comparing with the bytes left, rather than adding n to `at`, cannot overflow; a zero
        // size is refused here before the recursion.
        if (n == 0 || n % 4 || n > size - at) {
            *reason = "a bundle element's size is 0, not a multiple of 4, or past the bundle";
            return false;
        }
        if (!Walk(data + at, n, depth + 1, sink, scratch, reason)) return false;
        at += n;
    }
    return true;
}
}  // namespace

bool CheckOscPacket(const std::uint8_t* data, std::size_t size, const char** reason) {
    *reason = "";
    if (!data || size == 0) {
        *reason = "the packet is empty";
        return false;
    }
    OscMessage message;
    return Walk(data, size, 0, nullptr, &message, reason);
}

bool ReadOscPacket(const std::uint8_t* data, std::size_t size, OscMessageSink& sink, const char** reason) {
    if (!CheckOscPacket(data, size, reason)) return false;
    OscMessage message;
    // The result can be dropped: the same bytes have just passed the same walk.
    Walk(data, size, 0, &sink, &message, reason);
    return true;
}
