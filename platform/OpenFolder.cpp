/*
 * Starts Explorer with the file selected, the path quoted so that spaces do not split it.
 */
#include "platform/OpenFolder.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/TextConversion.h"

bool OpenFolderOf(const std::string& path) {
    const std::wstring arguments = L"/select,\"" + Utf8ToWide(path) + L"\"";
    const HINSTANCE started = ShellExecuteW(nullptr, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success as a value above 32.
    return reinterpret_cast<INT_PTR>(started) > 32;
}
