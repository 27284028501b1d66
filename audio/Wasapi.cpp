/*
 * Holds the WASAPI identifiers and two helpers for opening a device. AwaitOpened blocks the thread
 * that starts a device until the device's own thread has reported, and FormatOf translates a
 * Windows wave format into an AudioFormat or refuses it.
 */
#include "audio/Wasapi.h"

#include <chrono>

namespace wasapi {
const CLSID kMMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const IID kIMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const IID kIAudioClient = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
const IID kIAudioCaptureClient = {0xC8ADBD64, 0xE71E, 0x48A0, {0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17}};
const IID kIAudioRenderClient = {0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
const PROPERTYKEY kFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};
const GUID kFloatSubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
namespace {
const GUID kPcmSubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// Called with the lock held; the wait lets go of it so that the device's thread can report.
// Testing `settled` covers both a report made before the wait began and a spurious wake-up. An
// empty threadError afterwards means the device opened.
bool AwaitOpened(std::unique_lock<std::mutex>& hold, std::condition_variable& signal, const bool& settled,
                 std::string& threadError, std::atomic<bool>& stopping, const char* device) {
    // Opening a device takes a moment; one that never answers is given up on.
    if (!signal.wait_for(hold, std::chrono::seconds(10), [&] { return settled; })) {
        threadError = std::string(device) + " did not open within 10 s";
        // Tells the late thread to end if it gets through after all; the caller still has to join
        // it.
        stopping = true;
    }
    return threadError.empty();
}

bool FormatOf(const WAVEFORMATEX* w, AudioFormat* format) {
    WORD tag = w->wFormatTag;
    // The extensible form carries 22 bytes more. With fewer, SubFormat is not read and the tag
    // matches no encoding below.
    if (tag == WAVE_FORMAT_EXTENSIBLE && w->cbSize >= 22) {
        const GUID& sub = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w)->SubFormat;
        // Reduced to the plain tags, 3 for float and 1 for PCM; 0 matches nothing and is refused.
        tag = IsEqualGUID(sub, kFloatSubFormat) ? 3 : IsEqualGUID(sub, kPcmSubFormat) ? 1 : 0;
    }
    if (w->nChannels < 1 || w->nSamplesPerSec < 1) return false;
    format->channels = w->nChannels;
    format->sampleRate = static_cast<int>(w->nSamplesPerSec);
    if (tag == 3 && w->wBitsPerSample == 32) format->encoding = SampleEncoding::F32;
    else if (tag == 1 && w->wBitsPerSample == 16) format->encoding = SampleEncoding::S16;
    else if (tag == 1 && w->wBitsPerSample == 24) format->encoding = SampleEncoding::S24;
    else if (tag == 1 && w->wBitsPerSample == 32) format->encoding = SampleEncoding::S32;
    else if (tag == 1 && w->wBitsPerSample == 8) format->encoding = SampleEncoding::U8;
    else return false;
    // Refuses samples padded in wider containers: 24-bit stereo must take 6 bytes a frame, not 8.
    // By now `format` is filled in, so only the result tells whether it holds.
    return format->BytesPerFrame() == w->nBlockAlign;
}
}  // namespace wasapi
