// Tavrin's message boxes: UTF-8 text, so a path in any script reads as typed.
#pragma once

#include <string>

#include <windows.h>

void ShowMessage(HWND owner, const std::string& text, UINT icon = MB_ICONWARNING);
