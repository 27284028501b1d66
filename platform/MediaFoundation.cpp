/*
 * Keeps two function-local statics, each made by the first call even when threads race.
 */
#include "platform/MediaFoundation.h"

#include <mfapi.h>

HRESULT StartMediaFoundationOnce() {
    static const HRESULT started = MFStartup(MF_VERSION, MFSTARTUP_NOSOCKET);
    return started;
}

std::mutex& MediaFoundationReaderLifetimes() {
    static std::mutex lock;
    return lock;
}
