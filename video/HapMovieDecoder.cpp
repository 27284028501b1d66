// HAP movies read by Tavrin: the QuickTime sample tables give each frame's
// bytes, and the HAP frame gives its compressed blocks, uploaded as they are.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hap/HapDecoder.h"
#include "hap/QuickTimeReader.h"
#include "platform/Utf8Files.h"
#include "video/VideoDecoders.h"

namespace {
// Open fills track_ and must succeed before Decode, which reads one frame's bytes through file_
// and hands its compressed blocks over. A frame is found from the table alone, so frames can be
// asked for in any order. bytes_ and textures_ are members so that their memory can be reused.
class HapMovieDecoder : public VideoDecoder {
public:
    bool Open(const std::string& path, VideoInfo* info, std::string* why) override {
        file_.reset(new MovieFile(path));
        if (!file_->Opened()) {
            *why = "the file cannot be opened";
            return false;
        }
        if (!ReadVideoTrack(*file_, &track_, why)) return false;
        if (!IsHapCode(track_.fourCc)) {
            *why = std::string("the movie's codec is ") + track_.fourCc + ", not HAP";
            return false;
        }
        if (track_.width == 0 || track_.height == 0 || track_.width > 16384 || track_.height > 16384) {
            *why = "the movie's size is not from 1 x 1 to 16384 x 16384";
            return false;
        }
        info->width = track_.width;
        info->height = track_.height;
        info->starts.clear();
        // Starts are in the track's ticks: 1001 at a time scale of 30000 is about 0.0334 s.
        for (const MovieFrame& f : track_.frames) info->starts.push_back(double(f.start) / track_.timeScale);
        info->duration = double(track_.duration) / track_.timeScale;
        info->codec = std::string(track_.fourCc) + ", read by Tavrin";
        return true;
    }

    bool Decode(std::size_t index, VideoPicture* out, std::string* why) override {
        if (index >= track_.frames.size()) {
            *why = "no such frame";
            return false;
        }
        const MovieFrame& f = track_.frames[index];
        bytes_.resize(f.size);
        if (!file_->Read(f.offset, bytes_.data(), bytes_.size())) {
            *why = "frame " + std::to_string(index) + " could not be read";
            return false;
        }
        // On failure the decoder's own reason is kept behind the frame number: the new text is
        // built before it replaces the old.
        if (!DecodeHapFrame(bytes_.data(), bytes_.size(), track_.width, track_.height, &textures_, why)) {
            *why = "frame " + std::to_string(index) + ": " + *why;
            return false;
        }
        out->width = track_.width;
        out->height = track_.height;
        const HapTexture& first = textures_.textures[0];
        // The first texture decides the kind; the count matters only with YCoCg, where a second
        // texture makes it the kind with alpha.
        switch (first.kind) {
        case HapTextureKind::Bc1: out->kind = VideoPictureKind::HapBc1; break;
        case HapTextureKind::Bc3: out->kind = VideoPictureKind::HapBc3; break;
        case HapTextureKind::Bc4: out->kind = VideoPictureKind::HapAlpha; break;
        case HapTextureKind::YCoCgBc3:
            out->kind = textures_.count == 2 ? VideoPictureKind::HapYCoCgAlpha : VideoPictureKind::HapYCoCg;
            break;
        }
        for (int i = 0; i < textures_.count; ++i) {
            // Swapped, not copied: out gets the blocks, and its old buffer comes back for reuse.
            out->planes[i].swap(textures_.textures[i].blocks);
            const bool eight = textures_.textures[i].kind == HapTextureKind::Bc1 || textures_.textures[i].kind == HapTextureKind::Bc4;
            // Bytes in one row of 4 x 4 blocks, a part block counting whole: width 1921 is 481
            // blocks, 3848 bytes at 8 a block or 7696 at 16.
            out->pitch[i] = ((track_.width + 3) / 4) * (eight ? 8u : 16u);
        }
        return true;
    }

    static bool IsHapCode(const char* code) { return IsHapCodec(code); }

private:
    std::unique_ptr<MovieFile> file_;
    VideoTrackTable track_;
    std::vector<std::uint8_t> bytes_;
    HapFrameTextures textures_;
};
}  // namespace

std::unique_ptr<VideoDecoder> MakeHapMovieDecoder() { return std::unique_ptr<VideoDecoder>(new HapMovieDecoder()); }

bool IsHapMovie(const std::string& path) {
    MovieFile bytes(path);
    if (!bytes.Opened()) return false;
    VideoTrackTable track;
    std::string why;
    // A track that can be read settles it by its codec; only a failed read goes on to the search
    // below.
    if (ReadVideoTrack(bytes, &track, &why)) return HapMovieDecoder::IsHapCode(track.fourCc);
    // A damaged HAP movie is still Tavrin's to read, so its line says what is
    // wrong with it: a sample description naming a HAP codec is enough. The
    // movie header is at one end of the file or the other.
    const std::uint64_t size = bytes.Size();
    const std::uint64_t part = std::min<std::uint64_t>(size, 16u << 20);
    std::vector<char> head(static_cast<std::size_t>(part));
    // In a file of 16 MiB or less both places are 0, and the same bytes are searched twice.
    for (const std::uint64_t at : {std::uint64_t(0), size - part}) {
        if (!bytes.Read(at, head.data(), head.size())) continue;
        // After "stsd" come 4 bytes of version and flags, a 4-byte entry count and the first
        // entry's 4-byte size, so the codec starts 16 bytes from the match; the bound of 20 keeps
        // its four letters inside the buffer.
        for (std::size_t i = 0; i + 20 <= head.size(); ++i)
            if (std::memcmp(&head[i], "stsd", 4) == 0 && HapMovieDecoder::IsHapCode(&head[i + 16])) return true;
    }
    return false;
}
