/*
 * Shows a message as a modal box or, once switched over, as one console line. Nothing here
 * switches back, and only console messages are counted.
 */
#include "platform/MessageBox.h"

#include "platform/Console.h"
#include "platform/ModalLoop.h"
#include "platform/TextConversion.h"

namespace {
bool g_toConsole = false;
int g_sentToConsole = 0;
}  // namespace

void ShowMessage(HWND owner, const std::string& text, UINT icon) {
    if (g_toConsole) {
        ++g_sentToConsole;
        // Line breaks become spaces, so each message stays one line of output.
        std::string oneLine = text;
        for (char& c : oneLine)
            if (c == '\n') c = ' ';
        WriteConsoleLine("Tavrin: " + oneLine);
        return;
    }
    ModalLoop modal(owner);
    MessageBoxW(owner, Utf8ToWide(text).c_str(), L"Tavrin", MB_OK | icon);
}

void SendMessagesToConsole() { g_toConsole = true; }
int MessagesSentToConsole() { return g_sentToConsole; }
