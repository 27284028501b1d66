/*
 * Walks the chunks of an in-memory RIFF WAVE file in order until it reaches the sound, then fills
 * a view pointing into the caller's bytes, which must outlive it. The format chunk has to come
 * before the sound, whose frame count is worked out from it. On failure a fixed text is returned
 * and the view is left as it was.
 */
#include "audio/WavFile.h"

#include <cstring>

namespace {
std::uint16_t Little16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Little32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before its shift: a top byte of 0x80 or more shifted by 24
    // would overflow an int. Bytes 44 AC 00 00 give 0xAC44, or 44100.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
constexpr int kMostChannels = 32;
constexpr std::uint32_t kMostRate = 768000;
}  // namespace

const char* ReadWav(const std::uint8_t* bytes, std::size_t size, WavView* view) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return "not a RIFF WAVE file";
    bool haveFormat = false;
    AudioFormat format;
    std::size_t at = 12;
    // `at` starts at 12, within the size checked above, and moves only by steps that fit, so this
    // subtraction cannot wrap.
    while (size - at >= 8) {
        const std::uint8_t* chunk = bytes + at;
        const std::uint32_t declared = Little32(chunk + 4);
        const std::size_t left = size - at - 8;
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return "the sound comes before its format";
            // A writer that streamed may leave the size unset: the rest of the file is the sound then.
            const std::size_t length = declared <= left ? declared : left;
            view->format = format;
            view->data = chunk + 8;
            // The division drops a trailing partial frame: 10 bytes at 4 per frame give 2.
            view->frames = length / static_cast<std::size_t>(format.BytesPerFrame());
            return nullptr;
        }
        // Tested after the data case, so only the sound may declare more than the file holds.
        if (declared > left) return "a chunk runs past the end of the file";
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (declared < 16) return "the format chunk is too short";
            const std::uint8_t* f = chunk + 8;
            std::uint16_t tag = Little16(f);
            const int channels = Little16(f + 2);
            const std::uint32_t rate = Little32(f + 4);
            const int blockAlign = Little16(f + 12);
            const int bits = Little16(f + 14);
            if (tag == kExtensible) {
                // 40 bytes take in the whole sub-format GUID, 16 bytes from offset 24.
                if (declared < 40) return "the extensible format chunk is too short";
                tag = Little16(f + 24);  // the sub-format GUID starts with the plain format's tag
            }
            if (channels < 1 || channels > kMostChannels) return "a channel count Tavrin does not read";
            if (rate < 1 || rate > kMostRate) return "a sample rate Tavrin does not read";
            if (tag == kPcm && bits == 8) format.encoding = SampleEncoding::U8;
            else if (tag == kPcm && bits == 16) format.encoding = SampleEncoding::S16;
            else if (tag == kPcm && bits == 24) format.encoding = SampleEncoding::S24;
            else if (tag == kPcm && bits == 32) format.encoding = SampleEncoding::S32;
            else if (tag == kFloat && bits == 32) format.encoding = SampleEncoding::F32;
            else return "a sample format Tavrin does not read (PCM of 8, 16, 24 or 32 bits, or 32-bit float)";
            format.channels = channels;
            format.sampleRate = static_cast<int>(rate);
            if (blockAlign != format.BytesPerFrame()) return "a block size that does not fit the channels and bits";
            haveFormat = true;
        }
        // Chunks are padded to an even size.
        const std::size_t step = 8 + static_cast<std::size_t>(declared) + (declared & 1u);
        // An odd last chunk may lack its pad byte: a declared 5 needs a step of 14 where 13 are
        // left, which ends the walk.
        if (step > size - at) break;
        at += step;
    }
    return haveFormat ? "no sound in the file" : "no format in the file";
}
