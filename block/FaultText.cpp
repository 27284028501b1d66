/*
 * Turns a fault report into the one line of text shown for a stopped block. FaultLine picks a head
 * by the kind of fault, with the other functions naming the exception code and the time limit,
 * then appends the details that are known.
 */
#include "block/FaultText.h"

#include <cstdio>

const char* ExceptionDescription(std::uint32_t code) {
    switch (code) {
    case 0xC0000005: return "an access violation";
    case 0xC0000006: return "an in-page error";
    case 0xC000001D: return "an illegal instruction";
    case 0xC0000096: return "a privileged instruction";
    case 0xC0000094: return "an integer divide by zero";
    case 0xC0000095: return "an integer overflow";
    case 0xC00000FD: return "a stack overflow";
    case 0xC000008C: return "an array bounds exception";
    case 0xC000008E: return "a floating-point divide by zero";
    case 0xC0000090: return "a floating-point invalid operation";
    case 0x80000002: return "a datatype misalignment";
    case 0x80000003: return "a breakpoint";
    case 0xE06D7363: return "a C++ exception";
    case 0x20474343: return "a C++ exception";
    case kAbortFaultCode: return "an abort";
    case 0x80000100: return "a call to a function a DLL it needs lacks";  // Wine's stub for a missing import
    default: return "an exception";
    }
}

std::string FormatSeconds(double seconds) {
    // %g drops trailing zeros: 10.0 gives "10" and 2.5 gives "2.5".
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string FaultLine(const FaultReport& r) {
    char head[512];
    // The first match wins. An ended process is tested first because it carries an exit code and
    // no exception code. A fault on the block's own thread names no entry point, since the call
    // under way did not raise it.
    if (r.processEnded) {
        std::snprintf(head, sizeof head, "Stopped: the block's process ended (exit code %u) during %s",
                      static_cast<unsigned>(r.exitCode), r.entryPoint);
    } else if (r.blockThread) {
        std::snprintf(head, sizeof head, "Stopped: a thread of the block's own raised %s (0x%08X)",
                      ExceptionDescription(r.code), static_cast<unsigned>(r.code));
    } else if (r.code == kHangFaultCode) {
        std::snprintf(head, sizeof head, "Stopped: %s did not return within %s s", r.entryPoint,
                      FormatSeconds(r.hangLimitSeconds).c_str());
    } else {
        std::snprintf(head, sizeof head, "Stopped: %s raised %s (0x%08X)", r.entryPoint, ExceptionDescription(r.code),
                      static_cast<unsigned>(r.code));
    }
    std::string line = head;
    // An offset of 6699 in a.dll reads " at a.dll+0x1a2b".
    if (!r.addressModule.empty()) {
        char at[64];
        std::snprintf(at, sizeof at, "+0x%llx", static_cast<unsigned long long>(r.addressOffset));
        line += " at " + r.addressModule + at;
    }
    char frame[48];
    std::snprintf(frame, sizeof frame, ", frame %llu", static_cast<unsigned long long>(r.frame));
    line += frame;
    // The setting and the dump path appear only when they are filled in, whereas the frame number
    // is always given.
    if (!r.setting.empty()) line += ", setting " + r.setting + (r.restoring ? " (a saved value being restored)" : "");
    if (!r.dumpPath.empty()) line += ", dump: " + r.dumpPath;
    return line;
}
