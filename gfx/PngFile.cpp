/*
 * Encodes and decodes PNG images with stb, which works only on memory here, while the project's
 * own helpers do the file access. WritePng checks its input, has EncodePng fill a buffer and
 * writes that buffer in one go. ReadPng loads the whole file, checks the size in its header and
 * only then decodes.
 */
#include "gfx/PngFile.h"

#include <cstdio>
#include <cstring>

#include "stb_image.h"
#include "stb_image_write.h"

#include "platform/Utf8Files.h"

namespace {
// Besides bounding memory, this keeps the int arguments to stb in range: the widest row is 16384 *
// 4 = 65,536 bytes.
constexpr unsigned kLargestSide = 16384;

// stb's deflate at its default level 8 was a third slower on rendered frames
// and made files no smaller; an offline render writes a PNG for every frame.
const bool kQuickerDeflate = (stbi_write_png_compression_level = 2, true);

// stb's write callback; `context` is the vector EncodePng passed. Appending gives the right bytes
// whether the data comes in one piece or several.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool WritePng(const std::string& path, const std::vector<std::uint32_t>& rgba, unsigned width, unsigned height) {
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
        rgba.size() < std::size_t(width) * height)
        return false;
    // Encoded in memory and written through the UTF-8 file opener, so any path works.
    std::vector<unsigned char> encoded;
    if (!EncodePng(rgba.data(), width, height, &encoded)) return false;
    std::FILE* f = OpenUtf8File(path, "wb");
    if (!f) return false;
    const bool written = std::fwrite(encoded.data(), 1, encoded.size(), f) == encoded.size();
    // Closing flushes buffered bytes, so a failed close is a failed write. fclose stands first so
    // that the file is closed even after a short write.
    return std::fclose(f) == 0 && written;
}

bool EncodePng(const std::uint32_t* rgba, unsigned width, unsigned height, std::vector<unsigned char>* out) {
    out->clear();
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return false;
    return stbi_write_png_to_func(&AppendBytes, out, static_cast<int>(width), static_cast<int>(height), 4, rgba,
                                  static_cast<int>(width * 4)) != 0;
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>* rgba, unsigned* width, unsigned* height) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes, 1ull << 30)) return false;
    int w = 0, h = 0, channels = 0;
    // Reads the dimensions without decoding, so an oversized image is refused before memory is
    // taken for its pixels.
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                               &channels) ||
        w <= 0 || h <= 0 || unsigned(w) > kLargestSide || unsigned(h) > kLargestSide)
        return false;
    // The final 4 asks for four channels whatever the file holds, which matches one 32-bit word
    // per pixel.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) return false;
    // The caller's outputs are first touched here, after the last check that can return false.
    rgba->resize(std::size_t(w) * h);
    std::memcpy(rgba->data(), pixels, rgba->size() * 4);
    stbi_image_free(pixels);
    *width = static_cast<unsigned>(w);
    *height = static_cast<unsigned>(h);
    return true;
}
