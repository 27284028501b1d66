/*
 * Finds a display driver's version by walking the present devices of the display class in SetupAPI
 * and comparing their ids with those in the DXGI description. The walk first gathers each device's
 * two properties as UTF-8 text and closes the device set. The choice is then made on those strings
 * alone, without Windows calls.
 */
#include "gfx/DriverVersion.h"

#include <cstring>

#include "platform/TextConversion.h"

namespace {
const GUID kDisplayClassGuid = {0x4d36e968, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
const DEVPROPKEY kDriverVersionKey = {
    {0xa8b865dd, 0x2e3d, 0x4094, {0xad, 0x97, 0xe5, 0x93, 0xa7, 0x0c, 0x75, 0xd6}}, 3};
const DEVPROPKEY kMatchingDeviceIdKey = {
    {0xa8b865dd, 0x2e3d, 0x4094, {0xad, 0x97, 0xe5, 0x93, 0xa7, 0x0c, 0x75, 0xd6}}, 8};

unsigned HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return 0;
}
}  // namespace

unsigned HexFieldAfter(const std::string& ids, const char* tag) {
    const std::size_t at = ids.find(tag);
    if (at == std::string::npos) return 0;
    const std::size_t start = at + std::strlen(tag);
    if (start + 4 > ids.size()) return 0;
    unsigned value = 0;
    // Each digit shifts the value four bits: "1a2b" runs through 1, 26 and 418 to 6699, which is
    // 0x1A2B.
    for (std::size_t i = start; i < start + 4; ++i) value = value * 16 + HexDigit(ids[i]);
    return value;
}

std::string ChooseDriverVersion(const std::vector<DisplayDeviceProperties>& devices, unsigned vendorId,
                                unsigned deviceId) {
    std::string result;
    for (const DisplayDeviceProperties& device : devices) {
        if (device.driverVersion.empty()) return std::string();
        // The first device's version is the fallback. The loop has no early exit on a match, so a
        // later match replaces an earlier one and a later incomplete device still empties the
        // answer.
        if (result.empty()) result = device.driverVersion;
        if (device.matchingDeviceId.empty()) return std::string();
        // find() is case sensitive and the tags are lower case, so the id is lowered first.
        const std::string ids = ToLowerAscii(device.matchingDeviceId);
        if (HexFieldAfter(ids, "ven_") == vendorId && HexFieldAfter(ids, "dev_") == deviceId)
            result = device.driverVersion;
    }
    return result;
}

std::string GetDevicePropertyText(HDEVINFO set, SP_DEVINFO_DATA* data, const DEVPROPKEY* key) {
    DEVPROPTYPE type = 0;
    DWORD required = 0;
    // Called without a buffer, this is expected to fail with ERROR_INSUFFICIENT_BUFFER and leave
    // the size in bytes in `required`. Another error, such as a property the device does not have,
    // gives "".
    SetupDiGetDevicePropertyW(set, data, key, &type, nullptr, 0, &required, 0);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::string();
    // As many UTF-16 units as the value has bytes: always room for a NUL after it.
    std::wstring buffer(required, L'\0');
    if (!SetupDiGetDevicePropertyW(set, data, key, &type, reinterpret_cast<PBYTE>(&buffer[0]), required,
                                   &required, 0))
        return std::string();
    // c_str() makes the conversion stop at the first NUL, so the spare units do not reach the
    // text.
    return WideToUtf8(buffer.c_str());
}

std::string GetDriverVersion(const DXGI_ADAPTER_DESC1& desc) {
    HDEVINFO set = SetupDiGetClassDevsA(&kDisplayClassGuid, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return std::string();
    std::vector<DisplayDeviceProperties> devices;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA data;
        std::memset(&data, 0, sizeof data);
        // SetupAPI rejects the structure unless cbSize holds its size.
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInfo(set, index, &data)) break;
        DisplayDeviceProperties device;
        device.driverVersion = GetDevicePropertyText(set, &data, &kDriverVersionKey);
        // A device without a version decides the answer; its id need not be read.
        if (!device.driverVersion.empty()) device.matchingDeviceId = GetDevicePropertyText(set, &data, &kMatchingDeviceIdKey);
        devices.push_back(device);
        // One incomplete device makes ChooseDriverVersion answer "", so reading on could not
        // change the result. The record is pushed before the break so that it is seen there.
        if (device.driverVersion.empty() || device.matchingDeviceId.empty()) break;
    }
    SetupDiDestroyDeviceInfoList(set);
    return ChooseDriverVersion(devices, desc.VendorId, desc.DeviceId);
}
