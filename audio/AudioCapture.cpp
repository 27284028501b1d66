#include "audio/AudioCapture.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>

#include "audio/AudioSamples.h"
#include "platform/SteadyClock.h"
#include "platform/TextConversion.h"

namespace {
// mingw-w64's headers declare these GUIDs without defining them for C++ users.
const CLSID kMMDeviceEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const IID kIMMDeviceEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const IID kIAudioClient = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
const IID kIAudioCaptureClient = {0xC8ADBD64, 0xE71E, 0x48A0, {0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17}};
const GUID kFloatSubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID kPcmSubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const PROPERTYKEY kFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};
constexpr REFERENCE_TIME kBufferHundredNs = 200 * 10000;  // 200 ms: room for a slow frame

template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The enumerator's devices in the order to list them: the default first.
struct DeviceList {
    IMMDeviceEnumerator* enumerator = nullptr;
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
        if (SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, &preferred))) preferred->GetId(&preferredId);
        IMMDeviceCollection* all = nullptr;
        UINT count = 0;
        if (SUCCEEDED(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &all))) all->GetCount(&count);
        for (UINT i = 0; i < count; ++i) {
            IMMDevice* device = nullptr;
            if (FAILED(all->Item(i, &device))) continue;
            LPWSTR id = nullptr;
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

// The capture format as plain PCM terms; false for one Tavrin does not read.
bool FormatOf(const WAVEFORMATEX* w, AudioFormat* format) {
    WORD tag = w->wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE && w->cbSize >= 22) {
        const GUID& sub = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w)->SubFormat;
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
    return format->BytesPerFrame() == w->nBlockAlign;
}

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

int PickCaptureDevice(const std::vector<std::string>& names, const std::string& wanted) {
    const std::string w = Lower(wanted);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Lower(names[i]) == w) return static_cast<int>(i);
    int found = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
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
        DeviceList list;
        if (list.Make(error)) names = list.names;
    }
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
    thread_ = std::thread(&AudioCapture::Run, this, deviceName);
    std::unique_lock<std::mutex> hold(lock_);
    // Opening a device takes a moment; one that never answers is given up on.
    if (!opened_signal_.wait_for(hold, std::chrono::seconds(10), [this] { return settled_; })) {
        error_ = "the audio device did not open within 10 s";
        stopping_ = true;
    }
    if (!error_.empty()) {
        *error = error_;
        hold.unlock();
        Stop();
        return false;
    }
    return true;
}

void AudioCapture::Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void AudioCapture::Run(std::string wanted) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IAudioClient* client = nullptr;
    IAudioCaptureClient* capture = nullptr;
    WAVEFORMATEX* mix = nullptr;
    AudioFormat format;
    bool opened = false;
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
                if (SUCCEEDED(hr)) hr = client->GetMixFormat(&mix);
                if (SUCCEEDED(hr) && !FormatOf(mix, &format)) hr = E_NOTIMPL;
                if (SUCCEEDED(hr)) hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, kBufferHundredNs, 0, mix, nullptr);
                UINT32 bufferFrames = 0;
                if (SUCCEEDED(hr)) hr = client->GetBufferSize(&bufferFrames);
                if (SUCCEEDED(hr)) hr = client->GetService(kIAudioCaptureClient, reinterpret_cast<void**>(&capture));
                if (SUCCEEDED(hr)) {
                    samples_.assign(std::max<UINT32>(bufferFrames, 1u), 0.0f);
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
        while (!stopping_ && SUCCEEDED(capture->GetNextPacketSize(&packet)) && packet > 0) {
            BYTE* data = nullptr;
            UINT32 frames = 0;
            DWORD flags = 0;
            if (FAILED(capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr))) {
                running = false;
                break;
            }
            at = SteadySeconds();
            if (flags & AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY) ++glitches_;
            std::size_t done = 0;
            while (done < frames) {
                if (held == samples_.size()) {  // full: what is held goes on first
                    reader_(context_, samples_.data(), held, format.sampleRate,
                            at - static_cast<double>(frames - done) / format.sampleRate);
                    held = 0;
                }
                const std::size_t n = std::min<std::size_t>(frames - done, samples_.size() - held);
                if (flags & AUDCLNT_BUFFERFLAGS_SILENT)
                    std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(held),
                              samples_.begin() + static_cast<std::ptrdiff_t>(held + n), 0.0f);
                else
                    ChannelToFloat(data + done * static_cast<std::size_t>(format.BytesPerFrame()), n, format, 0,
                                   samples_.data() + held);
                done += n;
                held += n;
            }
            capture->ReleaseBuffer(frames);
        }
        if (held > 0) reader_(context_, samples_.data(), held, format.sampleRate, at);
    }
    if (client) client->Stop();
    Release(capture);
    Release(client);
    if (mix) CoTaskMemFree(mix);
    if (SUCCEEDED(com)) CoUninitialize();
}
