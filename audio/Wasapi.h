// What capture and playback through Windows' audio API (WASAPI) share: the
// interface ids mingw-w64 declares without defining, a COM pointer's
// release, and a device's mix format in plain PCM terms.
#pragma once

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "audio/AudioSamples.h"

namespace wasapi {
extern const CLSID kMMDeviceEnumerator;
extern const IID kIMMDeviceEnumerator;
extern const IID kIAudioClient;
extern const IID kIAudioCaptureClient;
extern const IID kIAudioRenderClient;
extern const PROPERTYKEY kFriendlyName;
extern const GUID kFloatSubFormat;

template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The format as plain PCM terms; false for one Tavrin does not read.
bool FormatOf(const WAVEFORMATEX* w, AudioFormat* format);

// A device thread's start: waits (holding `hold`) until the thread has said
// how opening went through `settled`; a device that never answers is given
// up on after 10 s, `threadError` then saying so and `stopping` set. True
// when it opened, else false with `threadError` the reason.
bool AwaitOpened(std::unique_lock<std::mutex>& hold, std::condition_variable& signal, const bool& settled,
                 std::string& threadError, std::atomic<bool>& stopping, const char* device);
}  // namespace wasapi
