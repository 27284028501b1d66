#include "loading/LoadFailure.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <windows.h>

#include "loading/PeImage.h"
#include "platform/Utf8Files.h"
#include "platform/TextConversion.h"

namespace {
// Depths 0 to 4 are read, five files along one chain. The limit also ends the walk when two DLLs
// import each other.
constexpr int kMaxDepth = 4;
constexpr std::uint64_t kMaxFileBytes = 512ll * 1024 * 1024;

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* bytes) {
    std::string text;
    if (!ReadWholeFile(path, &text, kMaxFileBytes)) return false;
    bytes->assign(text.begin(), text.end());
    return true;
}

std::string SystemFolder() {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length written.
    return n > 0 && n < MAX_PATH ? WideToUtf8(folder) : std::string();
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    const std::wstring wideText = Utf8ToWide(text), widePrefix = Utf8ToWide(prefix);
    // An empty prefix matches nothing, so if SystemFolder fails, no DLL is taken for one of the
    // system's.
    return !widePrefix.empty() && wideText.size() >= widePrefix.size() &&
           CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, wideText.data(), static_cast<int>(widePrefix.size()),
                          widePrefix.data(), static_cast<int>(widePrefix.size())) == CSTR_EQUAL;
}

// Where the loader would find a DLL a module in `folder` imports: the
// module's own folder first, then the standard search.
std::string Locate(const std::string& dll, const std::string& folder) {
    wchar_t found[MAX_PATH];
    const std::wstring name = Utf8ToWide(dll);
    // Given a folder, SearchPathW looks only there; the null path in the second call brings in the
    // standard search.
    DWORD n = SearchPathW(Utf8ToWide(folder).c_str(), name.c_str(), nullptr, MAX_PATH, found, nullptr);
    if (n == 0 || n >= MAX_PATH) n = SearchPathW(nullptr, name.c_str(), nullptr, MAX_PATH, found, nullptr);
    return n > 0 && n < MAX_PATH ? WideToUtf8(found) : std::string();
}

// The chain to the first DLL that cannot be found, innermost first, or empty.
std::vector<std::string> MissingChain(const std::string& path, int depth) {
    std::vector<unsigned char> bytes;
    // Too deep or unreadable gives the same empty answer as nothing missing, so the caller reports
    // no chain it is unsure of.
    if (depth > kMaxDepth || !ReadFileBytes(path, &bytes)) return {};
    const std::string system = SystemFolder();
    for (const PeImport& import : ReadPeImage(bytes).imports) {
        // API-set names need not exist as files, and a DLL already loaded in this process is not
        // missing.
        if (IsApiSetName(import.dll) || GetModuleHandleA(import.dll.c_str())) continue;
        const std::string found = Locate(import.dll, FolderOf(path));
        if (found.empty()) return {import.dll};
        if (StartsWithNoCase(found, system)) continue;  // the system's own DLLs find theirs
        // Each level adds its own import after the inner result. If the block imports a.dll and
        // a.dll imports an absent b.dll, the inner call returns {b.dll} and this one {b.dll,
        // a.dll}.
        std::vector<std::string> chain = MissingChain(found, depth + 1);
        if (!chain.empty()) {
            chain.push_back(import.dll);
            return chain;
        }
    }
    return {};
}

// The first imported function a found DLL does not export: "dll!function".
std::string MissingFunction(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, &bytes)) return {};
    for (const PeImport& import : ReadPeImage(bytes).imports) {
        // A module already loaded is asked first, since the loader would reuse it whatever lies in
        // the folder.
        HMODULE module = GetModuleHandleA(import.dll.c_str());
        if (!module) {
            const std::string found = Locate(import.dll, FolderOf(path));
            // An absent DLL is MissingChain's subject; here only DLLs that were found can lack a
            // function.
            if (found.empty()) continue;
            // Only its export table is read: nothing of it runs.
            module = LoadLibraryExW(Utf8ToWide(found).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        }
        if (!module) continue;
        for (const std::string& function : import.functions) {
            // ReadPeImage writes an ordinal as "#12"; GetProcAddress wants that number in place of
            // the name pointer.
            const bool byOrdinal = function[0] == '#';
            const char* name =
                byOrdinal ? MAKEINTRESOURCEA(std::atoi(function.c_str() + 1)) : function.c_str();
            if (!GetProcAddress(module, name)) return import.dll + " has no function " + function;
        }
    }
    return {};
}

std::string SystemText(unsigned long error) {
    wchar_t text[512] = {};
    // The buffer starts zeroed, so when Windows has no text for the code the result is empty.
    // Inserts are ignored because no arguments are passed for them.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text / sizeof text[0], nullptr);
    std::string out = WideToUtf8(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}
}  // namespace

bool FileIsWholePeImage(const std::string& path) {
    std::vector<unsigned char> bytes;
    return ReadFileBytes(path, &bytes) && IsWholePeImage(bytes);
}

std::string FileDirectoryProblem(const std::string& path) {
    std::vector<unsigned char> bytes;
    return ReadFileBytes(path, &bytes) ? PeDirectoryProblem(bytes) : std::string();
}

// The error comes in as a parameter because the calls made here overwrite the thread's last error.
std::string ExplainLoadFailure(const std::string& path, unsigned long error) {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "The file does not exist.";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "This is a folder, not a block file.";
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, &bytes)) return "The file cannot be read.";
    const PeImage image = ReadPeImage(bytes);
    if (!image.isPe) return "The file is not a Windows DLL.";
    // The processor is tested before the error code, so a 32-bit block gets this advice whatever
    // LoadLibrary reported.
    if (image.machine == 0x14c)
        return "The block is built for 32-bit Windows; Tavrin needs a 64-bit block (x64).";
    if (image.machine != 0x8664) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "The block is built for another processor (machine 0x%04X); Tavrin needs a 64-bit block (x64).",
                      image.machine);
        return text;
    }
    if (!image.isDll) return "The file is a Windows program, not a DLL.";
    if (error == ERROR_MOD_NOT_FOUND) {
        const std::vector<std::string> chain = MissingChain(path, 0);
        if (!chain.empty()) {
            // chain[0] is the absent DLL and the last entry is the block's direct import: {b.dll,
            // a.dll} reads "b.dll, needed by a.dll, which the block needs." With one entry the
            // block itself is the importer, and a full stop is enough.
            std::string text = "A DLL it needs is missing: " + chain[0];
            for (std::size_t i = 1; i < chain.size(); ++i) text += ", needed by " + chain[i];
            return text + (chain.size() > 1 ? ", which the block needs." : ".");
        }
    }
    if (error == ERROR_PROC_NOT_FOUND) {
        const std::string missing = MissingFunction(path);
        if (!missing.empty()) return "A DLL it needs lacks a function: " + missing + ".";
        return "A DLL it needs lacks a function it imports.";
    }
    if (error == ERROR_DLL_INIT_FAILED) return "Its DllMain failed: the DLL refused to load.";
    if (error == ERROR_BAD_EXE_FORMAT) return "The file is not a valid Windows DLL.";
    char text[64];
    // The bracket stays open until it is known whether a system text follows: "(error 5)." or
    // "(error 5): " and the text.
    std::snprintf(text, sizeof text, "Windows could not load it (error %lu", error);
    const std::string system = SystemText(error);
    return std::string(text) + (system.empty() ? ")." : "): " + system);
}
