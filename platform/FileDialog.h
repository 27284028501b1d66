// The common file dialogs, as Tavrin asks for files.
#pragma once

#include <string>

#include <windows.h>
#include <commdlg.h>  // the OFN_ flags callers pass

// Shows the open (or, with `save`, the save) dialog; the chosen path, or
// empty when the user cancelled.
std::string AskForFile(HWND owner, bool save, const char* filter, const char* title, DWORD flags,
                       const char* defaultExtension = nullptr);

// The system's folder picker; the chosen folder, or empty when cancelled.
std::string AskForFolder(HWND owner, const char* title);

// The user's Documents folder, or empty.
std::string DocumentsFolder();
