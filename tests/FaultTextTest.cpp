/*
 * Checks the one-line message built from a fault report, for an exception and for a call that ran
 * too long, and the wording chosen for each exception code.
 */
#include <gtest/gtest.h>

#include "block/FaultText.h"

TEST(FaultText, TheLineNamesEntryPointFaultPlaceFrameAndDump) {
    FaultReport r;
    r.code = 0xC0000005;
    r.entryPoint = "MorvaneRenderFrameToRenderTarget";
    r.addressModule = "demo_scene.qvbdll";
    r.addressOffset = 0x1a2b0;
    r.frame = 1234;
    EXPECT_EQ(FaultLine(r),
              "Stopped: MorvaneRenderFrameToRenderTarget raised an access violation (0xC0000005) at "
              "demo_scene.qvbdll+0x1a2b0, frame 1234");
    r.dumpPath = "C:\\Users\\a\\AppData\\Local\\Tavrin\\CrashDumps\\demo_scene.qvbdll-1.dmp";
    // Only the tail is compared: the earlier part is unchanged, and the dump part appears just
    // when dumpPath is set.
    EXPECT_EQ(FaultLine(r).substr(FaultLine(r).find(", frame")),
              ", frame 1234, dump: C:\\Users\\a\\AppData\\Local\\Tavrin\\CrashDumps\\demo_scene.qvbdll-1.dmp");

    // This code switches the wording to the time limit, and the fault code and offset no longer
    // appear although addressOffset is still set.
    r.code = kHangFaultCode;
    r.hangLimitSeconds = 10;
    r.addressModule.clear();
    r.dumpPath.clear();
    EXPECT_EQ(FaultLine(r), "Stopped: MorvaneRenderFrameToRenderTarget did not return within 10 s, frame 1234");
    r.hangLimitSeconds = 0.5;
    EXPECT_NE(FaultLine(r).find("within 0.5 s"), std::string::npos);
}

TEST(FaultText, EveryCodeTheGuardMeetsHasAName) {
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {{0xC0000005, "an access violation"},   {0xC000001D, "an illegal instruction"},
                 {0xC0000096, "a privileged instruction"}, {0xC0000094, "an integer divide by zero"},
                 {0xC00000FD, "a stack overflow"},       {0xE06D7363, "a C++ exception"},
                 {0x20474343, "a C++ exception"},        {0x80000003, "a breakpoint"},
                 {kAbortFaultCode, "an abort"},          {0x80000100, "a call to a function a DLL it needs lacks"},
                 {0x12345678, "an exception"}};
    // The last row is a code with no name of its own and falls back to general wording.
    for (const auto& c : cases) EXPECT_STREQ(ExceptionDescription(c.code), c.name) << std::hex << c.code;
}
