// Which YUV matrix and range a decoded video's planes are in: what the
// decoder says when it knows, else what the file's sample description tags,
// else what players take for a file that says nothing.
#pragma once

#include "hap/QuickTimeReader.h"

enum class SaidMatrix { Unknown, Bt601, Bt709 };
enum class SaidRange { Unknown, Limited, Full };

struct YuvColour {
    bool bt709 = true;
    bool fullRange = false;
};

// A file without colour tags: BT.709 for HD (1280 wide or more, or taller
// than 576 lines), BT.601 for standard definition; limited range.
bool UntaggedVideoIsBt709(unsigned width, unsigned height);

YuvColour ChooseYuvColour(SaidMatrix matrix, SaidRange range, const VideoColourTag& tag, unsigned width,
                          unsigned height);

// The tag of a QuickTime or MP4 file's video track; not present for other files.
VideoColourTag ReadFileColourTag(const std::string& path);
