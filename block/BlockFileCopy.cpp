#include "block/BlockFileCopy.h"

#include <cstdio>

#include <windows.h>

std::string CopyBlockFile(const std::string& path) {
    char temp[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH) return {};
    const std::size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = std::string(temp) + "Tavrin";
    CreateDirectoryA(folder.c_str(), nullptr);
    folder += "\\" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    // A folder per copy: the copy keeps the file's own name, which a block may
    // use to find what ships beside it.
    for (int i = 1; i < 100000; ++i) {
        const std::string candidate = folder + "\\" + std::to_string(i);
        if (!CreateDirectoryA(candidate.c_str(), nullptr)) {
            if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return {};
        }
        const std::string copy = candidate + "\\" + name;
        if (!CopyFileA(path.c_str(), copy.c_str(), TRUE)) return {};
        // The debugger finds the symbols beside the copy it runs.
        const std::size_t dot = name.find_last_of('.');
        const std::string pdb = (dot == std::string::npos ? name : name.substr(0, dot)) + ".pdb";
        const std::string folderOfOriginal = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
        CopyFileA((folderOfOriginal + "\\" + pdb).c_str(), (candidate + "\\" + pdb).c_str(), TRUE);
        return copy;
    }
    return {};
}
