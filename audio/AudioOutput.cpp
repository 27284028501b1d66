/*
 * Plays mono sound on the default output device from a thread of its own. Start launches that
 * thread and waits until Run reports, under lock_, that the device opened or why it did not. From
 * then on Play only stores the input rate and writes to the ring, while Run wakes every few
 * milliseconds, pulls from the ring through the resampler and fills the device's buffer. A failure
 * to open is told through error_, one during playback through lost_, which Problem returns.
 */
#include "audio/AudioOutput.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "audio/Wasapi.h"

namespace {
using namespace wasapi;
// A second at 48 kHz: more than a frame that stalls ever hands over at once.
constexpr std::size_t kRingSamples = 1u << 16;
// How much the device is kept ahead: a frame or so of sound, so that what is
// heard lags what the tiles show by about a frame.
constexpr REFERENCE_TIME kBufferHundredNs = 100 * 10000;
// At 48 kHz this is 1,920 frames, within the 100 ms (4,800 frames) asked of the device. With a
// poll every 5 ms there are several chances to top up before the device runs dry.
constexpr double kAheadSeconds = 0.04;
constexpr unsigned kPollMs = 5;

// Writes one float sample to every channel of a frame, in the device's encoding.
void WriteFrame(BYTE* at, float v, const AudioFormat& f) {
    // The integer encodings below rely on this range: a larger value would not fit their casts.
    v = std::clamp(v, -1.0f, 1.0f);
    for (int c = 0; c < f.channels; ++c) {
        switch (f.encoding) {
            case SampleEncoding::F32: reinterpret_cast<float*>(at)[c] = v; break;
            case SampleEncoding::S16: reinterpret_cast<std::int16_t*>(at)[c] = static_cast<std::int16_t>(v * 32767.0f); break;
            case SampleEncoding::S32:
                // Scaled as a double because a float cannot hold 2147483647: it would round up to
                // 2147483648, which a full-scale sample could not store in 32 signed bits.
                reinterpret_cast<std::int32_t*>(at)[c] = static_cast<std::int32_t>(static_cast<double>(v) * 2147483647.0);
                break;
            case SampleEncoding::S24: {
                // Three packed bytes per channel, lowest first: 0.5 becomes 4194303 (0x3FFFFF),
                // written as FF FF 3F.
                const auto s = static_cast<std::int32_t>(v * 8388607.0f);
                BYTE* b = at + 3 * c;
                b[0] = static_cast<BYTE>(s & 0xFF);
                b[1] = static_cast<BYTE>((s >> 8) & 0xFF);
                b[2] = static_cast<BYTE>((s >> 16) & 0xFF);
                break;
            }
            // Eight-bit PCM is unsigned with silence at 128, so -1 to 1 lands on 1 to 255.
            case SampleEncoding::U8: at[c] = static_cast<BYTE>(128 + static_cast<int>(v * 127.0f)); break;
        }
    }
}
}  // namespace

AudioOutput::AudioOutput() : ring_(kRingSamples) {}

bool AudioOutput::Start(std::string* error) {
    // Joins any earlier thread first, since assigning to a std::thread that is still joinable
    // terminates the program. This also makes Start work as a restart.
    Stop();
    stopping_ = false;
    {
        // Cleared before the new thread exists, so that the wait below cannot take the last
        // start's result for this one's.
        std::lock_guard<std::mutex> hold(lock_);
        settled_ = false;
        error_.clear();
        lost_.clear();
    }
    thread_ = std::thread(&AudioOutput::Run, this);
    std::unique_lock<std::mutex> hold(lock_);
    if (!wasapi::AwaitOpened(hold, settled_signal_, settled_, error_, stopping_, "the audio output")) {
        *error = error_;
        // Run needs lock_ to report its result, so joining it with the lock held could deadlock.
        hold.unlock();
        Stop();
        return false;
    }
    return true;
}

// Run sees the flag at its next turn and ends. A thread that ended by itself stays joinable, so
// Running() remains true until this is called; Problem() is what tells that playback has ended.
void AudioOutput::Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    deviceRate_ = 0;
}

std::string AudioOutput::Problem() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lost_;
}

void AudioOutput::Play(const float* samples, std::size_t count, int rate) {
    // The stored rate applies to everything in the ring, samples already waiting included.
    if (!Running() || rate <= 0) return;
    inputRate_.store(rate, std::memory_order_relaxed);
    ring_.Write(samples, count);
}

void AudioOutput::Run() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    WAVEFORMATEX* mix = nullptr;
    AudioFormat format;
    UINT32 bufferFrames = 0;
    // Each step runs only if the one before succeeded, so hr keeps the first failure and the
    // pointers not reached stay null for the cleanup at the end.
    HRESULT hr = CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIMMDeviceEnumerator,
                                  reinterpret_cast<void**>(&enumerator));
    if (SUCCEEDED(hr)) hr = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    if (SUCCEEDED(hr)) hr = device->Activate(kIAudioClient, CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&client));
    if (SUCCEEDED(hr)) hr = client->GetMixFormat(&mix);
    // A mix format that WriteFrame has no encoding for counts as a failure to open.
    if (SUCCEEDED(hr) && !FormatOf(mix, &format)) hr = E_NOTIMPL;
    if (SUCCEEDED(hr)) hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kBufferHundredNs, 0, mix, nullptr);
    if (SUCCEEDED(hr)) hr = client->GetBufferSize(&bufferFrames);
    if (SUCCEEDED(hr)) hr = client->GetService(kIAudioRenderClient, reinterpret_cast<void**>(&render));
    if (SUCCEEDED(hr)) hr = client->Start();
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (FAILED(hr)) error_ = "the default audio output did not open (error " + std::to_string(hr) + ")";
        else deviceRate_ = format.sampleRate;
        // Set on failure as well as on success, so that Start returns at once instead of waiting
        // for its timeout.
        settled_ = true;
        settled_signal_.notify_all();
    }
    // What was handed over before this start belongs to another time.
    std::vector<float> mono(bufferFrames ? bufferFrames : 1u), stale(4096);
    while (ring_.Read(stale.data(), stale.size()) > 0) {
    }
    Resampler resampler;
    const auto ahead = static_cast<UINT32>(kAheadSeconds * format.sampleRate);
    while (SUCCEEDED(hr) && !stopping_) {
        Sleep(kPollMs);
        UINT32 padding = 0;
        if (FAILED(hr = client->GetCurrentPadding(&padding))) break;
        // Padding is what the device has yet to play. At 48 kHz, 1,700 frames queued of the 1,920
        // wanted means 220 are written now.
        if (padding >= ahead) continue;
        const UINT32 frames = std::min(ahead - padding, bufferFrames - padding);
        BYTE* data = nullptr;
        // When GetBuffer fails, the loop's own test of hr ends it.
        if (frames == 0 || FAILED(hr = render->GetBuffer(frames, &data))) continue;
        const int rate = inputRate_.load(std::memory_order_relaxed);
        // Input samples per output frame: 44,100 Hz into a 48,000 Hz device gives 0.91875. Before
        // the first Play the rate is 0 and the step does not matter, as the ring gives only
        // silence.
        const double step = rate > 0 ? static_cast<double>(rate) / format.sampleRate : 1.0;
        // A clock that runs ahead of the device's piles sound up: what lags
        // more than a fifth of a second is skipped, not heard ever later.
        for (std::size_t most = static_cast<std::size_t>(rate > 0 ? rate / 5 : 9600); ring_.Waiting() > most;)
            ring_.Read(stale.data(), std::min(stale.size(), ring_.Waiting() - most));
        // An empty ring makes the pull return false, which the resampler turns into silence. It
        // keeps its position between turns, so consecutive buffers join without a jump.
        resampler.Run(step, mono.data(), frames, [&](float* v) { return ring_.Read(v, 1) == 1; });
        for (UINT32 i = 0; i < frames; ++i)
            WriteFrame(data + static_cast<std::size_t>(i) * format.BytesPerFrame(), mono[i], format);
        hr = render->ReleaseBuffer(frames, 0);
    }
    // An empty error_ means the device did open, so the failure came during playback. A failure to
    // open is already reported through Start.
    if (FAILED(hr) && !stopping_) {
        std::lock_guard<std::mutex> hold(lock_);
        if (error_.empty())
            lost_ = hr == AUDCLNT_E_DEVICE_INVALIDATED ? "the audio output has gone away"
                                                       : "the audio output stopped (error " + std::to_string(hr) + ")";
    }
    if (client) client->Stop();
    Release(render);
    Release(client);
    Release(device);
    Release(enumerator);
    if (mix) CoTaskMemFree(mix);
    // Balances only a CoInitializeEx that succeeded, and comes after the last interface is
    // released.
    if (SUCCEEDED(com)) CoUninitialize();
}
