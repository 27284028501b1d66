// The Snappy decompressor on any bytes, and any bytes compressed and back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hap/Snappy.h"
#include "tests/fuzz/FuzzTouch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t declared = 0;
    std::string why;
    if (SnappyDeclaredLength(data, size, &declared) && declared <= (16u << 20)) {
        // Exactly the declared size: a write past it is AddressSanitizer's to see.
        std::vector<std::uint8_t> out(declared);
        std::size_t produced = 0;
        if (SnappyDecompress(data, size, out.data(), out.size(), &produced, &why)) {
            if (produced != declared) std::abort();
            TouchBytes(out.data(), produced);
        }
    }
    std::vector<std::uint8_t> packed(SnappyMaxCompressedLength(size));
    const std::size_t length = SnappyCompress(data, size, packed.data());
    if (length > packed.size()) std::abort();
    packed.resize(length);
    std::vector<std::uint8_t> back(size);
    std::size_t produced = 0;
    if (!SnappyDecompress(packed.data(), packed.size(), back.data(), back.size(), &produced, &why) ||
        produced != size || (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();  // a round trip gives back what went in
    return 0;
}
