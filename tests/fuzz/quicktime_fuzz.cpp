// Whole QuickTime and MP4 files: the video track's tables, read from memory.
#include <cstdlib>
#include <cstring>
#include <string>

#include "hap/QuickTimeReader.h"
#include "tests/fuzz/FuzzTouch.h"

namespace {
class Bytes : public MovieBytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool Read(std::uint64_t offset, void* out, std::size_t size) override {
        if (offset > size_ || size > size_ - offset) return false;
        if (size) std::memcpy(out, data_ + offset, size);  // an empty read may come with no buffer
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes file(data, size);
    VideoTrackTable track;
    std::string why;
    if (!ReadVideoTrack(file, &track, &why)) return 0;
    if (track.keyFrame.size() != track.frames.size()) std::abort();
    for (const MovieFrame& f : track.frames)
        if (f.offset > size || f.size > size - f.offset) std::abort();  // every frame inside the file
    for (std::uint64_t t : {std::uint64_t(0), track.duration / 2, track.duration, track.duration + 1})
        if (!track.frames.empty() && FrameAtMediaTime(track, t) >= track.frames.size()) std::abort();
    return 0;
}
