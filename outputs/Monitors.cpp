/*
 * EnumDisplayMonitors calls AddMonitor for each monitor before it returns, and the callback
 * appends to the local vector whose address travels in the LPARAM.
 */
#include "outputs/Monitors.h"

#include <windows.h>

#include "platform/TextConversion.h"

namespace {
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFOEXW info;
    // GetMonitorInfoW reads this size to tell the EX structure, the one with szDevice, from the
    // plain one.
    info.cbSize = sizeof info;
    // TRUE skips this monitor and goes on; FALSE would end the enumeration.
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    MonitorInfo m;
    m.deviceName = WideToUtf8(info.szDevice);
    m.x = info.rcMonitor.left;
    m.y = info.rcMonitor.top;
    m.width = info.rcMonitor.right - info.rcMonitor.left;
    m.height = info.rcMonitor.bottom - info.rcMonitor.top;
    m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    reinterpret_cast<std::vector<MonitorInfo>*>(list)->push_back(m);
    return TRUE;
}
}  // namespace

std::vector<MonitorInfo> ListMonitors() {
    std::vector<MonitorInfo> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}
