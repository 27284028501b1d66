/*
 * Decodes a sound file into one vector of mono floats. It asks a Media Foundation source reader
 * for the first audio stream as 32-bit float samples, checks the format the reader settled on,
 * then reads until the end-of-stream flag, averaging each frame's channels. The reader is created
 * and released under one shared mutex, while the decoding in between runs without it. Errors
 * return through Fail, and the sample rate is written only on success.
 */
#include "audio/DecodedAudio.h"

#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <cstdio>
#include <cstring>

#include "platform/MediaFoundation.h"
#include "platform/TextConversion.h"

namespace {
// Nulls the pointer, so releasing it again, or one that was never set, does nothing.
template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

constexpr DWORD kAudio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);

bool Fail(std::string* error, const std::string& why, HRESULT hr) {
    char code[16];
    // Ten characters and the terminator, as in 0x80004005, fit the 16 bytes.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
    *error = why + " (" + code + ")";
    return false;
}

// Owns the source reader, so that each early return releases it, under the same mutex that guards
// its creation.
struct Reader {
    IMFSourceReader* reader = nullptr;
    ~Reader() {
        std::lock_guard<std::mutex> one(MediaFoundationReaderLifetimes());
        Release(reader);
    }
};
}  // namespace

bool DecodeAudioFile(const std::string& path, std::size_t mostSamples, std::vector<float>* mono, int* sampleRate,
                     std::string* error) {
    // Declared outside the locked block on purpose: on an early return from that block the lock is
    // let go before this destructor takes it again. Declared after the lock, it would try to lock
    // a mutex its own thread already holds.
    Reader r;
    {
        std::lock_guard<std::mutex> one(MediaFoundationReaderLifetimes());
        HRESULT hr = StartMediaFoundationOnce();
        if (FAILED(hr)) return Fail(error, "Media Foundation did not start", hr);
        hr = MFCreateSourceReaderFromURL(Utf8ToWide(path).c_str(), nullptr, &r.reader);
        if (FAILED(hr)) return Fail(error, "Windows cannot open it as a sound file", hr);
    }
    // Streams are switched off first so that only the sound is read and decoded, not a video
    // stream beside it. Selecting the audio stream then fails when the file has none.
    r.reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
    HRESULT hr = r.reader->SetStreamSelection(kAudio, TRUE);
    if (FAILED(hr)) return Fail(error, "it holds no sound", hr);
    IMFMediaType* wanted = nullptr;
    MFCreateMediaType(&wanted);
    if (!wanted) return Fail(error, "Media Foundation made no media type", E_OUTOFMEMORY);
    wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    // Only the kind and the sample type are asked for; the reader completes the rest, which is why
    // the channels and rate are read back below.
    wanted->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_Float);
    hr = r.reader->SetCurrentMediaType(kAudio, nullptr, wanted);
    Release(wanted);
    if (FAILED(hr)) return Fail(error, "no decoder on this system gives its sound as samples", hr);
    IMFMediaType* current = nullptr;
    if (FAILED(hr = r.reader->GetCurrentMediaType(kAudio, &current))) return Fail(error, "its sound's format is unknown", hr);
    // A missing channel count or rate becomes 0 and is refused by the checks below, while a
    // missing bit depth is taken as the 32 that was asked for.
    const UINT32 channels = MFGetAttributeUINT32(current, MF_MT_AUDIO_NUM_CHANNELS, 0);
    const UINT32 rate = MFGetAttributeUINT32(current, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
    const UINT32 bits = MFGetAttributeUINT32(current, MF_MT_AUDIO_BITS_PER_SAMPLE, 32);
    Release(current);
    // The loop below copies exactly 4 bytes per value, so no other sample size may pass.
    if (channels < 1 || channels > 64 || bits != 32)
        return Fail(error, "its sound comes as " + std::to_string(channels) + " channels of " + std::to_string(bits) + "-bit samples",
                    E_UNEXPECTED);
    if (rate < 8000 || rate > 384000)
        return Fail(error, "its sample rate of " + std::to_string(rate) + " Hz is outside 8,000 to 384,000", E_UNEXPECTED);
    mono->clear();
    for (;;) {
        DWORD flags = 0;
        IMFSample* sample = nullptr;
        hr = r.reader->ReadSample(kAudio, 0, nullptr, &flags, nullptr, &sample);
        if (FAILED(hr)) {
            Release(sample);
            return Fail(error, "decoding it failed", hr);
        }
        // The channel count and rate were read once, before the loop, and would no longer fit the
        // data.
        if (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED) {
            Release(sample);
            return Fail(error, "its sound changes format part-way", E_UNEXPECTED);
        }
        // ReadSample can succeed without a sample, for instance at the end of the stream.
        if (sample) {
            IMFMediaBuffer* buffer = nullptr;
            BYTE* data = nullptr;
            DWORD length = 0;
            if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer)) && SUCCEEDED(buffer->Lock(&data, nullptr, &length))) {
                // Frames, not values: 4,096 bytes of stereo are 512 frames.
                const std::size_t frames = length / (4u * channels);
                // Checked before the vector grows, so memory stays bounded by the limit. The limit
                // counts mono samples, one per frame whatever the number of channels.
                if (mono->size() + frames > mostSamples) {
                    buffer->Unlock();
                    Release(buffer);
                    Release(sample);
                    mono->clear();
                    return Fail(error, "it is longer than Tavrin holds in memory", E_OUTOFMEMORY);
                }
                const std::size_t at = mono->size();
                mono->resize(at + frames);
                for (std::size_t i = 0; i < frames; ++i) {
                    // Averaged, not just summed, so that full-scale channels stay within -1 to 1:
                    // 1.0 and 0.5 give 0.75.
                    float sum = 0.0f;
                    for (UINT32 c = 0; c < channels; ++c) {
                        float v;
                        std::memcpy(&v, data + (i * channels + c) * 4u, 4);
                        sum += v == v ? v : 0.0f;  // a NaN is silence
                    }
                    (*mono)[at + i] = sum / static_cast<float>(channels);
                }
                buffer->Unlock();
            }
            Release(buffer);
            Release(sample);
        }
        // Tested after the sample is used, so that data arriving with the flag is kept.
        if (flags & MF_SOURCE_READERF_ENDOFSTREAM) break;
    }
    if (mono->empty()) return Fail(error, "it holds no samples", E_UNEXPECTED);
    *sampleRate = static_cast<int>(rate);
    return true;
}
