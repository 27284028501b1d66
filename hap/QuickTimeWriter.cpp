/*
 * Streams frames into a QuickTime file with the media data first and the index, built from the
 * collected sizes, behind it. Open starts a temporary file with an unsized media atom, AddFrame
 * appends data and notes its size, and Finish adds the 'moov', patches the media size and renames
 * the file into place. Frames lie back to back in a single chunk, so one offset and the list of
 * sizes locate them all. Abandon closes and deletes an unfinished temporary; Open and the
 * destructor call it too.
 */
#include "hap/QuickTimeWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/Utf8Files.h"

#ifdef _WIN32
#include <windows.h>
#include "platform/TextConversion.h"
#endif

namespace {
// Big-endian atoms built in a byte vector; sizes are patched when an atom closes.
struct Atoms {
    std::vector<std::uint8_t> bytes;
    // Start positions of the atoms not yet closed, innermost last. They are indexes because the
    // bytes can move as the vector grows.
    std::vector<std::size_t> open;
    void U8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v >> 32));
        U32(static_cast<std::uint32_t>(v));
    }
    // Copies exactly four characters, so `c` must have that many; a terminator is not written.
    void Code(const char* c) { bytes.insert(bytes.end(), c, c + 4); }
    void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
    // The four zero bytes hold the place of the size, so each Begin needs a matching End.
    void Begin(const char* type) {
        open.push_back(bytes.size());
        U32(0);
        Code(type);
    }
    void BeginFull(const char* type, std::uint32_t flags = 0) {
        Begin(type);
        U32(flags);  // version 0
    }
    // The size counts the atom's own header: a 4-byte payload gives 12. Inner atoms must be closed
    // first, as the last one opened is the one patched.
    void End() {
        const std::size_t at = open.back();
        open.pop_back();
        const std::uint32_t size = static_cast<std::uint32_t>(bytes.size() - at);
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }
    void Matrix() {
        // The identity matrix: 1.0 is 0x10000 in 16.16 fixed point, but 0x40000000 in the last
        // place, which is 2.30.
        const std::uint32_t m[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
        for (std::uint32_t v : m) U32(v);
    }
};

std::uint32_t Gcd(std::uint32_t a, std::uint32_t b) {
    while (b) {
        const std::uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}
}  // namespace

void MovieTimingFor(double fps, std::uint32_t* timeScale, std::uint32_t* frameDuration) {
    // Written as a negated test so that NaN also falls back to 25.
    if (!(fps > 0.0) || fps > 100000.0) fps = 25.0;
    const double ntsc = fps * 1001.0 / 1000.0;
    // 30000/1001 gives an `ntsc` of 30 and so 30000 with 1001, while a plain 29.97 gives 29.99997,
    // misses the tolerance and becomes 2997 with 100 below. The first test keeps whole rates out:
    // 1000 would otherwise match as 1001.
    if (std::fabs(fps - std::round(fps)) > 1e-9 && std::fabs(ntsc - std::round(ntsc)) < 1e-6) {
        *timeScale = static_cast<std::uint32_t>(std::round(ntsc)) * 1000;
        *frameDuration = 1001;
        return;
    }
    std::uint32_t scale = static_cast<std::uint32_t>(std::round(fps * 1000.0)), duration = 1000;
    // 12.5 frames a second starts as 12500 over 1000 and, divided by 500, becomes 25 over 2.
    const std::uint32_t common = Gcd(scale, duration);
    *timeScale = scale / common;
    *frameDuration = duration / common;
}

std::vector<std::uint8_t> BuildMovieAtom(const MovieTrack& track, const std::vector<std::uint32_t>& sizes,
                                         std::uint64_t firstOffset) {
    const std::uint32_t count = static_cast<std::uint32_t>(sizes.size());
    const std::uint64_t span64 = std::uint64_t(count) * track.frameDuration;
    // The version 0 headers hold 32-bit durations, so a longer movie is capped instead of wrapping
    // to a short one.
    const std::uint32_t span = span64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(span64);
    Atoms a;
    a.Begin("moov");
    a.BeginFull("mvhd");
    a.U32(0), a.U32(0), a.U32(track.timeScale), a.U32(span);
    // Rate 1.0 and volume 1.0 in fixed point; the next free track number is 2 because the only
    // track is 1.
    a.U32(0x10000), a.U16(0x100), a.Zeros(10), a.Matrix(), a.Zeros(24), a.U32(2);
    a.End();
    a.Begin("trak");
    a.BeginFull("tkhd", 0x3);
    a.U32(0), a.U32(0), a.U32(1), a.U32(0), a.U32(span), a.Zeros(8);
    a.U16(0), a.U16(0), a.U16(0), a.U16(0), a.Matrix();
    // The track header holds its size in 16.16 fixed point, unlike the plain 16-bit values in the
    // sample description.
    a.U32(track.width << 16), a.U32(track.height << 16);
    a.End();
    a.Begin("mdia");
    a.BeginFull("mdhd");
    a.U32(0), a.U32(0), a.U32(track.timeScale), a.U32(span), a.U16(0), a.U16(0);
    a.End();
    a.BeginFull("hdlr");
    a.Code("mhlr"), a.Code("vide"), a.U32(0), a.U32(0), a.U32(0), a.U8(0);
    a.End();
    a.Begin("minf");
    a.BeginFull("vmhd", 0x1);
    a.U16(0), a.Zeros(6);
    a.End();
    a.BeginFull("hdlr");
    a.Code("dhlr"), a.Code("alis"), a.U32(0), a.U32(0), a.U32(0), a.U8(0);
    a.End();
    a.Begin("dinf");
    a.BeginFull("dref");
    a.U32(1);
    a.BeginFull("alis", 0x1);  // the media data is in this file
    a.End();
    a.End();
    a.End();
    a.Begin("stbl");
    a.BeginFull("stsd");
    a.U32(1);
    // The code is copied by length, so it needs no terminator of its own.
    a.Begin(std::string(track.fourCc, 4).c_str());
    a.Zeros(6), a.U16(1);                 // reserved, data reference 1
    a.U16(0), a.U16(0), a.U32(0);         // version, revision, vendor
    a.U32(0), a.U32(512);                 // temporal and spatial quality
    a.U16(track.width), a.U16(track.height);
    a.U32(0x00480000), a.U32(0x00480000); // 72 dpi
    a.U32(0), a.U16(1);                   // data size, one frame a sample
    const char name[] = "Hap";
    // A length-prefixed name in a 32-byte field: 1 + 3 + 28 zeros.
    a.U8(3);
    a.bytes.insert(a.bytes.end(), name, name + 3);
    a.Zeros(28);
    a.U16(track.depth), a.U16(0xFFFF);
    a.End();
    a.End();
    a.BeginFull("stts");
    // Without frames the tables are still written but list no entries, so each count agrees with
    // what follows it.
    a.U32(count ? 1 : 0);
    if (count) a.U32(count), a.U32(track.frameDuration);
    a.End();
    a.BeginFull("stsc");
    a.U32(count ? 1 : 0);
    if (count) a.U32(1), a.U32(count), a.U32(1);  // one chunk holds every frame
    a.End();
    a.BeginFull("stsz");
    // The leading 0 says the sizes are listed one by one.
    a.U32(0), a.U32(count);
    for (std::uint32_t size : sizes) a.U32(size);
    a.End();
    // What matters is where the chunk starts, not how long the file is, so a large movie whose
    // data begins early still uses the short table.
    if (firstOffset > 0xFFFFFFFFu) {
        a.BeginFull("co64");
        a.U32(count ? 1 : 0);
        if (count) a.U64(firstOffset);
    } else {
        a.BeginFull("stco");
        a.U32(count ? 1 : 0);
        if (count) a.U32(static_cast<std::uint32_t>(firstOffset));
    }
    a.End();
    a.End();  // stbl
    a.End();  // minf
    a.End();  // mdia
    a.End();  // trak
    a.End();  // moov
    return a.bytes;
}

QuickTimeWriter::~QuickTimeWriter() { Abandon(); }

bool QuickTimeWriter::Write(const void* data, std::size_t size, std::string* error) {
    // `written_` grows only after a complete write, since Finish derives the media size from it.
    if (size && std::fwrite(data, 1, size, file_) != size) {
        *error = std::string("writing ") + path_ + " failed (" + std::strerror(errno) + ")";
        return false;
    }
    written_ += size;
    return true;
}

bool QuickTimeWriter::Open(const std::string& path, const MovieTrack& track, std::string* error) {
    // Must come before the names are replaced, or the earlier temporary file could no longer be
    // found and deleted.
    Abandon();
    path_ = path;
    // In the same folder as the target, so the final rename does not have to cross volumes.
    temporary_ = path + ".partial";
    track_ = track;
    sizes_.clear();
    written_ = 0;
    file_ = OpenUtf8File(temporary_, "wb");
    if (!file_) {
        *error = "cannot create " + temporary_ + " (" + std::strerror(errno) + ")";
        return false;
    }
    Atoms head;
    head.Begin("ftyp");
    head.Code("qt  "), head.U32(0x200), head.Code("qt  ");
    head.End();
    // The media data's size is not known yet: the 64-bit form, patched at the end.
    mdatAt_ = head.bytes.size();
    // A size of 1 announces a 64-bit size after the type, which makes this header 16 bytes long.
    head.U32(1), head.Code("mdat"), head.U64(0);
    return Write(head.bytes.data(), head.bytes.size(), error);
}

bool QuickTimeWriter::AddFrame(const std::uint8_t* data, std::size_t size, std::string* error) {
    if (!file_) {
        *error = "the movie is not open";
        return false;
    }
    // Refused before anything is written, so no stray bytes end up between frames.
    if (size > 0xFFFFFFFFu) {
        *error = "a frame is larger than a movie sample can be";
        return false;
    }
    if (!Write(data, size, error)) return false;
    sizes_.push_back(static_cast<std::uint32_t>(size));
    return true;
}

bool QuickTimeWriter::Finish(std::string* error) {
    if (!file_) {
        *error = "the movie is not open";
        return false;
    }
    // Taken before the 'moov' is written, because Write advances `written_`. It includes the
    // 16-byte media header.
    const std::uint64_t mdatSize = written_ - mdatAt_;
    const std::vector<std::uint8_t> moov = BuildMovieAtom(track_, sizes_, mdatAt_ + 16);
    bool ok = Write(moov.data(), moov.size(), error);
    std::uint8_t size[8];
    for (int i = 0; i < 8; ++i) size[i] = static_cast<std::uint8_t>(mdatSize >> (56 - 8 * i));
    // The size field is at byte 20 + 8 = 28, behind the 'ftyp' atom, so the cast to long loses
    // nothing however large the movie is.
    ok = ok && std::fseek(file_, static_cast<long>(mdatAt_ + 8), SEEK_SET) == 0 && Write(size, 8, error);
    ok = ok && std::fflush(file_) == 0;
    // Closing can still report a failed write of buffered data, so its result counts too.
    if (std::fclose(file_) != 0 && ok) {
        *error = "closing " + path_ + " failed (" + std::strerror(errno) + ")";
        ok = false;
    }
    // Cleared whether or not the close succeeded, so Abandon does not close the file twice.
    file_ = nullptr;
    if (!ok) {
        Abandon();
        return false;
    }
#ifdef _WIN32
    if (!MoveFileExW(Utf8ToWide(temporary_).c_str(), Utf8ToWide(path_).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *error = "the finished movie could not be named " + path_;
        Abandon();
        return false;
    }
#else
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        *error = "the finished movie could not be named " + path_;
        Abandon();
        return false;
    }
#endif
    // With the name forgotten, a later Abandon has nothing to delete.
    temporary_.clear();
    return true;
}

// Can be called repeatedly. The file is closed before it is deleted, because Windows normally
// refuses to delete an open one.
void QuickTimeWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (temporary_.empty()) return;
#ifdef _WIN32
    DeleteFileW(Utf8ToWide(temporary_).c_str());
#else
    std::remove(temporary_.c_str());
#endif
    temporary_.clear();
}
