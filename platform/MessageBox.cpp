#include "platform/MessageBox.h"

#include "platform/TextConversion.h"

void ShowMessage(HWND owner, const std::string& text, UINT icon) {
    MessageBoxW(owner, Utf8ToWide(text).c_str(), L"Tavrin", MB_OK | icon);
}
