// Writes a minidump from a fault snapshot instead of from the live process:
// the faulted thread (its copied registers and stack), the exception, the
// loaded modules, the system and the process. The file is in the standard
// format that WinDbg, Visual Studio and dbghelp read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "block/FaultSnapshot.h"

struct DumpModule {
    std::uint64_t base = 0;
    std::uint32_t size = 0;
    std::uint32_t checksum = 0;
    std::uint32_t timestamp = 0;
    std::wstring path;
    std::vector<unsigned char> codeView;  // the image's debug record: which PDB matches it
};

// Every module loaded in this process, with what a debugger needs to find
// its symbols.
std::vector<DumpModule> LoadedModules();

// The whole dump file's bytes.
std::vector<unsigned char> BuildMinidump(const FaultSnapshot& snapshot, const std::vector<DumpModule>& modules);

// Builds the dump and writes it to `path` through a temporary file, so the
// path never names half a dump. False, with nothing left behind, on failure.
bool WriteSnapshotDump(const FaultSnapshot& snapshot, const wchar_t* path);
