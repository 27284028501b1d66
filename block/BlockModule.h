// One loaded block library: its entry points, how it is opened, and the
// texts the panel shows about it.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "block/BlockApiTable.h"

class BlockInstance;

// Registered with every block; the host keeps no log, so messages are dropped.
extern "C" void BlockLogCallback(int level, int category, const char* source, int line,
                                 const char* message);

// What every block is created with.
extern const char* const kBlockCreationOptions;

class BlockModule {
public:
    std::string path;                     // exactly as the user gave it
    HMODULE library = nullptr;
    std::vector<BlockInstance*> instances;  // creation order; owned by HostApp
    BlockApiTable api;

    bool ResolveEntryPoints(const char* path);
    bool Open(const char* path, ID3D11Device* device, ID3D11DeviceContext* context);
    std::string GetVersionText() const;
    std::string GetCreators() const;
    // The same texts into a caller's buffer, always terminated, so the panel
    // can show them every frame without touching the heap. A buffer of
    // kBlockCreatorsBufferSize + 1 bytes holds every creators text in full.
    void WriteVersionText(char* out, std::size_t size) const;
    void WriteCreators(char* out, std::size_t size) const;
    BlockInstance* CreateInstance();
    // Releases the library's engine and frees this record. The library stays mapped.
    void Destroy();
};

// "%d.%d.%d.%03d" of a packed version; bits 28 to 31 are not part of it.
std::string FormatBlockVersion(std::uint32_t packed);
void FormatBlockVersion(std::uint32_t packed, char* out, std::size_t size);
constexpr std::size_t kBlockVersionTextSize = 32;
