// The program's one window: class, creation and the procedures behind it.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class HostApp;

void RegisterMainWindowClass(HINSTANCE instance);
// The window and its host (in `*made`, also when no device could be made); false when no window could be made.
bool CreateMainWindow(HINSTANCE instance, int showCommand, HostApp** made);
// The host a window's procedure reaches, kept in the window itself; null before it is attached.
HostApp* HostOfWindow(HWND window);
void AttachHost(HWND window, HostApp* host);
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Loads the blocks named at start-up; each one that fails is named in a message box.
// Paths from `isolateFrom` on run each library in a process of its own.
// With `imageFile`, every image input of the instances loaded here shows that picture.
void LoadStartupBlocks(HostApp* host, const std::vector<std::string>& paths, std::size_t isolateFrom,
                       const std::string& imageFile);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

extern wchar_t g_windowTitle[100];
extern wchar_t g_windowClass[100];

// Set when the window exists but no Direct3D 11 device could be made.
extern bool g_deviceFailed;
// What the program returns when it is not 0 (a render from the command line that failed).
extern int g_exitCode;
