// One loaded block library: its entry points, how it is opened, and the
// texts the panel shows about it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "block/BlockApiTable.h"
#include "block/BlockGuard.h"
#include "block/RemoteLibrary.h"
#include "loading/FileIdentity.h"

class BlockInstance;
class VornalExposedProperty;

// What every block is created with.
extern const char* const kBlockCreationOptions;

// "%d.%d.%d.%03d" of a packed version; bits 28 to 31 are not part of it.
constexpr std::size_t kBlockVersionTextSize = 32;

class BlockModule {
public:
    std::string path;                     // UTF-8, exactly as the user gave it
    // What MorvaneLoadQVB was given when the path does not fit the ANSI code
    // page, in words; empty when the block got the path itself.
    std::string pathNote;
    FileIdentity fileIdentity;            // the file itself, which the library is known by
    // The reload watch: the file as this build was taken from it, and a newer
    // state seen since, with when it was first seen.
    FileStamp loadedStamp;
    FileStamp seenStamp;
    std::uint64_t seenSinceMs = 0;
    // What Tavrin has to say about the library beside a fault: a build being
    // written, why the last one did not load, a lost device it likely caused.
    // Empty while all is well.
    std::string noticeLine;
    HMODULE library = nullptr;
    // Run in a process of its own (tavrin-blockhost.exe): every entry point
    // in `api` forwards to it. Set before Open.
    bool isolated = false;
    RemoteLibrary* proxy = nullptr;
    // How an isolated library is started; null in a program that cannot.
    static RemoteLibraryStarter startIsolated;
    BlockImage image;
    std::vector<BlockInstance*> instances;  // creation order; owned by HostApp
    BlockApiTable api;

    // After a fault none of the library's entry points is called again, and
    // this line says what happened.
    bool faulted = false;
    std::string faultLine;
    std::string faultDumpPath;  // the minidump of the fault; empty when none was written
    // The property whose value is being sent, so a fault or a hang can name
    // it (a pointer stored per value: the pump allocates nothing); and
    // whether saved values are being given back. faultedRestoring: the fault
    // came then, and the library can come back without them.
    const VornalExposedProperty* sending = nullptr;
    bool restoring = false;
    bool faultedRestoring = false;
    // Why Open failed, in words the block's author can act on.
    std::string openFailure;
    // The frame the host is in, for fault reports; the faults so far in this
    // process, so the host knows when to reset the device context.
    static std::uint64_t currentFrame;
    static std::uint32_t faultCount;

    // What the panel shows about the library, read once a frame.
    char versionText[kBlockVersionTextSize] = {};
    char creatorsText[kBlockCreatorsBufferSize + 1] = {};
    std::uint64_t vramUsage = 0;

    // Loads the library from `loadPath`; a copy is loaded with `originalPath`'s
    // folder on the DLL search path, so it finds what ships beside the original.
    bool ResolveEntryPoints(const char* loadPath, const char* originalPath = nullptr);
    // Loads `loadPath` (the file itself, or a fresh copy of it) and opens it
    // as `path`, each step in a section of its own.
    bool Open(const char* path, ID3D11Device* device, ID3D11DeviceContext* context, const char* loadPath = nullptr);
    // Runs block calls as one guarded section; false when the library is, or
    // just became, faulted.
    template <typename Body>
    bool Guarded(Body& body) {
        if (faulted) return false;
        BlockFault fault;
        if (!BlockGuard::Run(image, body, &fault)) {
            MarkFaulted(fault);
            return false;
        }
        // An isolated library's faults are found by its forwarding functions.
        if (proxy && proxy->Failed()) {
            MarkFaulted(proxy->Fault());
            return false;
        }
        return true;
    }
    void MarkFaulted(const BlockFault& fault);
    void MarkFaulted(FaultReport report);
    // The property at a block's index in the instance with that document, or null.
    const VornalExposedProperty* PropertyAtIndex(std::int32_t document, int index) const;
    // Stops the library for a reason of the host's own, with its line.
    void Stop(const std::string& line);
    // Fills versionText, creatorsText and vramUsage.
    void ReadInfo();
    std::string GetVersionText() const;
    std::string GetCreators() const;
    // The same texts into a caller's buffer, always terminated, so the panel
    // can show them every frame without touching the heap. A buffer of
    // kBlockCreatorsBufferSize + 1 bytes holds every creators text in full.
    void WriteVersionText(char* out, std::size_t size) const;
    void WriteCreators(char* out, std::size_t size) const;
    // The one way an instance is made (a document, then discovery and layers)
    // and ended (out of `instances`, its objects freed; no call into the block).
    BlockInstance* CreateInstance();
    void EndInstance(BlockInstance* instance);
    void EndInstances();
    // Releases the library's engine (unless it faulted) and frees this
    // record. The library stays mapped.
    void Destroy();
};

std::string FormatBlockVersion(std::uint32_t packed);
void FormatBlockVersion(std::uint32_t packed, char* out, std::size_t size);
