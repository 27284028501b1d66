/*
 * Turns the bytes of a picture file into packed RGBA pixels, or into a reason in words.
 * DecodeImageFile goes through DecodeImageFileInto, which reads the file; DecodeImageBytes starts
 * from memory. Both ways lead to DecodeInto, which clears the image, hands OpenEXR to DecodeExr
 * and gives the rest to stb_image. The size a header claims is compared with the texture limit
 * before pixels are decoded. Float pictures pass through TakeFloats, which stores half floats or
 * clamped bytes. Success and failure are told apart by `problem` alone.
 */
#include "sources/ImageDecoding.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "platform/TextConversion.h"
#include "platform/Utf8Files.h"
#include "stb_image.h"
#include "tinyexr.h"

namespace {
// A picture file larger than this is not read at all.
constexpr std::uint64_t kMaxFileBytes = 512ull * 1024 * 1024;
// Nor is one whose pixels would take more than this.
constexpr std::uint64_t kMaxPixelBytes = 1024ull * 1024 * 1024;

DecodedImage Failed(const std::string& why) {
    DecodedImage image;
    image.problem = why;
    return image;
}

// The sides are long long because an OpenEXR data window can span more than an int holds.
DecodedImage TooLarge(long long width, long long height) {
    return Failed("the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels; Direct3D 11 takes at most " + std::to_string(kMaxTextureSide) + " on a side");
}

// The width and height a PNG's IHDR chunk claims: the signature, the
// chunk's length and name, then two big-endian numbers.
bool ClaimedPngSize(const std::string& bytes, int* width, int* height) {
    // The bytes 0, 0, 0, 13 are the chunk's length. The width follows at byte 16 and the height at
    // byte 20, so 24 bytes are enough.
    static const char kStart[16] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (bytes.size() < 24 || bytes.compare(0, 16, kStart, 16) != 0) return false;
    const auto number = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Without the cast to unsigned char, a byte of 0x80 or more would be sign-extended over
        // the bits already read. The bytes 00 00 07 80 give 0x780, which is 1920.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const std::uint32_t w = number(16), h = number(20);
    // A larger number would not fit the int it is handed back in.
    if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

std::uint8_t ClampedByte(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}
}  // namespace

// Works on the bits: the sign moves to bit 15, the exponent's bias changes from 127 to 15, and the
// mantissa shrinks from 23 bits to 10. For 1.0f the exponent is 127, so e is 15 and the result is
// 0x3C00.
std::uint16_t HalfFromFloat(float value) {
    std::uint32_t f;
    std::memcpy(&f, &value, 4);
    const std::uint32_t sign = (f >> 16) & 0x8000u;
    const std::uint32_t exponent = (f >> 23) & 0xFFu;
    std::uint32_t mantissa = f & 0x7FFFFFu;
    // Infinity keeps an empty mantissa. A NaN gets one bit set, or it would turn into infinity.
    if (exponent == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const int e = static_cast<int>(exponent) - 127 + 15;
    // Beyond the range of a half: infinity with the same sign.
    if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (e <= 0) {
        // Below 2^-25, which is less than half the smallest half float, so it rounds to zero and
        // keeps its sign.
        if (e < -10) return static_cast<std::uint16_t>(sign);
        // A subnormal half has no implied leading one, so that bit is written out before the
        // shift. For 2^-15, e is 0, the shift is 14 and the half is 0x200.
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        std::uint32_t half = mantissa >> shift;
        const std::uint32_t rest = mantissa & ((1u << shift) - 1);
        const std::uint32_t halfway = 1u << (shift - 1);
        // On an exact tie only an odd value is raised, which makes it even. A carry from 0x3FF
        // gives 0x400, the smallest normal half.
        if (rest > halfway || (rest == halfway && (half & 1))) ++half;
        return static_cast<std::uint16_t>(sign | half);
    }
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mantissa >> 13);
    const std::uint32_t rest = mantissa & 0x1FFFu;
    // 65520 lies halfway between 65504 (0x7BFF) and the next step. 0x7BFF is odd, so it is raised
    // to 0x7C00, which is infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half;  // may carry into the exponent: still right
    return static_cast<std::uint16_t>(sign | half);
}

namespace {
// RGBA floats into the image: half floats, or clamped bytes.
void TakeFloats(const float* floats, int width, int height, bool eightBit, DecodedImage* image) {
    // The cast comes first so that the product is taken in size_t and not in int.
    const std::size_t count = static_cast<std::size_t>(width) * height * 4;
    if (eightBit) {
        image->pixels.resize(count);
        for (std::size_t i = 0; i < count; ++i) image->pixels[i] = ClampedByte(floats[i]);
    } else {
        // Set only in this branch: the bytes branch relies on DecodeInto having set it to false
        // beforehand.
        image->halfFloat = true;
        image->pixels.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t h = HalfFromFloat(floats[i]);
            std::memcpy(&image->pixels[i * 2], &h, 2);
        }
    }
    image->width = width;
    image->height = height;
}

bool IsExr(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "\x76\x2f\x31\x01", 4) == 0; }

// OpenEXR through tinyexr: the header's data window is checked before a
// pixel is decoded.
void DecodeExr(const std::string& bytes, bool eightBit, DecodedImage* image) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXRVersion version;
    if (ParseEXRVersionFromMemory(&version, data, bytes.size()) != TINYEXR_SUCCESS) {
        image->problem = "a damaged OpenEXR file";
        return;
    }
    if (version.multipart || version.non_image) {
        image->problem = "a multi-part or deep OpenEXR file, which Tavrin does not read";
        return;
    }
    EXRHeader header;
    InitEXRHeader(&header);
    const char* error = nullptr;
    if (ParseEXRHeaderFromMemory(&header, &version, data, bytes.size(), &error) != TINYEXR_SUCCESS) {
        image->problem = std::string("a damaged OpenEXR file: ") + (error ? error : "its header cannot be read");
        // Freed only after its text has been copied into `problem`.
        FreeEXRErrorMessage(error);
        return;
    }
    // The window's edges are inclusive, hence the + 1: 0 to 1919 is 1920 wide. Widening before the
    // subtraction keeps extreme edges from overflowing an int.
    const long long width = static_cast<long long>(header.data_window.max_x) - header.data_window.min_x + 1;
    const long long height = static_cast<long long>(header.data_window.max_y) - header.data_window.min_y + 1;
    // Only the window was needed from this header; LoadEXRFromMemory starts again from the bytes.
    FreeEXRHeader(&header);
    if (width <= 0 || height <= 0) {
        image->problem = "the picture has no pixels";
        return;
    }
    if (width > kMaxTextureSide || height > kMaxTextureSide) {
        image->problem = TooLarge(width, height).problem;
        return;
    }
    float* rgba = nullptr;
    int w = 0, h = 0;
    // The size is tested again because TakeFloats goes by the w and h of this call, not by the
    // header read above.
    if (LoadEXRFromMemory(&rgba, &w, &h, data, bytes.size(), &error) != TINYEXR_SUCCESS || !rgba || w <= 0 || h <= 0 ||
        w > kMaxTextureSide || h > kMaxTextureSide) {
        image->problem = std::string("the picture could not be decoded: ") + (error ? error : "tinyexr refused it");
        FreeEXRErrorMessage(error);
        std::free(rgba);
        return;
    }
    TakeFloats(rgba, w, h, eightBit, image);
    std::free(rgba);
}

// Decodes into `image`, reusing its pixel buffer; a failure leaves the buffer
// empty (its room kept) and the reason in `problem`.
void DecodeInto(const std::string& bytes, bool eightBit, DecodedImage* image) {
    // The image may still hold an earlier picture, so each field is reset before anything can
    // fail. clear() keeps the vector's capacity for the next decode.
    image->width = image->height = 0;
    image->halfFloat = false;
    image->pixels.clear();
    image->problem.clear();
    const auto fail = [&](const DecodedImage& failed) { image->problem = failed.problem; };
    if (bytes.empty()) return fail(Failed("the file is empty"));
    // stb_image takes the length as an int, so this has to come before the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return fail(Failed("the file is too large"));
    if (IsExr(bytes)) return DecodeExr(bytes, eightBit, image);
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header first: its claimed size is checked before a pixel is decoded.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        // stb_image refuses a PNG header whose size would overflow what it
        // can hold without saying so: the size is read here to say it.
        if (ClaimedPngSize(bytes, &width, &height) && (width > kMaxTextureSide || height > kMaxTextureSide))
            return fail(TooLarge(width, height));
        return fail(Failed("not a picture Tavrin reads (PNG, JPEG, BMP, TGA, GIF, HDR, EXR), or a damaged one"));
    }
    if (width <= 0 || height <= 0) return fail(Failed("the picture has no pixels"));
    if (width > kMaxTextureSide || height > kMaxTextureSide) return fail(TooLarge(width, height));
    // HDR goes through the float loader even when bytes are wanted: stbi_load would apply its own
    // gamma conversion, while TakeFloats only clamps.
    const bool hdr = stbi_is_hdr_from_memory(data, length) != 0;
    // The size as stored in the image: 8 bytes a pixel for half floats, else 4. A picture of 16384
    // x 16384 at 4 bytes is exactly the limit and passes; at 8 bytes it is twice that and is
    // refused.
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width) * height * (hdr && !eightBit ? 8 : 4);
    if (pixelBytes > kMaxPixelBytes) return fail(Failed("the picture is too large to hold"));

    if (hdr) {
        float* floats = stbi_loadf_from_memory(data, length, &width, &height, &channels, 4);
        if (!floats) return fail(Failed(std::string("the picture could not be decoded: ") + stbi_failure_reason()));
        TakeFloats(floats, width, height, eightBit, image);
        stbi_image_free(floats);
        return;
    } else {
        // The last argument asks for four channels whatever the file holds, which the size of the
        // copy below depends on.
        stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
        if (!pixels) return fail(Failed(std::string("the picture could not be decoded: ") + stbi_failure_reason()));
        image->pixels.resize(static_cast<std::size_t>(width) * height * 4);
        std::memcpy(image->pixels.data(), pixels, image->pixels.size());
        stbi_image_free(pixels);
    }
    image->width = width;
    image->height = height;
}
}  // namespace

DecodedImage DecodeImageBytes(const std::string& bytes, bool eightBit) {
    DecodedImage image;
    DecodeInto(bytes, eightBit, &image);
    return image;
}

void DecodeImageFileInto(const std::string& path, bool eightBit, std::string* fileBuffer, DecodedImage* image) {
    const auto fail = [&](const std::string& why) {
        image->width = image->height = 0;
        image->pixels.clear();
        image->problem = why;
    };
    if (path.empty()) return fail("no file chosen");
    // Sorted out before the read, so that a missing file, a folder and a device each get words of
    // their own.
    switch (KindOfPath(path)) {
        case PathKind::Missing: return fail("the file " + path + " is not there");
        case PathKind::Folder: return fail(path + " is a folder, not a picture");
        case PathKind::NotAFile: return fail(path + " is no regular file (a device or a pipe), not a picture");
        default: break;
    }
    if (!ReadWholeFile(path, fileBuffer, kMaxFileBytes))
        return fail("the file " + path + " cannot be read, or is larger than 512 MB");
    DecodeInto(*fileBuffer, eightBit, image);
    // The reasons from DecodeInto do not name the file, so the path is put in front here.
    if (!image->ok()) image->problem = path + ": " + image->problem;
}

DecodedImage DecodeImageFile(const std::string& path, bool eightBit) {
    std::string buffer;
    DecodedImage image;
    DecodeImageFileInto(path, eightBit, &buffer, &image);
    return image;
}
