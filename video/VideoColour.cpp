/*
 * Matrix and range are settled separately, so the decoder may supply one and the file's tag the
 * other.
 */
#include "video/VideoColour.h"

// Either test is enough: 1280x544 gives BT.709, 720x576 gives BT.601.
bool UntaggedVideoIsBt709(unsigned width, unsigned height) { return width >= 1280 || height > 576; }

YuvColour ChooseYuvColour(SaidMatrix matrix, SaidRange range, const VideoColourTag& tag, unsigned width,
                          unsigned height) {
    YuvColour colour;
    // ISO/IEC 23091-2: 1 is BT.709; 5 (BT.470 BG) and 6 (SMPTE 170M) are BT.601's.
    const bool tagged709 = tag.present && tag.matrix == 1;
    const bool tagged601 = tag.present && (tag.matrix == 5 || tag.matrix == 6);
    // A tag with another matrix number falls to the size test, yet its fullRange still counts
    // below.
    if (matrix != SaidMatrix::Unknown) colour.bt709 = matrix == SaidMatrix::Bt709;
    else if (tagged709 || tagged601) colour.bt709 = tagged709;
    else colour.bt709 = UntaggedVideoIsBt709(width, height);
    if (range != SaidRange::Unknown) colour.fullRange = range == SaidRange::Full;
    else colour.fullRange = tag.present && tag.fullRange;
    return colour;
}

VideoColourTag ReadFileColourTag(const std::string& path) {
    MovieFile file(path);
    VideoTrackTable track;
    // The reason is dropped; failure just yields a default tag.
    std::string why;
    if (!file.Opened() || !ReadVideoTrack(file, &track, &why)) return VideoColourTag();
    return track.colour;
}
