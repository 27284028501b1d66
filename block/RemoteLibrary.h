// A library whose entry points run somewhere else (a process of its own):
// the module binds its table to it, asks after each guarded section whether
// it failed, and ends it when the module goes. What runs it lives above the
// block layer and registers how to start one.
#pragma once

#include <string>

#include "block/BlockApiTable.h"
#include "block/FaultText.h"
#include "block/ImageFeedNote.h"

class RemoteLibrary {
public:
    virtual ~RemoteLibrary() = default;
    virtual bool Failed() const = 0;
    virtual const FaultReport& Fault() const = 0;
    // What the host knows of the picture its next image call hands over,
    // told right before that call: a library elsewhere crosses a test colour
    // as four numbers and a still's pixels once.
    virtual void NoteImageFeed(const ImageFeedNote& note) = 0;
};

// Starts `loadPath` remotely (`originalPath`'s folder on its DLL search path)
// and points `api` at it; null, with `failure` saying why, when it cannot.
using RemoteLibraryStarter = RemoteLibrary* (*)(const char* loadPath, const char* originalPath, BlockApiTable* api,
                                               std::string* failure);
