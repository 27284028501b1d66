// A block that records every call it receives, in order, and answers with
// whatever a test configured. Built in variants that lack chosen exports.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <d3d11.h>

#include "block/BlockExports.h"
#include "tests/blocks/RecorderControl.h"


namespace {
// One configured property. The texts are copies of what the spec pointed to, and the getters read
// these copies; from spec they take just numbers and flags, because its own text pointers may no
// longer be valid once Recorder_AddProperty has returned.
struct Property {
    std::string id, name, group, type, value;
    bool hasEnums = false;
    std::string enums;
    RecorderPropertySpec spec;
    std::vector<float> arrayValues;
    std::wstring unicodeValue;
    bool hasUnicode = false;
};
// allActive stands for a null list of ids, which is not the same as an empty one: that layer has
// no active property.
struct Layer {
    std::string guid;
    bool allActive = true;
    std::vector<std::string> active;
};

// All that the recorder knows, in one object, so Recorder_Reset can replace it whole. The tests
// fill it through the Recorder_ exports and the host's calls then read it. There is no lock, so
// calls that touch it must not run at the same time.
struct State {
    std::vector<std::string> log;
    bool logging = true;
    // Answers by name, read through Result. Besides entry points it holds switches that are no
    // function, such as "render-busy-us" and "spoil-arrays".
    std::map<std::string, long long> results;
    // Options by name. For "paint-sampled", "paint-time" and "paint-trail" the presence of the key
    // is what counts, so an empty text turns them on too.
    std::map<std::string, std::string> texts;
    std::map<std::string, ID3D11Texture2D*> images;  // the last texture each image input was handed
    bool sampledFirst = false;  // the first point sampled this render, as RGBA8
    unsigned sampledColour = 0;
    double time = 0.0;  // the last MorvaneSetTime
    double trail[4] = {};  // the last four render times, for "paint-trail"
    long long renders = 0;
    std::vector<Property> properties;
    std::vector<Layer> layers;
    int changedCount = 0;
    RecorderHook releaseHook = nullptr;
    int nextHandle = 1;
    int currentDocument = 0;
    ID3D11DeviceContext* context = nullptr;
    BlockLogCallbackFn logCallback = nullptr;
    std::string mirror;  // every line is also appended to this file
};
// Built at the first call, which can be as early as DllMain. Pointers to its properties, layers or
// log lines do not survive Recorder_Reset.
State& S() {
    static State state;
    return state;
}

void Record(const char* format, ...) {
    if (!S().logging) return;
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    S().log.emplace_back(line);
    if (!S().mirror.empty()) {
        // Opened and closed for each line, so a line is in the file before the call goes on. A
        // process that dies in the middle of a call leaves its last line there, and another
        // process can read along.
        if (std::FILE* file = std::fopen(S().mirror.c_str(), "ab")) {
            std::fprintf(file, "%s\n", line);
            std::fclose(file);
        }
    }
}

// Returns what a test set for the name, or the fallback. A stored 0 counts as an answer, which is
// how a test makes an entry point return 0.
long long Result(const char* entryPoint, long long fallback) {
    auto it = S().results.find(entryPoint);
    return it == S().results.end() ? fallback : it->second;
}

// Writes like a careless block would: as much as the buffer holds, the
// terminating zero only when there is room for it.
void WriteText(char* out, std::size_t capacity, const std::string& text) {
    const std::size_t n = text.size() < capacity ? text.size() : capacity;
    std::memcpy(out, text.data(), n);
    if (n < capacity) out[n] = '\0';
}

// The first property with the id wins when two share it. The pointer goes into a vector, so it
// must not be kept across Recorder_AddProperty.
Property* Find(const char* id) {
    for (Property& p : S().properties)
        if (p.id == id) return &p;
    return nullptr;
}

// A word in place of the address keeps log lines the same from run to run, so they can be compared
// as text.
const char* Ptr(const void* p) { return p ? "ptr" : "null"; }

// Used by the array setters alone, which some variants leave out; hence maybe_unused. At most 64
// values are written so that the line fits Record's buffer: 70 values give 64 and then ",...".
[[maybe_unused]] std::string FloatList(const float* values, int count) {
    std::string text;
    char piece[64];
    for (int i = 0; i < count && i < 64; ++i) {
        std::snprintf(piece, sizeof piece, i ? ",%g" : "%g", static_cast<double>(values[i]));
        text += piece;
    }
    if (count > 64) text += ",...";
    return text;
}

// Colour a document clears its target to, by handle.
void DocumentColour(int handle, float rgba[4]) {
    static const float palette[][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}};
    // Adding 5 keeps handle 0, the state before a document is chosen, inside the table: it gives
    // index 4. Handle 1 gives index 0, red, and handle 6 comes round to red again.
    const float* c = palette[(handle - 1 + 5) % 5];
    for (int i = 0; i < 4; ++i) rgba[i] = c[i];
}
}  // namespace

// ---- control exports used by the tests ----

MORVANE_EXPORT void Recorder_Reset() {
    // The context arrives with MorvaneInitRenderDeviceD3D11 and the mirror path with DllMain, so a
    // reset must carry both over; otherwise later renders would paint nothing and the mirror file
    // would get no more lines. The log callback and the release hook are dropped, and handles
    // start at 1 again.
    ID3D11DeviceContext* context = S().context;
    const std::string mirror = S().mirror;
    S() = State();
    S().context = context;
    S().mirror = mirror;
}
MORVANE_EXPORT int Recorder_LogCount() { return static_cast<int>(S().log.size()); }
// i must lie from 0 to Recorder_LogCount() - 1; it is not checked. The text belongs to the log and
// should be copied before the next call is recorded, as a growing vector may move its strings.
MORVANE_EXPORT const char* Recorder_LogLine(int i) { return S().log[static_cast<std::size_t>(i)].c_str(); }
MORVANE_EXPORT void Recorder_SetResult(const char* entryPoint, long long value) { S().results[entryPoint] = value; }
// "clear-log" is a command and is not stored: it empties the log while the rest of the
// configuration stays, unlike Recorder_Reset.
MORVANE_EXPORT void Recorder_SetText(const char* key, const char* text) {
    if (std::strcmp(key, "clear-log") == 0)
        S().log.clear();
    else
        S().texts[key] = text;
}
MORVANE_EXPORT void Recorder_AddProperty(const RecorderPropertySpec* spec) {
    Property p;
    p.spec = *spec;
    p.id = spec->id;
    p.name = spec->name;
    p.group = spec->group;
    p.type = spec->type;
    p.value = spec->value;
    p.hasEnums = spec->enums != nullptr;
    if (spec->enums) p.enums = spec->enums;
    if (spec->arrayValues) p.arrayValues.assign(spec->arrayValues, spec->arrayValues + spec->arrayValueCount);
    p.hasUnicode = spec->unicodeValue != nullptr;
    if (spec->unicodeValue) p.unicodeValue = spec->unicodeValue;
    S().properties.push_back(p);
}
MORVANE_EXPORT void Recorder_AddLayer(const char* guid, const char* activeIds) {
    Layer layer;
    layer.guid = guid;
    layer.allActive = activeIds == nullptr;
    if (activeIds) {
        std::string list = activeIds, item;
        // The added comma closes the last item, and empty items are dropped: "a,,b" gives "a" and
        // "b". Blanks are not trimmed, so they become part of the id.
        for (char c : list + ",") {
            if (c == ',') {
                if (!item.empty()) layer.active.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
    }
    S().layers.push_back(layer);
}
MORVANE_EXPORT void Recorder_SetChangedCount(int count) { S().changedCount = count; }
MORVANE_EXPORT void Recorder_SetLogging(int on) { S().logging = on != 0; }
MORVANE_EXPORT void Recorder_SetReleaseHook(RecorderHook hook) { S().releaseHook = hook; }

namespace {
DWORD WINAPI LogFromOwnThread(void*) {
    S().logCallback(3, 4, "worker.cpp", 7, "from the block's own thread");
    return 0;
}
}  // namespace

// Sends log messages of one kind through the callback the host gave.
MORVANE_EXPORT void Recorder_SendLog(const char* kind) {
    BlockLogCallbackFn log = S().logCallback;
    // After Recorder_Reset there is no callback until the host registers one again, and nothing is
    // sent.
    if (!log) return;
    const std::string k = kind;
    if (k == "frame") log(1, 2, "recorder.cpp", 42, "from the frame thread");
    if (k == "thread") {
        HANDLE thread = CreateThread(nullptr, 0, LogFromOwnThread, nullptr, 0, nullptr);
        // Waiting keeps the message inside this call, so it has arrived when the caller goes on.
        // The callback must therefore not wait for the calling thread.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    if (k == "no_nul") {
        // 100 bytes of text that end where readable memory ends, with no NUL.
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const SIZE_T page = info.dwPageSize;
        char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        // Guards the second page: with 4096-byte pages the text fills bytes 3996 to 4095, and
        // reading byte 4096 faults. A callback that looks for a NUL runs into it.
        VirtualProtect(pages + page, page, PAGE_NOACCESS, &old);
        std::memset(pages + page - 100, 'x', 100);
        log(0, 0, pages + page - 100, 1, pages + page - 100);
        VirtualFree(pages, 0, MEM_RELEASE);
    }
    if (k == "huge") {
        std::string text(1 << 20, 'y');
        log(0, 0, "recorder.cpp", 2, text.c_str());
    }
    // The bytes FF and C0 never occur in valid UTF-8.
    if (k == "invalid") log(0, 0, "recorder.cpp", 3, "bad \xFF\xC0 bytes");
    if (k == "many")
        for (int i = 0; i < 10050; ++i) log(0, 0, "", 0, ("line " + std::to_string(i)).c_str());
}

namespace {
std::vector<std::string> SplitTabs(const std::string& line) {
    // Starting with one empty field means f[0] exists even for an empty line. Carriage returns are
    // dropped, so a file with CRLF line ends reads the same.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t') fields.emplace_back();
        else if (c != '\r') fields.back() += c;
    }
    return fields;
}
}  // namespace

// The same configuration the control exports make, from a file: how a test
// sets up a recorder that runs in a process the test cannot call into.
//   property <tab> id <tab> type <tab> value <tab> enums or - <tab> array count <tab> range min,max or -
//            [<tab> DMX offset [<tab> readable]]
//   layer <tab> guid <tab> active ids or -
//   result <tab> entry point <tab> value
//   changed <tab> count
//   text <tab> key <tab> text         (as Recorder_SetText)
MORVANE_EXPORT void Recorder_ApplySetup(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return;
    char buffer[4096];
    // A line longer than 4095 characters comes in pieces, and each piece is read as a line of its
    // own.
    while (std::fgets(buffer, sizeof buffer, file)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        const std::vector<std::string> f = SplitTabs(line);
        if (f[0] == "property" && f.size() >= 7) {
            // at[0] is the id, so at[5], the range, is f[6]: that is why seven fields are the
            // least. The optional at[6] and at[7] need eight and nine. The strings live in f until
            // the loop turns, which is long enough for Recorder_AddProperty.
            const std::string* at = &f[1];  // the property copies the texts these point to
            RecorderPropertySpec spec;
            spec.id = spec.name = at[0].c_str();
            spec.type = at[1].c_str();
            spec.value = at[2].c_str();
            spec.enums = at[3] == "-" ? nullptr : at[3].c_str();
            spec.arrayCount = std::atoi(at[4].c_str());
            if (at[5] != "-") {
                spec.writesRange = 1;
                std::sscanf(at[5].c_str(), "%f,%f", &spec.rangeMin, &spec.rangeMax);
            }
            if (f.size() >= 8) spec.dmxOffset = std::atoi(at[6].c_str());
            if (f.size() >= 9) spec.readable = std::atoi(at[7].c_str());
            Recorder_AddProperty(&spec);
        } else if (f[0] == "layer" && f.size() >= 3) {
            Recorder_AddLayer(f[1].c_str(), f[2] == "-" ? nullptr : f[2].c_str());
        } else if (f[0] == "result" && f.size() >= 3) {
            Recorder_SetResult(f[1].c_str(), std::atoll(f[2].c_str()));
        } else if (f[0] == "text" && f.size() >= 3) {
            Recorder_SetText(f[1].c_str(), f[2].c_str());
        } else if (f[0] == "changed" && f.size() >= 2) {
            Recorder_SetChangedCount(std::atoi(f[1].c_str()));
        }
    }
    std::fclose(file);
}

// Loaded by a process of its own, the recorder is set up from the file the
// test named and tells the test what it records through another file.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char path[MAX_PATH];
    // The call returns 0 for an unset variable and the needed size when the text does not fit.
    // Subtracting 1 from the unsigned result makes 0 wrap to the largest value, so one comparison
    // refuses both: with MAX_PATH 260, lengths 1 to 259 pass.
    if (GetEnvironmentVariableA("TAVRIN_RECORDER_LOG", path, MAX_PATH) - 1 < MAX_PATH - 1) S().mirror = path;
    if (GetEnvironmentVariableA("TAVRIN_RECORDER_SETUP", path, MAX_PATH) - 1 < MAX_PATH - 1) Recorder_ApplySetup(path);
    return TRUE;
}

// ---- the block interface ----

#ifndef RECORDER_NO_CREATE
MORVANE_EXPORT int MorvaneCreate(const char* options) {
    Record("MorvaneCreate \"%s\"", options);
    return static_cast<int>(Result("MorvaneCreate", 1));
}
#endif
MORVANE_EXPORT void MorvaneRelease() {
    Record("MorvaneRelease");
    // Runs after the line is logged and before control returns to the host. The state is kept, so
    // the log can still be read after a release.
    if (S().releaseHook) S().releaseHook();
}
// With the text "sample-image" set to "id:x,y;x,y..." (several inputs with
// "|" between), each render logs the pixels of the texture each input was
// last handed: "image id x,y RRGGBBAA" for format 28 (R in the low byte of
// the number), "image id x,y h:R,G,B,A" (half floats in hex) for format 10,
// and the size: "image id size W x H".
static void SampleImage(const std::string& spec, bool first);
static void SampleImages() {
    const auto text = S().texts.find("sample-image");
    if (text == S().texts.end() || !S().context) return;
    std::size_t at = 0;
    // "a:0,0|b:1,1" gives "a:0,0" with first set, then "b:1,1" without. The first input alone
    // supplies the colour for "paint-sampled".
    for (bool first = true; at <= text->second.size(); first = false) {
        std::size_t end = text->second.find('|', at);
        if (end == std::string::npos) end = text->second.size();
        SampleImage(text->second.substr(at, end - at), first);
        at = end + 1;
    }
}

static void SampleImage(const std::string& spec, bool firstInput) {
    const std::size_t colon = spec.find(':');
    const auto image = S().images.find(spec.substr(0, colon));
    // Skips a piece with no colon, an input that was never handed a texture and one last handed
    // null.
    if (colon == std::string::npos || image == S().images.end() || !image->second) return;
    ID3D11Texture2D* source = image->second;
    D3D11_TEXTURE2D_DESC desc;
    source->GetDesc(&desc);
    Record("image %s size %u x %u", image->first.c_str(), desc.Width, desc.Height);
    ID3D11Device* device = nullptr;
    S().context->GetDevice(&device);
    // Starts from the source's description because a copy needs a matching format; the size
    // shrinks to one pixel. Staging with read access is what lets the CPU map it, and a staging
    // texture must have no bind flags.
    D3D11_TEXTURE2D_DESC one = desc;
    one.Width = one.Height = 1;
    one.MipLevels = one.ArraySize = 1;
    one.Usage = D3D11_USAGE_STAGING;
    one.BindFlags = 0;
    one.MiscFlags = 0;
    one.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    if (device) device->CreateTexture2D(&one, nullptr, &staging);
    for (std::size_t at = colon + 1; staging && at < spec.size();) {
        std::size_t end = spec.find(';', at);
        if (end == std::string::npos) end = spec.size();
        unsigned x = 0, y = 0;
        // A point outside the texture or one that cannot be parsed is passed over without a line.
        if (std::sscanf(spec.c_str() + at, "%u,%u", &x, &y) == 2 && x < desc.Width && y < desc.Height) {
            const D3D11_BOX box = {x, y, 0, x + 1, y + 1, 1};
            S().context->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, &box);
            D3D11_MAPPED_SUBRESOURCE mapped;
            // Map with no flags waits until the GPU has finished the copy, so each sampled point
            // stalls the render.
            if (SUCCEEDED(S().context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
                if (desc.Format == DXGI_FORMAT_R16G16B16A16_FLOAT) {
                    const auto* h = static_cast<const unsigned short*>(mapped.pData);
                    Record("image %s %u,%u h:%04X,%04X,%04X,%04X", image->first.c_str(), x, y, h[0], h[1], h[2], h[3]);
                } else {
                    const unsigned pixel = *static_cast<const unsigned*>(mapped.pData);
                    Record("image %s %u,%u %08X", image->first.c_str(), x, y, pixel);
                    // at == colon + 1 holds for the first point in the list; if that point is
                    // passed over, no later one takes its place.
                    if (firstInput && at == colon + 1) {
                        S().sampledFirst = true;
                        S().sampledColour = pixel;
                    }
                }
                S().context->Unmap(staging, 0);
            }
        }
        at = end + 1;
    }
    if (staging) staging->Release();
    if (device) device->Release();
}

#ifndef RECORDER_NO_INIT_DEVICE
MORVANE_EXPORT int MorvaneInitRenderDeviceD3D11(ID3D11Device* device, ID3D11DeviceContext* context) {
    Record("MorvaneInitRenderDeviceD3D11 %s %s", Ptr(device), Ptr(context));
    // No reference is taken, so the host must keep the context alive for as long as it renders.
    S().context = context;
    return static_cast<int>(Result("MorvaneInitRenderDeviceD3D11", 1));
}
#endif
#ifndef RECORDER_NO_LOAD
MORVANE_EXPORT int MorvaneLoadQVB(const char* path) {
    Record("MorvaneLoadQVB \"%s\"", path);
    if (S().logCallback) S().logCallback(0, 0, "recorder", 0, (std::string("opening ") + path).c_str());
    // A document that takes a while to open, as a large one does: "load-sleep-ms".
    if (const long long sleep = Result("load-sleep-ms", 0)) Sleep(static_cast<DWORD>(sleep));
    return static_cast<int>(Result("MorvaneLoadQVB", 1));
}
#endif
MORVANE_EXPORT int MorvaneInitialiseQVB() {
    Record("MorvaneInitialiseQVB");
    // -1 stands for nothing configured, so 0 can be forced as well. A forced handle leaves
    // nextHandle alone: with 7 set, each call returns 7.
    const long long forced = Result("MorvaneInitialiseQVB", -1);
    return forced >= 0 ? static_cast<int>(forced) : S().nextHandle++;
}
MORVANE_EXPORT int MorvaneReleaseQVBInstance(int handle) {
    Record("MorvaneReleaseQVBInstance %d", handle);
    return static_cast<int>(Result("MorvaneReleaseQVBInstance", 1));
}
MORVANE_EXPORT void MorvanePurgeVRAMPool() { Record("MorvanePurgeVRAMPool"); }
MORVANE_EXPORT void MorvaneSetCurrentDocumentHandle(int handle) {
    Record("MorvaneSetCurrentDocumentHandle %d", handle);
    S().currentDocument = handle;
}
MORVANE_EXPORT void MorvaneSetTime(double time, double frameDuration) {
    // "settime-wall": the machine's clock too (QueryPerformanceCounter, in
    // seconds), so the clocks of two processes can be compared at one moment.
    if (Result("settime-wall", 0)) {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        Record("MorvaneSetTime %.17g %.17g %.6f", time, frameDuration,
               static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart));
    } else {
        // 17 significant digits let a test read back exactly the double that was passed: 0.1 is
        // logged as 0.10000000000000001.
        Record("MorvaneSetTime %.17g %.17g", time, frameDuration);
    }
    S().time = time;
}
MORVANE_EXPORT int MorvaneRenderFrameToRenderTarget(ID3D11Texture2D* texture, ID3D11RenderTargetView* rtv) {
    // Logged first, so a crash or a delay below still leaves the line.
    Record("MorvaneRenderFrameToRenderTarget %s %s", Ptr(texture), Ptr(rtv));
    SampleImages();
    // "crash-at" T: the render at block time T (to a millisecond) faults, as a block with a bug there would.
    const auto crash = S().texts.find("crash-at");
    const double crashAt = crash != S().texts.end() ? std::atof(crash->second.c_str()) : -1.0;
    // The window is half open: with 2.0 set, a render at 2.0 or 2.0005 faults and one at 2.002
    // does not.
    if (crashAt >= 0.0 && S().time >= crashAt && S().time < crashAt + 0.001) *static_cast<volatile int*>(nullptr) = 1;
    // A known CPU cost: a busy wait of "render-busy-us" microseconds.
    if (const long long busy = Result("render-busy-us", 0)) {
        LARGE_INTEGER start, now, frequency;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        // Both sides are multiplied out, which avoids rounding from a division: at 10000000 ticks
        // a second, 500 microseconds end after 5000 ticks.
        do QueryPerformanceCounter(&now);
        while ((now.QuadPart - start.QuadPart) * 1000000 < busy * frequency.QuadPart);
    }
    if (S().context && rtv) {
        float colour[4];
        DocumentColour(S().currentDocument, colour);
        // With "paint-sampled", the tile shows the first pixel sampled from the image input.
        if (S().sampledFirst && S().texts.count("paint-sampled"))
            for (int c = 0; c < 4; ++c) colour[c] = static_cast<float>((S().sampledColour >> (8 * c)) & 0xFF) / 255.0f;
        // With "paint-time", the tile's colour is the block time in whole
        // milliseconds: red the lowest byte, then green, then blue.
        // With "paint-trail", the same of the time three renders before this
        // one (0 before there were three): a block whose picture carries state.
        const bool trail = S().texts.count("paint-trail") != 0;
        if (S().texts.count("paint-time") || trail) {
            // Four slots used in a ring: the slot after the one just written is the oldest, three
            // renders back. At renders 5, slot 1 is written and slot 2 holds the time from renders
            // 2.
            S().trail[S().renders % 4] = S().time;
            const double shown = !trail ? S().time : S().renders >= 3 ? S().trail[(S().renders + 1) % 4] : 0.0;
            // Adding 0.5 rounds to the nearest millisecond. 1.234 seconds is 1234, hex 04D2, so
            // red is 210, green 4 and blue 0.
            const long long ms = static_cast<long long>(shown * 1000.0 + 0.5);
            for (int c = 0; c < 3; ++c) colour[c] = static_cast<float>((ms >> (8 * c)) & 0xFF) / 255.0f;
            colour[3] = 1.0f;
            ++S().renders;
        }
        S().context->ClearRenderTargetView(rtv, colour);
        // A known GPU load: the whole target copied to a texture of the same
        // kind and back, "render-copies" times each way.
        const long long copies = Result("render-copies", 0);
        if (copies > 0 && texture) {
            D3D11_TEXTURE2D_DESC desc;
            texture->GetDesc(&desc);
            desc.BindFlags = 0;
            desc.MiscFlags = 0;
            ID3D11Device* device = nullptr;
            S().context->GetDevice(&device);
            ID3D11Texture2D* spare = nullptr;
            if (device && SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &spare))) {
                for (long long i = 0; i < copies; ++i) {
                    S().context->CopyResource(spare, texture);
                    S().context->CopyResource(texture, spare);
                }
                spare->Release();
            }
            if (device) device->Release();
        }
    }
    // The answer is separate from the drawing: with 0 set, the target is still painted and the
    // host gets 0.
    return static_cast<int>(Result("MorvaneRenderFrameToRenderTarget", 1));
}
MORVANE_EXPORT int MorvaneGetLayerGUID(char* out, int index) {
    Record("MorvaneGetLayerGUID %d", index);
    if (index < 0 || index >= static_cast<int>(S().layers.size())) return 0;
    const std::string& guid = S().layers[static_cast<std::size_t>(index)].guid;
    // An empty guid stands for a layer whose query fails although it is in the list.
    if (guid.empty()) return 0;
    WriteText(out, kBlockLayerGuidBufferSize, guid);
    return 1;
}
MORVANE_EXPORT int MorvaneGetLayerDuration(double* seconds, const char* guid) {
    Record("MorvaneGetLayerDuration \"%s\"", guid);
    *seconds = 2.5;
    return static_cast<int>(Result("MorvaneGetLayerDuration", 1));
}
MORVANE_EXPORT int MorvaneGetBlockDuration(double* seconds) {
    Record("MorvaneGetBlockDuration");
    *seconds = 10.0;
    return static_cast<int>(Result("MorvaneGetBlockDuration", 1));
}
MORVANE_EXPORT int MorvaneGetNumProperties() {
    Record("MorvaneGetNumProperties");
    // A configured count can differ from the list; an index past the list is then answered with 0.
    return static_cast<int>(Result("MorvaneGetNumProperties", static_cast<long long>(S().properties.size())));
}
MORVANE_EXPORT int MorvaneGetPropertyUniqueIdByIndex(char* out, int index) {
    Record("MorvaneGetPropertyUniqueIdByIndex %d", index);
    if (index < 0 || index >= static_cast<int>(S().properties.size())) return 0;
    const Property& p = S().properties[static_cast<std::size_t>(index)];
    // The property is still counted, so the host meets a gap at this index.
    if (p.spec.idFails) return 0;
    WriteText(out, kBlockTextBufferSize, p.id);
    return 1;
}
// #fn turns the function's name into the start of its log line. An unknown id leaves the buffer
// untouched, yet the answer is 1.
#define RECORDER_TEXT_GETTER(fn, field)                                   \
    MORVANE_EXPORT int fn(char* out, const char* id) {                      \
        Record(#fn " \"%s\"", id);                                        \
        if (Property* p = Find(id)) WriteText(out, kBlockTextBufferSize, p->field); \
        return 1;                                                         \
    }
RECORDER_TEXT_GETTER(MorvaneGetPropertyNameById, name)
RECORDER_TEXT_GETTER(MorvaneGetPropertyGroupNameById, group)
RECORDER_TEXT_GETTER(MorvaneGetPropertyTypeById, type)
MORVANE_EXPORT int MorvaneGetPropertyEnumsById(char* out, const char* id) {
    Record("MorvaneGetPropertyEnumsById \"%s\"", id);
    Property* p = Find(id);
    if (!p || !p->hasEnums) return 0;
    WriteText(out, kBlockEnumListBufferSize, p->enums);
    return 1;
}
MORVANE_EXPORT int MorvaneGetPropertyValueById(char* out, const char* id) {
    Record("MorvaneGetPropertyValueById \"%s\"", id);
    Property* p = Find(id);
    if (!p) return 0;
    WriteText(out, kBlockTextBufferSize, p->value);
    return static_cast<int>(Result("MorvaneGetPropertyValueById", 1));
}
MORVANE_EXPORT int MorvaneSetPropertyValueById(const char* value, const char* id) {
    // Logged and answered, not stored: MorvaneGetPropertyValueById keeps returning the value the
    // property was added with.
    Record("MorvaneSetPropertyValueById \"%s\" \"%s\"", value, id);
    return static_cast<int>(Result("MorvaneSetPropertyValueById", 1));
}
#ifndef RECORDER_NO_RANGE
MORVANE_EXPORT int MorvaneGetPropertyRangeById(float* minimum, float* maximum, const char* id) {
    Record("MorvaneGetPropertyRangeById \"%s\"", id);
    Property* p = Find(id);
    // Without writesRange the outputs keep what the caller put there, and the answer is still 1.
    if (p && p->spec.writesRange) {
        *minimum = p->spec.rangeMin;
        *maximum = p->spec.rangeMax;
    }
    return 1;
}
#endif
#ifndef RECORDER_NO_OPTIONAL_GETTERS
MORVANE_EXPORT void MorvaneSetPropertyDX11TextureSRVValueById(ID3D11Texture2D* texture, ID3D11ShaderResourceView* srv,
                                                            const char* id) {
    Record("MorvaneSetPropertyDX11TextureSRVValueById %p %p \"%s\"", static_cast<void*>(texture),
           static_cast<void*>(srv), id);
    // Held without a reference until the next call for this id or a reset, so the texture must
    // stay alive while renders sample it. Null is stored too and ends the sampling.
    S().images[id] = texture;
}
MORVANE_EXPORT int MorvaneIsPropertyActiveInLayer(const char* id, const char* guid) {
    Record("MorvaneIsPropertyActiveInLayer \"%s\" \"%s\"", id, guid);
    for (const Layer& layer : S().layers) {
        if (layer.guid != guid) continue;
        if (layer.allActive) return 1;
        for (const std::string& active : layer.active)
            if (active == id) return 1;
        return 0;
    }
    return 0;
}
MORVANE_EXPORT int MorvaneGetPropertyDMXOffset(const char* id) {
    Record("MorvaneGetPropertyDMXOffset \"%s\"", id);
    Property* p = Find(id);
    return p ? p->spec.dmxOffset : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyDMX16Bit(const char* id) {
    Record("MorvaneGetPropertyDMX16Bit \"%s\"", id);
    Property* p = Find(id);
    return p ? p->spec.dmx16Bit : 0;
}
MORVANE_EXPORT int MorvaneGetPropertyReadable(const char* id) {
    Record("MorvaneGetPropertyReadable \"%s\"", id);
    Property* p = Find(id);
    return p ? p->spec.readable : 0;
}
MORVANE_EXPORT int MorvaneGetUnicodeStringPropertyValueById(BlockWideChar* out, const char* id) {
    Record("MorvaneGetUnicodeStringPropertyValueById \"%s\"", id);
    Property* p = Find(id);
    if (!p || !p->hasUnicode) return 0;
    // Counted in units, not bytes. A text that fills the buffer gets no terminating zero, as in
    // WriteText.
    const std::size_t n = p->unicodeValue.size() < kBlockUnicodeBufferUnits ? p->unicodeValue.size()
                                                                            : kBlockUnicodeBufferUnits;
    std::memcpy(out, p->unicodeValue.data(), n * sizeof(BlockWideChar));
    if (n < kBlockUnicodeBufferUnits) out[n] = 0;
    return 1;
}
MORVANE_EXPORT int MorvaneGetFloatArrayPropertyValueById(float* out, const char* id, int count) {
    Record("MorvaneGetFloatArrayPropertyValueById \"%s\" %d", id, count);
    Property* p = Find(id);
    if (!p) return 0;
    // Stops at the shorter of the two: 3 configured values and a count of 5 fill out[0] to out[2]
    // and leave the rest alone.
    for (int i = 0; i < count && i < static_cast<int>(p->arrayValues.size()); ++i) out[i] = p->arrayValues[i];
    return 1;
}
#endif
MORVANE_EXPORT int MorvaneGetPropertyArrayElementCount(const char* id) {
    Record("MorvaneGetPropertyArrayElementCount \"%s\"", id);
    Property* p = Find(id);
    return p ? p->spec.arrayCount : 0;
}
#ifndef RECORDER_TEXT_SETTER_ONLY
#ifndef RECORDER_BY_ID_ONLY
MORVANE_EXPORT int MorvaneSetFloatPropertyValueByIndex(float value, int index) {
    Record("MorvaneSetFloatPropertyValueByIndex %g %d", static_cast<double>(value), index);
    return static_cast<int>(Result("MorvaneSetFloatPropertyValueByIndex", 1));
}
// "spoil-arrays": a careless block that writes through the pointer it was handed.
MORVANE_EXPORT int MorvaneSetFloatArrayPropertyValueByIndex(const float* values, int index, int count) {
    Record("MorvaneSetFloatArrayPropertyValueByIndex %d %d %s", index, count, FloatList(values, count).c_str());
    // Comes after the log line, so the log shows the values as handed over. The host's array must
    // be in writable memory.
    if (Result("spoil-arrays", 0) && count > 0) const_cast<float*>(values)[0] = 999.0f;
    return static_cast<int>(Result("MorvaneSetFloatArrayPropertyValueByIndex", 1));
}
#endif
MORVANE_EXPORT int MorvaneSetFloatPropertyValueById(float value, const char* id) {
    Record("MorvaneSetFloatPropertyValueById %g \"%s\"", static_cast<double>(value), id);
    return static_cast<int>(Result("MorvaneSetFloatPropertyValueById", 1));
}
MORVANE_EXPORT int MorvaneSetFloatArrayPropertyValueById(const float* values, const char* id, int count) {
    Record("MorvaneSetFloatArrayPropertyValueById \"%s\" %d %s", id, count, FloatList(values, count).c_str());
    if (Result("spoil-arrays", 0) && count > 0) const_cast<float*>(values)[0] = 999.0f;
    return static_cast<int>(Result("MorvaneSetFloatArrayPropertyValueById", 1));
}
#endif
#ifndef RECORDER_NO_VERSION_INFO
MORVANE_EXPORT std::uint32_t MorvaneGetVersion() {
    Record("MorvaneGetVersion");
    return static_cast<std::uint32_t>(Result("MorvaneGetVersion", 0x00102030));
}
MORVANE_EXPORT int GetCreatorsString(char* buffer, int size) {
    Record("GetCreatorsString %d", size);
    auto it = S().texts.find("creators");
    WriteText(buffer, static_cast<std::size_t>(size), it == S().texts.end() ? "Recorder Authors" : it->second);
    return 1;
}
MORVANE_EXPORT std::uint64_t MorvaneGetVRAMUsage() {
    Record("MorvaneGetVRAMUsage");
    return static_cast<std::uint64_t>(Result("MorvaneGetVRAMUsage", 0));
}
#endif
MORVANE_EXPORT int MorvaneHasExposedPropertiesChanged() {
    Record("MorvaneHasExposedPropertiesChanged");
    if (S().changedCount <= 0) return 0;
    // Each yes uses up one: after Recorder_SetChangedCount(2) the answers are 1, 1, 0.
    --S().changedCount;
    return 1;
}
MORVANE_EXPORT void MorvaneSetLogCallbackC(BlockLogCallbackFn callback) {
    Record("MorvaneSetLogCallbackC %s", callback ? "ptr" : "null");
    // Stored before the first message, so a callback that calls back into the block finds itself
    // registered. Null turns the messages off.
    S().logCallback = callback;
    if (callback) callback(0, 0, "recorder", 0, "log callback registered");
}
