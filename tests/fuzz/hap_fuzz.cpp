// HAP frames of any size a movie's sample description may claim.
#include <cstdlib>
#include <string>

#include "hap/HapDecoder.h"
#include "tests/fuzz/FuzzTouch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the frame's size (4 to 1024 by 4), the rest is the frame.
    const unsigned width = 4u * (1u + data[0] % 256u), height = 4u * (1u + data[1] % 256u);
    HapFrameTextures textures;
    std::string why;
    if (DecodeHapFrame(data + 2, size - 2, width, height, &textures, &why)) {
        if (textures.count < 1 || textures.count > 2) std::abort();
        for (int i = 0; i < textures.count; ++i) {
            const HapTexture& t = textures.textures[i];
            if (t.blocks.size() != HapTextureBytes(t.kind, width, height)) std::abort();
            TouchBytes(t.blocks.data(), t.blocks.size());
        }
    }
    return 0;
}
