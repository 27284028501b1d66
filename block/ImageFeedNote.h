// What the host knows of the picture it is about to hand an image input,
// told to a library in another process before the call (RemoteLibrary::
// NoteImageFeed): whether it is the test colour (which then crosses as four
// numbers, not as pixels) and which version of its pixels it holds (a still
// crosses once). A library in Tavrin's own process is never told.
#pragma once

#include <cstdint>

struct ImageFeedNote {
    const void* texture = nullptr;  // the texture the note is about
    bool testColour = false;
    float colour[4] = {};
    // Changes whenever the pixels do; 0 when unknown (read again every frame).
    std::uint64_t version = 0;
};
