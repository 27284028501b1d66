/*
 * Shows the Windows open or save dialog and returns the chosen path, or an empty string when the
 * user cancels or the dialog fails.
 */
#include "app/FileDialog.h"

#include <cstring>


std::string AskForFile(HWND owner, bool save, const char* filter, const char* title, DWORD flags,
                       const char* defaultExtension) {
    char file[MAX_PATH];
    // The dialog reads this buffer as its initial file name, so it must start out empty.
    std::memset(file, 0, sizeof file);
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = defaultExtension;
    ofn.Flags = flags;
    const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    return chosen ? std::string(file) : std::string();
}
