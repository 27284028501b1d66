// The time and size limits Tavrin's end of an isolated library works to.
#pragma once

#include <cstddef>

#include <windows.h>

#include "block/BlockGuard.h"

// A child starts a Windows process, a Direct3D device later: under Wine that
// alone can take seconds, so the first answer gets longer than a call.
constexpr DWORD kProxyStartLimitMs = 30000;
// How long a child that was given MorvaneRelease gets to end by itself.
constexpr DWORD kProxyEndWaitMs = 2000;
constexpr std::size_t kProxyMaxFloatArray = 65536;
constexpr int kProxyMaxCreatorsBuffer = 65536;

// An answered call may take as long as the crash guard lets a block call take.
inline DWORD ProxyCallLimitMs() {
    const double seconds = BlockGuard::HangLimitSeconds();
    return seconds > 0 ? static_cast<DWORD>(seconds * 1000.0) : INFINITE;
}
