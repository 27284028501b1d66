// What every user of Media Foundation's source reader shares: starting it
// once for the process, and one lock around making and letting go of readers.
#pragma once

#include <windows.h>

#include <mutex>

// Media Foundation is started once for the process and left running. Started
// and shut down by each reader, one's MFShutdown while another opened its
// file left every one of them waiting for ever under Wine (a video input
// switched from file to file a few times in a row).
HRESULT StartMediaFoundationOnce();

// Readers are made and let go one at a time: several workers opening files
// at once hung every one of them under Wine, some of the time.
std::mutex& MediaFoundationReaderLifetimes();
