/*
 * Runs a capture thread that opens a WASAPI device, polls it and passes its first channel to the
 * reader, while Start, Stop and Problem deal with it from the caller's side. Start launches the
 * thread and waits for Run to publish a name or an error under lock_. Samples then go from the
 * device's packets into samples_ and on to the reader, and a device failure goes into lost_, which
 * Problem copies out. Stop raises stopping_ and joins; Start calls it first, so one object never
 * has two threads.
 */
#include "audio/AudioCapture.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

#include "audio/AudioSamples.h"
#include "audio/Wasapi.h"
#include "platform/SteadyClock.h"
#include "platform/TextConversion.h"

namespace {
using namespace wasapi;
constexpr REFERENCE_TIME kBufferHundredNs = 200 * 10000;  // 200 ms: room for a slow frame

// The enumerator's devices in the order to list them: the default first.
struct DeviceList {
    IMMDeviceEnumerator* enumerator = nullptr;
    // Owned references, released in the destructor. devices[i] is called names[i], so both vectors
    // must change together.
    std::vector<IMMDevice*> devices;
    std::vector<std::string> names;
    ~DeviceList() {
        for (IMMDevice*& d : devices) Release(d);
        Release(enumerator);
    }
    bool Make(std::string* error) {
        HRESULT hr = CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIMMDeviceEnumerator,
                                      reinterpret_cast<void**>(&enumerator));
        if (FAILED(hr)) {
            *error = "the system has no audio devices to offer (MMDeviceEnumerator: error " + std::to_string(hr) + ")";
            return false;
        }
        IMMDevice* preferred = nullptr;
        LPWSTR preferredId = nullptr;
        // Without a default device preferredId stays null, nothing counts as preferred, and the
        // system's own order stands.
        if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, &preferred))) preferred->GetId(&preferredId);
        IMMDeviceCollection* all = nullptr;
        UINT count = 0;
        if (SUCCEEDED(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &all))) all->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* device = nullptr;
            if (FAILED(all->Item(i, &device))) continue;
            LPWSTR id = nullptr;
            // With no preferredId the id is never fetched and stays null, which CoTaskMemFree
            // accepts.
            const bool isPreferred = preferredId && SUCCEEDED(device->GetId(&id)) && wcscmp(id, preferredId) == 0;
            CoTaskMemFree(id);
            const std::string name = NameOf(device);
            if (isPreferred) {
                devices.insert(devices.begin(), device);
                names.insert(names.begin(), name);
            } else {
                devices.push_back(device);
                names.push_back(name);
            }
        }
        Release(all);
        Release(preferred);
        CoTaskMemFree(preferredId);
        return true;
    }
    static std::string NameOf(IMMDevice* device) {
        IPropertyStore* store = nullptr;
        std::string name;
        if (SUCCEEDED(device->OpenPropertyStore(STGM_READ, &store))) {
            PROPVARIANT value;
            PropVariantInit(&value);
            if (SUCCEEDED(store->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR)
                name = WideToUtf8(value.pwszVal);
            PropVariantClear(&value);
            Release(store);
        }
        return name;
    }
};

// Folds ASCII letters only; the bytes of other UTF-8 characters pass through unchanged, so those
// must match exactly.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

// The equal name is looked for first, so "mic" picks "Mic" although "Mic 2" contains it too. With
// only "USB Mic" and "Mic 2" it is ambiguous and gives -1.
int PickCaptureDevice(const std::vector<std::string>& names, const std::string& wanted) {
    const std::string w = Lower(wanted);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Lower(names[i]) == w) return static_cast<int>(i);
    int found = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty text is found in every name, so it must not count as a partial match.
        if (w.empty() || Lower(names[i]).find(w) == std::string::npos) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(i);
    }
    return found;
}

std::vector<std::string> CaptureDeviceNames(std::string* error) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<std::string> names;
    {
        // The inner block releases the list's COM pointers before CoUninitialize runs.
        DeviceList list;
        if (list.Make(error)) names = list.names;
    }
    // Only a successful CoInitializeEx, S_FALSE included, may be balanced; it fails on a thread
    // already in another COM mode.
    if (SUCCEEDED(com)) CoUninitialize();
    return names;
}

bool AudioCapture::Start(const std::string& deviceName, Reader reader, void* context, std::string* error) {
    Stop();
    reader_ = reader;
    context_ = context;
    stopping_ = false;
    settled_ = false;
    error_.clear();
    lost_.clear();
    // The thread reads reader_ and context_ without the lock, so they are set before it exists.
    thread_ = std::thread(&AudioCapture::Run, this, deviceName);
    std::unique_lock<std::mutex> hold(lock_);
    if (!AwaitOpened(hold, opened_signal_, settled_, error_, stopping_, "the audio device")) {
        *error = error_;
        // Stop takes lock_ itself and joins a thread that may want it, so holding it here would
        // deadlock.
        hold.unlock();
        Stop();
        return false;
    }
    return true;
}

// Must not be called from the reader, which runs on the thread being joined. lost_ is cleared
// after the join so that a last report from the thread cannot outlive it.
void AudioCapture::Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> hold(lock_);
    lost_.clear();
}

std::string AudioCapture::Problem() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lost_;
}

void AudioCapture::Run(std::string wanted) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IAudioClient* client = nullptr;
    IAudioCaptureClient* capture = nullptr;
    WAVEFORMATEX* mix = nullptr;
    AudioFormat format;
    bool opened = false;
    // Sets name, error and flag under one lock, so the waiting Start sees them together. Each way
    // through the opening below must call it once.
    auto settle = [this](const std::string& error, const std::string& name) {
        std::lock_guard<std::mutex> hold(lock_);
        error_ = error;
        opened_ = name;
        settled_ = true;
        opened_signal_.notify_all();
    };
    {
        DeviceList list;
        std::string error;
        if (!list.Make(&error)) {
            settle(error, "");
        } else if (list.devices.empty()) {
            settle("the system has no audio capture device", "");
        } else {
            const int pick = wanted.empty() ? 0 : PickCaptureDevice(list.names, wanted);
            if (pick < 0) {
                std::string known;
                for (const std::string& n : list.names) known += (known.empty() ? "\"" : ", \"") + n + "\"";
                settle("no audio capture device is called \"" + wanted + "\" (there are " + known + ")", "");
            } else {
                HRESULT hr = list.devices[static_cast<std::size_t>(pick)]->Activate(kIAudioClient, CLSCTX_ALL, nullptr,
                                                                                  reinterpret_cast<void**>(&client));
                // Each step runs only if the ones before it succeeded, so hr ends as the first
                // failure. A mix format that FormatOf refuses joins the chain as E_NOTIMPL.
                if (SUCCEEDED(hr)) hr = client->GetMixFormat(&mix);
                if (SUCCEEDED(hr) && !FormatOf(mix, &format)) hr = E_NOTIMPL;
                if (SUCCEEDED(hr)) hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kBufferHundredNs, 0, mix, nullptr);
                UINT32 bufferFrames = 0;
                if (SUCCEEDED(hr)) hr = client->GetBufferSize(&bufferFrames);
                if (SUCCEEDED(hr)) hr = client->GetService(kIAudioCaptureClient, reinterpret_cast<void**>(&capture));
                if (SUCCEEDED(hr)) {
                    // At least one sample long: with a size of 0 the copy loop below would never
                    // advance.
                    samples_.assign(std::max<UINT32>(bufferFrames, 1u), 0.0f);
                    // Counts opening as a packet, so that AudioInput::Problem times a quiet device
                    // from here.
                    lastPacketMs_ = static_cast<std::int64_t>(SteadySeconds() * 1000.0);
                    sampleRate_ = format.sampleRate;
                    hr = client->Start();
                }
                const std::string name = list.names[static_cast<std::size_t>(pick)];
                if (FAILED(hr))
                    settle("the audio device \"" + name + "\" did not open (error " + std::to_string(hr) + ")", name);
                else
                    settle("", name);
                opened = SUCCEEDED(hr);
            }
        }
    }
    bool running = opened;
    while (running && !stopping_) {
        Sleep(kPollMs);
        // Everything queued is taken before it is handed on: the last sample
        // was captured about now, and the ones before it lie behind it in
        // time, however many packets had piled up.
        std::size_t held = 0;
        double at = 0.0;
        UINT32 packet = 0;
        HRESULT hr = S_OK;
        while (!stopping_ && SUCCEEDED(hr = capture->GetNextPacketSize(&packet)) && packet > 0) {
            BYTE* data = nullptr;
            UINT32 frames = 0;
            DWORD flags = 0;
            if (FAILED(hr = capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr))) break;
            at = SteadySeconds();
            lastPacketMs_ = static_cast<std::int64_t>(at * 1000.0);
            if (flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) ++glitches_;
            std::size_t done = 0;
            while (done < frames) {
                if (held == samples_.size()) {  // full: what is held goes on first
                    // The held samples end where the uncopied frames begin. With room for 1,000,
                    // 800 held and a 480-frame packet at 48,000 Hz, 200 are copied and 280 remain,
                    // so the end is about 5.8 ms before `at`.
                    reader_(context_, samples_.data(), held, format.sampleRate,
                            at - static_cast<double>(frames - done) / format.sampleRate);
                    held = 0;
                }
                const std::size_t n = std::min<std::size_t>(frames - done, samples_.size() - held);
                // A packet flagged silent has to be taken as zeros whatever its data holds.
                if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
                    std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(held),
                              samples_.begin() + static_cast<std::ptrdiff_t>(held + n), 0.0f);
                else
                    ChannelToFloat(data + done * static_cast<std::size_t>(format.BytesPerFrame()), n, format, 0,
                                   samples_.data() + held);
                done += n;
                held += n;
            }
            // Comes after the copying, because `data` is not valid once the packet is released.
            capture->ReleaseBuffer(frames);
        }
        // Also reached after a failure or a stop, so samples already taken are still delivered.
        if (held > 0) reader_(context_, samples_.data(), held, format.sampleRate, at);
        // A device unplugged, disabled or taken away answers with an error from then on.
        if (FAILED(hr)) {
            std::lock_guard<std::mutex> hold(lock_);
            lost_ = hr == AUDCLNT_E_DEVICE_INVALIDATED
                        ? "the audio device \"" + opened_ + "\" has gone away"
                        : "the audio device \"" + opened_ + "\" stopped answering (error " + std::to_string(hr) + ")";
            // The thread ends but stays joinable, so Running() remains true until Stop.
            running = false;
        }
    }
    if (client) client->Stop();
    Release(capture);
    Release(client);
    if (mix) CoTaskMemFree(mix);
    if (SUCCEEDED(com)) CoUninitialize();
}
