/*
 * Turns a movie's nested atoms into one table with each frame's offset, size, start time and key
 * flag. ReadVideoTrack walks the top-level headers in the file, loads the 'moov' payload and hands
 * its tracks in turn to VideoTrackFrom, keeping the first video track. There Children splits a
 * container, Find picks an atom and Table checks an entry count; the sample sizes come first
 * because their count is what chunks, times and key frames are checked against. A false with an
 * empty reason means pass over this track, one with a reason ends the read. FrameAtMediaTime
 * searches the finished table.
 */
#include "hap/QuickTimeReader.h"

#include <algorithm>
#include <cstring>

namespace {
std::uint32_t Be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
std::uint64_t Be64(const std::uint8_t* p) { return std::uint64_t(Be32(p)) << 32 | Be32(p + 4); }

// The 'colr' box among the children of a visual sample entry (they follow
// its 86 bytes of fields); every size checked against the entry.
void ReadColourTag(const std::uint8_t* entry, std::uint32_t entrySize, VideoColourTag* tag) {
    // The caller has made sure the entry has at least 86 bytes; with fewer, the subtraction below
    // would wrap.
    std::uint32_t at = 86;
    while (entrySize - at >= 8) {
        const std::uint32_t size = Be32(entry + at);
        // A size below 8 would stall or misalign the walk. The tag is optional, so a bad box ends
        // the search without failing the track.
        if (size < 8 || size > entrySize - at) return;
        const std::uint8_t* box = entry + at;
        // 18 bytes are the 8-byte header, the 4-byte kind and three 16-bit codes; the range flag
        // is in a 19th byte, read only for 'nclx'.
        if (std::memcmp(box + 4, "colr", 4) == 0 && size >= 18) {
            const bool nclx = std::memcmp(box + 8, "nclx", 4) == 0;
            if (nclx || std::memcmp(box + 8, "nclc", 4) == 0) {
                tag->present = true;
                tag->primaries = Be16(box + 12);
                tag->transfer = Be16(box + 14);
                tag->matrix = Be16(box + 16);
                tag->fullRange = nclx && size >= 19 && (box[18] & 0x80) != 0;
                return;
            }
        }
        at += size;
    }
}

// An atom inside a buffer: its type and its payload's place.
struct Atom {
    char type[5] = "";
    // Points into the buffer being parsed, which must outlive the Atom.
    const std::uint8_t* body = nullptr;
    std::size_t size = 0;
};

// The atoms of a container's payload, each checked to lie inside it.
bool Children(const std::uint8_t* data, std::size_t size, std::vector<Atom>* out, std::string* why) {
    out->clear();
    std::size_t at = 0;
    while (at < size) {
        if (size - at < 8) {
            *why = "an atom header is cut off";
            return false;
        }
        std::uint64_t length = Be32(data + at);
        std::size_t header = 8;
        if (length == 1) {
            if (size - at < 16) {
                *why = "a 64-bit atom header is cut off";
                return false;
            }
            length = Be64(data + at + 8);
            header = 16;
        } else if (length == 0) {
            length = size - at;  // to the end of its parent
        }
        // Requiring at least the header's length also makes each pass move forward. The test runs
        // in 64 bits, before the length is narrowed.
        if (length < header || length > size - at) {
            *why = "an atom's size reaches past the atom that holds it";
            return false;
        }
        Atom atom;
        std::memcpy(atom.type, data + at + 4, 4);
        atom.body = data + at + header;
        atom.size = static_cast<std::size_t>(length - header);
        out->push_back(atom);
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// First match wins. The pointer goes into `atoms` and holds only while that vector is unchanged.
const Atom* Find(const std::vector<Atom>& atoms, const char* type) {
    for (const Atom& a : atoms)
        if (std::memcmp(a.type, type, 4) == 0) return &a;
    return nullptr;
}

// A full atom's table: version and flags, an entry count, then entries that must fit.
bool Table(const Atom* atom, std::size_t headBytes, std::size_t entryBytes, std::uint32_t* count, const char* name,
           std::string* why) {
    // `headBytes` ends with the count: at 8, the count is bytes 4 to 7.
    if (!atom || atom->size < headBytes) {
        *why = std::string("the movie has no usable '") + name + "' table";
        return false;
    }
    *count = Be32(atom->body + headBytes - 4);
    // An `entryBytes` of 0 skips this test, for 'stsd', whose entries vary in size. In 32 bits,
    // 0x40000000 entries of 4 bytes would wrap to 0 and pass.
    if (entryBytes && std::uint64_t(*count) * entryBytes > atom->size - headBytes) {
        *why = std::string("the '") + name + "' table lists more entries than it holds";
        return false;
    }
    return true;
}

bool VideoTrackFrom(const Atom& trak, VideoTrackTable* track, std::string* why) {
    std::vector<Atom> trakKids, mdiaKids, minfKids, stbl;
    if (!Children(trak.body, trak.size, &trakKids, why)) return false;
    const Atom* mdia = Find(trakKids, "mdia");
    if (!mdia || !Children(mdia->body, mdia->size, &mdiaKids, why)) return false;
    const Atom* hdlr = Find(mdiaKids, "hdlr");
    if (!hdlr || hdlr->size < 12 || std::memcmp(hdlr->body + 8, "vide", 4) != 0) return false;  // not video
    const Atom* mdhd = Find(mdiaKids, "mdhd");
    if (!mdhd || mdhd->size < 4) {
        *why = "the video track has no media header";
        return false;
    }
    // Version 1 has 64-bit creation and modification times, so the time scale sits at 4 + 8 + 8 =
    // 20 instead of 4 + 4 + 4 = 12.
    const bool v1 = mdhd->body[0] == 1;
    if (mdhd->size < (v1 ? 32u : 20u)) {
        *why = "the video track's media header is cut off";
        return false;
    }
    track->timeScale = Be32(mdhd->body + (v1 ? 20 : 12));
    if (track->timeScale == 0) {
        *why = "the video track's time scale is 0";
        return false;
    }
    const Atom* minf = Find(mdiaKids, "minf");
    if (!minf || !Children(minf->body, minf->size, &minfKids, why)) return false;
    const Atom* stblAtom = Find(minfKids, "stbl");
    if (!stblAtom || !Children(stblAtom->body, stblAtom->size, &stbl, why)) {
        // Children has already given its reason if the atom was damaged; only a missing one needs
        // this.
        if (why->empty()) *why = "the video track has no sample table";
        return false;
    }

    // The sample description: codec and size.
    std::uint32_t descriptions = 0;
    const Atom* stsd = Find(stbl, "stsd");
    if (!Table(stsd, 8, 0, &descriptions, "stsd", why)) return false;
    if (descriptions < 1 || stsd->size < 8 + 86) {
        *why = "the video track describes no codec";
        return false;
    }
    const std::uint8_t* entry = stsd->body + 8;
    const std::uint32_t entrySize = Be32(entry);
    if (entrySize < 86 || entrySize > stsd->size - 8) {
        *why = "the video track's codec description is cut off";
        return false;
    }
    std::memcpy(track->fourCc, entry + 4, 4);
    track->fourCc[4] = '\0';
    track->width = Be16(entry + 32);
    track->height = Be16(entry + 34);
    ReadColourTag(entry, entrySize, &track->colour);

    // Sizes.
    const Atom* stsz = Find(stbl, "stsz");
    const Atom* stz2 = Find(stbl, "stz2");
    std::vector<std::uint32_t> sizes;
    std::uint32_t count = 0;
    if (stsz) {
        if (stsz->size < 12) {
            *why = "the 'stsz' table is cut off";
            return false;
        }
        const std::uint32_t same = Be32(stsz->body + 4);
        count = Be32(stsz->body + 8);
        // With a shared size nothing in the atom bounds the count, so this limit is what keeps a
        // tiny table from asking for billions of entries.
        if (count > kMaxMovieFrames) {
            *why = "the movie lists more frames than Tavrin reads (10,000,000)";
            return false;
        }
        if (same == 0 && std::uint64_t(count) * 4 > stsz->size - 12) {
            *why = "the 'stsz' table lists more sizes than it holds";
            return false;
        }
        sizes.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) sizes[i] = same ? same : Be32(stsz->body + 12 + 4 * i);
    } else if (stz2) {
        if (stz2->size < 12) {
            *why = "the 'stz2' table is cut off";
            return false;
        }
        // Width of one size in bits. Three 4-bit sizes are 12 bits, and (12 + 7) / 8 rounds up to
        // the 2 bytes needed.
        const unsigned field = stz2->body[7];
        count = Be32(stz2->body + 8);
        if (count > kMaxMovieFrames || (field != 4 && field != 8 && field != 16) ||
            (std::uint64_t(count) * field + 7) / 8 > stz2->size - 12) {
            *why = "the 'stz2' table does not hold what it says";
            return false;
        }
        sizes.resize(count);
        const std::uint8_t* p = stz2->body + 12;
        // 4-bit sizes are packed high half first: the byte 0x5A gives 5, then 10.
        for (std::uint32_t i = 0; i < count; ++i)
            sizes[i] = field == 16 ? Be16(p + 2 * i) : field == 8 ? p[i] : (i % 2 ? p[i / 2] & 0xF : p[i / 2] >> 4);
    } else {
        *why = "the video track has no sample sizes";
        return false;
    }
    if (count == 0) {
        *why = "the video track has no frames";
        return false;
    }

    // Chunk offsets.
    std::vector<std::uint64_t> chunks;
    std::uint32_t chunkCount = 0;
    if (const Atom* stco = Find(stbl, "stco")) {
        if (!Table(stco, 8, 4, &chunkCount, "stco", why)) return false;
        for (std::uint32_t i = 0; i < chunkCount; ++i) chunks.push_back(Be32(stco->body + 8 + 4 * i));
    } else if (const Atom* co64 = Find(stbl, "co64")) {
        if (!Table(co64, 8, 8, &chunkCount, "co64", why)) return false;
        for (std::uint32_t i = 0; i < chunkCount; ++i) chunks.push_back(Be64(co64->body + 8 + 8 * i));
    } else {
        *why = "the video track has no chunk offsets";
        return false;
    }

    // Which samples each chunk holds.
    std::uint32_t runs = 0;
    const Atom* stsc = Find(stbl, "stsc");
    if (!Table(stsc, 8, 12, &runs, "stsc", why)) return false;
    track->frames.assign(count, MovieFrame());
    std::uint32_t sample = 0;
    // Each entry is a run starting at a chunk and lasting until the next run's first chunk. With 5
    // chunks, runs (1, 3) and (4, 1) put 3 frames in each of chunks 1 to 3 and one in each of 4
    // and 5, 11 in all.
    for (std::uint32_t r = 0; r < runs && sample < count; ++r) {
        const std::uint8_t* e = stsc->body + 8 + 12 * r;
        const std::uint32_t first = Be32(e), perChunk = Be32(e + 4), description = Be32(e + 8);
        const std::uint32_t next = r + 1 < runs ? Be32(e + 12) : chunkCount + 1;
        // Chunk numbers start at 1. Rising runs that end by chunkCount + 1 keep `chunks[c - 1]`
        // inside the list, and with no chunks a run is refused here.
        if (first < 1 || next <= first || next > chunkCount + 1 || perChunk < 1 || description < 1 ||
            description > descriptions) {
            *why = "the 'stsc' table does not fit the chunks";
            return false;
        }
        for (std::uint32_t c = first; c < next && sample < count; ++c) {
            // Frames lie back to back in a chunk: at 1000 with sizes 200 and 300, they start at
            // 1000 and 1200.
            std::uint64_t at = chunks[c - 1];
            for (std::uint32_t k = 0; k < perChunk && sample < count; ++k, ++sample) {
                track->frames[sample].offset = at;
                track->frames[sample].size = sizes[sample];
                at += sizes[sample];
            }
        }
    }
    if (sample < count) {
        *why = "the chunks hold fewer frames than the sizes list";
        return false;
    }

    // Times.
    std::uint32_t timeRuns = 0;
    const Atom* stts = Find(stbl, "stts");
    if (!Table(stts, 8, 8, &timeRuns, "stts", why)) return false;
    std::uint64_t t = 0, timed = 0;
    // Each entry is a count and a duration: (2, 100), (1, 50) gives starts 0, 100, 200 and a total
    // of 250. `t` never goes down, so the starts are in the order FrameAtMediaTime's search needs.
    for (std::uint32_t r = 0; r < timeRuns; ++r) {
        const std::uint32_t n = Be32(stts->body + 8 + 8 * r), delta = Be32(stts->body + 12 + 8 * r);
        for (std::uint32_t k = 0; k < n && timed < count; ++k, ++timed) {
            track->frames[timed].start = t;
            t += delta;
        }
    }
    // The inner loop stops at `count`, so surplus times are ignored and only too few reach this.
    if (timed != count) {
        *why = "the 'stts' table times " + std::to_string(timed) + " frames of " + std::to_string(count);
        return false;
    }
    track->duration = t;

    // No 'stss' table means each frame is a key frame; with one, the listed frames and the first
    // are.
    track->keyFrame.assign(count, true);
    if (const Atom* stss = Find(stbl, "stss")) {
        std::uint32_t keys = 0;
        if (!Table(stss, 8, 4, &keys, "stss", why)) return false;
        track->keyFrame.assign(count, false);
        for (std::uint32_t i = 0; i < keys; ++i) {
            const std::uint32_t n = Be32(stss->body + 8 + 4 * i);
            if (n < 1 || n > count) {
                *why = "the 'stss' table names a frame the track does not have";
                return false;
            }
            track->keyFrame[n - 1] = true;
        }
        // Forced so that each frame has a key frame at or before it, even when the table is empty
        // or starts later.
        track->keyFrame[0] = true;
    }
    return true;
}
}  // namespace

bool ReadVideoTrack(MovieBytes& file, VideoTrackTable* track, std::string* why) {
    *track = VideoTrackTable();
    why->clear();
    const std::uint64_t fileSize = file.Size();
    // The top level, read header by header: the media data is never read here.
    std::uint64_t at = 0, moovAt = 0, moovSize = 0;
    int moovs = 0;
    while (at < fileSize) {
        std::uint8_t head[16];
        if (fileSize - at < 8 || !file.Read(at, head, 8)) {
            *why = "the file ends inside an atom header";
            return false;
        }
        std::uint64_t length = Be32(head);
        std::uint64_t header = 8;
        if (length == 1) {
            if (fileSize - at < 16 || !file.Read(at + 8, head + 8, 8)) {
                *why = "the file ends inside an atom header";
                return false;
            }
            length = Be64(head + 8);
            header = 16;
        } else if (length == 0) {
            length = fileSize - at;
        }
        if (length < header || length > fileSize - at) {
            *why = "an atom's size reaches past the end of the file";
            return false;
        }
        // The walk goes on after a match, as the header may come before or after the media data
        // and a second one must be noticed.
        if (std::memcmp(head + 4, "moov", 4) == 0) {
            ++moovs;
            moovAt = at + header;
            moovSize = length - header;
        }
        at += length;
    }
    if (moovs != 1) {
        *why = moovs ? "the file has more than one movie header" : "the file has no movie header ('moov'): not a QuickTime or MP4 movie";
        return false;
    }
    // Refused before the allocation below, since the size comes from the file.
    if (moovSize > kMaxMovieHeaderBytes) {
        *why = "the movie header is larger than Tavrin reads (64 MB)";
        return false;
    }
    std::vector<std::uint8_t> moov(static_cast<std::size_t>(moovSize));
    if (!file.Read(moovAt, moov.data(), moov.size())) {
        *why = "the movie header could not be read";
        return false;
    }
    std::vector<Atom> kids;
    // `kids` and the atoms under them point into `moov`, so it must stay unchanged until the loop
    // ends.
    if (!Children(moov.data(), moov.size(), &kids, why)) return false;
    bool found = false;
    for (const Atom& atom : kids) {
        if (std::memcmp(atom.type, "trak", 4) != 0) continue;
        VideoTrackTable candidate;
        std::string reason;
        if (VideoTrackFrom(atom, &candidate, &reason)) {
            *track = std::move(candidate);
            found = true;
            break;
        }
        if (!reason.empty()) {
            *why = reason;
            return false;
        }
    }
    if (!found) {
        *why = "the file has no video track";
        return false;
    }
    // Only here are the file's size and the finished table both at hand. A false from this loop
    // leaves `track` filled, so the return value decides.
    for (const MovieFrame& f : track->frames)
        if (f.offset > fileSize || f.size > fileSize - f.offset) {
            *why = "a frame lies past the end of the file";
            return false;
        }
    return true;
}

// With starts 0, 100, 200, time 150 gives frame 1, 200 gives frame 2, and later times stay on
// frame 2. Where frames share a start, the last of them is chosen.
std::size_t FrameAtMediaTime(const VideoTrackTable& track, std::uint64_t mediaTime) {
    // The last frame that starts at or before the time.
    const auto after = std::upper_bound(track.frames.begin(), track.frames.end(), mediaTime,
                                        [](std::uint64_t t, const MovieFrame& f) { return t < f.start; });
    // 0 also comes back for an empty table, where it is no valid index.
    return after == track.frames.begin() ? 0 : static_cast<std::size_t>(after - track.frames.begin() - 1);
}
