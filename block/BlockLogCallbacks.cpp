/*
 * Gives each library load a plain function pointer that still knows which block is calling. A
 * template stamps out one function per slot, and TakeLogCallback hands out the next slot after
 * storing the block's name there. Once the slots run out, a shared function finds the name from
 * its return address. Both kinds go through Record, which copies the texts into the log.
 */
#include "block/BlockLogCallbacks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <utility>

#include <windows.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "block/BlockLog.h"
#include "platform/TextConversion.h"

namespace {
constexpr std::size_t kCallbackCount = 1024;

// Written once, before the callback is handed out; read only after.
std::array<std::string, kCallbackCount> g_names;
// Only ever grows, past the pool size too, so a slot is never reused and every later request gets
// the shared callback.
std::atomic<std::size_t> g_taken{0};

void Record(const std::string& block, int level, int category, const char* source, int line, const char* message) {
    BlockLogLine entry;
    entry.block = block;
    entry.level = level;
    entry.category = category;
    entry.source = ReadBlockText(source, BlockLog::kMaxSourceBytes);
    entry.line = line;
    entry.text = ReadBlockText(message, BlockLog::kMaxTextBytes);
    TheBlockLog().Add(std::move(entry));
}

// N is fixed at compile time, which gives every slot its own address and stands in for the missing
// context argument.
template <std::size_t N>
void Callback(int level, int category, const char* source, int line, const char* message) {
    Record(g_names[N], level, category, source, line, message);
}

template <std::size_t... N>
constexpr std::array<BlockLogCallbackFn, sizeof...(N)> MakeCallbacks(std::index_sequence<N...>) {
    return {{&Callback<N>...}};
}
constexpr std::array<BlockLogCallbackFn, kCallbackCount> kCallbacks =
    MakeCallbacks(std::make_index_sequence<kCallbackCount>());

// The file name of the module that holds `address`.
std::string ModuleNameAt(const void* address) {
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = {};
    // The flags make the call take an address instead of a name and leave the module's reference
    // count alone, so there is no handle to free.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module) ||
        !GetModuleFileNameW(module, path, MAX_PATH))
        return "a block";
    const std::string name = WideToUtf8(path);
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    return name.substr(name.find_last_of("\\/") + 1);
}

#if defined(_MSC_VER)
#define TAVRIN_RETURN_ADDRESS() _ReturnAddress()
#else
#define TAVRIN_RETURN_ADDRESS() __builtin_return_address(0)
#endif

void SharedCallback(int level, int category, const char* source, int line, const char* message) {
    // The return address has to be taken in this function itself; inside a helper it would point
    // into the host and not into the block.
    Record(ModuleNameAt(TAVRIN_RETURN_ADDRESS()), level, category, source, line, message);
}
}  // namespace

BlockLogCallbackFn TakeLogCallback(const std::string& blockName) {
    const std::size_t slot = g_taken.fetch_add(1);
    if (slot >= kCallbackCount) return &SharedCallback;
    // The name must be in place before the pointer is returned, since the block may log from any
    // thread as soon as it has it.
    g_names[slot] = blockName;
    return kCallbacks[slot];
}

void LogHostLine(const std::string& blockName, const std::string& text) {
    BlockLogLine entry;
    entry.block = blockName;
    entry.source = "Tavrin";
    entry.text = text;
    TheBlockLog().Add(std::move(entry));
}
