// The version of the display driver behind an adapter, from SetupAPI.
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <dxgi.h>
#include <setupapi.h>
#include <devpropdef.h>

struct DisplayDeviceProperties {
    std::string driverVersion;
    std::string matchingDeviceId;
};

// The four hex digits after the first occurrence of tag in ids; 0 when the tag
// is missing or fewer than four characters follow. Non-hex characters count 0.
unsigned HexFieldAfter(const std::string& ids, const char* tag);

// The last device whose matching id names vendor and device wins; else the
// first device's version; "" when there is no device, or when any device
// lacks a version or a matching id.
std::string ChooseDriverVersion(const std::vector<DisplayDeviceProperties>& devices, unsigned vendorId,
                                unsigned deviceId);

std::string GetDevicePropertyText(HDEVINFO set, SP_DEVINFO_DATA* data, const DEVPROPKEY* key);
std::string GetDriverVersion(const DXGI_ADAPTER_DESC1& desc);
