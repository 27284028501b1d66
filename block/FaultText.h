// The words Tavrin uses for a block call that did not come back: the name of
// an exception code and the one line an instance window shows about it.
#pragma once

#include <cstdint>
#include <string>

// Not an exception: the call ran past the hang limit and was taken back.
constexpr std::uint32_t kHangFaultCode = 0;
// What msvcrt's abort() is reported as; an uncaught C++ exception in a
// GCC-built block ends there too.
constexpr std::uint32_t kAbortFaultCode = 0x40000015;  // STATUS_FATAL_APP_EXIT

// "an access violation", "a stack overflow", ...; "exception" for codes
// Tavrin has no name for.
const char* ExceptionDescription(std::uint32_t code);

struct FaultReport {
    std::uint32_t code = 0;
    const char* entryPoint = "";
    std::string addressModule;       // file name of the module the address is in; empty when unknown
    std::uint64_t addressOffset = 0;  // from that module's base
    double hangLimitSeconds = 0.0;
    std::uint64_t frame = 0;
    std::string dumpPath;  // empty when no dump could be written
    // A library in a process of its own: the exception was on a thread the
    // block made, or the process ended without one, with this exit code.
    bool blockThread = false;
    bool processEnded = false;
    std::uint32_t exitCode = 0;
    // What the host was sending when it happened: `"speed" to 0.75`; and
    // whether that was a saved value being given back.
    std::string setting;
    bool restoring = false;
    // A setter by index, as a library in a process of its own saw it: the
    // property's index in the document that was current, and the value's
    // text; the module names the property by its id from these.
    int settingIndex = -1;
    std::int32_t settingDocument = 0;
    std::string settingValue;
};

// "Stopped: MorvaneRenderFrameToRenderTarget raised an access violation
// (0xC0000005) at demo_scene.qvbdll+0x1a2b0, frame 1234, dump: C:\...dmp";
// with a setting, "…, frame 1234, setting "speed" to 0.75 (a saved value
// being restored), dump: …"
std::string FaultLine(const FaultReport& report);

// Seconds as the line shows them: "10", "0.5".
std::string FormatSeconds(double seconds);
