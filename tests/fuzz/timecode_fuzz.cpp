// Art-Net timecode packets as a UDP datagram brings them, and timecode texts
// as a command line, a session or a window brings them.
#include <cstdlib>
#include <string>

#include "timecode/ArtTimecode.h"
#include "timecode/Timecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ArtTimecode t;
    const char* reason = nullptr;
    const ArtTimecodeVerdict verdict = ReadArtTimecode(data, size, &t, &reason);
    if (verdict == ArtTimecodeVerdict::Timecode) {
        // What it reads is a label that exists, and counts back to itself.
        if (LabelProblem(t.label, t.rate) || LabelOfCount(FrameCount(t.label, t.rate), t.rate) != t.label) std::abort();
    } else if (verdict == ArtTimecodeVerdict::Dropped && !reason) {
        std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size > 32 ? 32 : size);
    TimecodeLabel label;
    if (ParseTimecode(text.c_str(), &label)) {
        char back[16];
        FormatTimecode(label, TimecodeRate::Smpte30, back, sizeof back);
        TimecodeLabel again;
        if (!ParseTimecode(back, &again) || again != label) std::abort();  // what it writes, it reads
    }
    return 0;
}
