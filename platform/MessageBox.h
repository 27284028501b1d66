// Tavrin's message boxes: UTF-8 text, so a path in any script reads as typed.
#pragma once

#include <string>

#include <windows.h>

void ShowMessage(HWND owner, const std::string& text, UINT icon = MB_ICONWARNING);

// A run nobody watches (a render from the command line) must not wait on a
// box: from then on every message goes to the console instead, and is counted.
void SendMessagesToConsole();
int MessagesSentToConsole();
