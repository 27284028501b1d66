// Control exports of the recording test block. A test loads the same file the
// host loaded, so it reaches the very state the host's calls changed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct RecorderPropertySpec {
    const char* id = "";
    const char* name = "";
    const char* group = "";
    const char* type = "float";
    const char* value = "";
    const char* enums = nullptr;  // null: the enum getter reports failure
    int writesRange = 0;
    float rangeMin = 0.0f;
    float rangeMax = 0.0f;
    int arrayCount = 0;
    int readable = 0;
    int dmxOffset = 0;
    int dmx16Bit = 0;
    const float* arrayValues = nullptr;  // what the float-array getter writes
    int arrayValueCount = 0;
    const wchar_t* unicodeValue = nullptr;
    int idFails = 0;  // the id getter reports failure at this index
};

extern "C" {
typedef void (*RecorderResetFn)();
typedef int (*RecorderLogCountFn)();
typedef const char* (*RecorderLogLineFn)(int index);
typedef void (*RecorderSetResultFn)(const char* entryPoint, long long value);
typedef void (*RecorderSetTextFn)(const char* key, const char* text);
typedef void (*RecorderAddPropertyFn)(const RecorderPropertySpec* spec);
typedef void (*RecorderAddLayerFn)(const char* guid, const char* activeIds);
typedef void (*RecorderSetChangedCountFn)(int count);
typedef void (*RecorderSetLoggingFn)(int on);
typedef void (*RecorderHook)();
typedef void (*RecorderSetReleaseHookFn)(RecorderHook hook);
typedef void (*RecorderSendLogFn)(const char* kind);
typedef void (*RecorderApplySetupFn)(const char* path);
}

// The test side of the control exports, bound from a loaded block file.
class Recorder {
public:
    // Starts the recorder afresh.
    explicit Recorder(const std::string& path) : Recorder(LoadLibraryA(path.c_str())) { reset_(); }
    // The recorder the host loaded as this module, wherever its file lies,
    // with what it has recorded so far.
    explicit Recorder(HMODULE m) {
        Bind(m, "Recorder_Reset", reset_);
        Bind(m, "Recorder_LogCount", logCount_);
        Bind(m, "Recorder_LogLine", logLine_);
        Bind(m, "Recorder_SetResult", setResult_);
        Bind(m, "Recorder_SetText", setText_);
        Bind(m, "Recorder_AddProperty", addProperty_);
        Bind(m, "Recorder_AddLayer", addLayer_);
        Bind(m, "Recorder_SetChangedCount", setChanged_);
        Bind(m, "Recorder_SetLogging", setLogging_);
        Bind(m, "Recorder_SetReleaseHook", setReleaseHook_);
        Bind(m, "Recorder_SendLog", sendLog_);
        Bind(m, "Recorder_ApplySetup", applySetup_);
    }

    void Reset() { reset_(); }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        for (int i = 0, n = logCount_(); i < n; ++i) lines.emplace_back(logLine_(i));
        return lines;
    }
    // The log since the last call, then forgets it.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> lines = Log();
        setText_("clear-log", "");
        return lines;
    }
    void ClearLog() { setText_("clear-log", ""); }
    void SetResult(const char* entryPoint, long long value) { setResult_(entryPoint, value); }
    void SetText(const char* key, const char* text) { setText_(key, text); }
    void AddProperty(const RecorderPropertySpec& spec) { addProperty_(&spec); }
    void AddLayer(const char* guid, const char* activeIds) { addLayer_(guid, activeIds); }
    void SetChangedCount(int count) { setChanged_(count); }
    void SetLogging(bool on) { setLogging_(on ? 1 : 0); }
    // Called inside MorvaneRelease, so a test can look at the host right then.
    void SetReleaseHook(RecorderHook hook) { setReleaseHook_(hook); }
    // Log messages through the host's callback: "frame", "thread", "no_nul",
    // "huge", "invalid" or "many" (10,050 lines).
    void SendLog(const char* kind) { sendLog_(kind); }
    // The configuration a setup file describes (see Recorder_ApplySetup).
    void ApplySetup(const std::string& path) { applySetup_(path.c_str()); }

private:
    template <typename Fn>
    static void Bind(HMODULE m, const char* name, Fn& fn) {
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    }
    RecorderResetFn reset_ = nullptr;
    RecorderLogCountFn logCount_ = nullptr;
    RecorderLogLineFn logLine_ = nullptr;
    RecorderSetResultFn setResult_ = nullptr;
    RecorderSetTextFn setText_ = nullptr;
    RecorderAddPropertyFn addProperty_ = nullptr;
    RecorderAddLayerFn addLayer_ = nullptr;
    RecorderSetChangedCountFn setChanged_ = nullptr;
    RecorderSetLoggingFn setLogging_ = nullptr;
    RecorderSetReleaseHookFn setReleaseHook_ = nullptr;
    RecorderSendLogFn sendLog_ = nullptr;
    RecorderApplySetupFn applySetup_ = nullptr;
};
