// Files that fail to load as blocks, each for one reason, built from this one
// source: a chain of DLLs whose last link is kept out of reach, a DLL that
// lacks a function its user imports, a DllMain that refuses, and (with the
// 32-bit compiler) a block built for the wrong Windows.
#include <windows.h>

#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#define FIXTURE_IMPORT extern "C" __declspec(dllimport)

#if defined(FIXTURE_DEP_B)
FIXTURE_EXPORT int DepB() { return 2; }
#elif defined(FIXTURE_DEP_A)
FIXTURE_IMPORT int DepB();
FIXTURE_EXPORT int DepA() { return DepB() + 1; }
#elif defined(FIXTURE_NEEDS_DEP)
FIXTURE_IMPORT int DepA();
FIXTURE_EXPORT int MorvaneCreate(const char*) { return DepA(); }
#elif defined(FIXTURE_DEP_C_FULL) || defined(FIXTURE_DEP_C_PART)
FIXTURE_EXPORT int DepCOne() { return 1; }
#if defined(FIXTURE_DEP_C_FULL)
FIXTURE_EXPORT int DepCTwo() { return 2; }
#endif
#elif defined(FIXTURE_NEEDS_FUNCTION)
FIXTURE_IMPORT int DepCOne();
FIXTURE_IMPORT int DepCTwo();
FIXTURE_EXPORT int MorvaneCreate(const char*) { return DepCOne() + DepCTwo(); }
#elif defined(FIXTURE_DLLMAIN_FAILS)
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE; }
FIXTURE_EXPORT int MorvaneCreate(const char*) { return 1; }
#elif defined(FIXTURE_PLAIN_BLOCK)
FIXTURE_EXPORT int MorvaneCreate(const char*) { return 1; }
#endif
