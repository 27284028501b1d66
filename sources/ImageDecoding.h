// Reading a picture file into pixels a texture can take. Files come from
// anywhere: every size is checked before use and every failure is a reason
// in words, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Direct3D 11's largest texture side.
constexpr int kMaxTextureSide = 16384;

struct DecodedImage {
    int width = 0;
    int height = 0;
    // RGBA16F (DXGI format 10) when set, else RGBA8 (format 28); rows packed.
    bool halfFloat = false;
    std::vector<std::uint8_t> pixels;
    std::string problem;  // empty when the picture was read
    bool ok() const { return problem.empty(); }
};

// PNG, JPEG, BMP, TGA, GIF (its first frame) and Radiance HDR. 8-bit files
// come as RGBA8, opaque where the file has no alpha; HDR comes as half
// floats, or clamped to 0..1 as RGBA8 with `eightBit`.
DecodedImage DecodeImageFile(const std::string& path, bool eightBit);
// The same into an image whose pixel buffer, and a file buffer, are reused:
// frame after frame of a sequence allocates nothing once they are large enough.
void DecodeImageFileInto(const std::string& path, bool eightBit, std::string* fileBuffer, DecodedImage* image);
DecodedImage DecodeImageBytes(const std::string& bytes, bool eightBit);

// IEEE half from float, rounded to nearest even; what RGBA16F holds.
std::uint16_t HalfFromFloat(float value);
