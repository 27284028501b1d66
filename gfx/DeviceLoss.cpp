/*
 * Turns Direct3D result codes into decisions and words: one function tests for the two codes that
 * mean the device is gone, the other finds a removal reason in a fixed table and formats it.
 */
#include "gfx/DeviceLoss.h"

#include <cstdio>

#include <dxgi.h>

namespace {
struct ReasonName {
    HRESULT code;
    const char* name;
    const char* meaning;
};

const ReasonName kReasons[] = {
    {DXGI_ERROR_DEVICE_HUNG, "DXGI_ERROR_DEVICE_HUNG", "the GPU stopped answering a command"},
    {DXGI_ERROR_DEVICE_RESET, "DXGI_ERROR_DEVICE_RESET", "a badly formed command reset the GPU"},
    {DXGI_ERROR_DEVICE_REMOVED, "DXGI_ERROR_DEVICE_REMOVED", "the GPU was removed or its driver updated"},
    {DXGI_ERROR_DRIVER_INTERNAL_ERROR, "DXGI_ERROR_DRIVER_INTERNAL_ERROR", "the driver failed"},
    {DXGI_ERROR_INVALID_CALL, "DXGI_ERROR_INVALID_CALL", "the device was given a call it could not take"},
};
}  // namespace

bool IsDeviceLoss(HRESULT result) { return result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET; }

std::string RemovedReasonText(HRESULT reason) {
    char code[16];
    // HRESULT is a signed long on Windows, so the cast makes it match %lX. Ten characters and the
    // NUL fit in the 16 bytes.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(reason));
    for (const ReasonName& r : kReasons)
        if (r.code == reason) return std::string(r.name) + " (" + r.meaning + ") " + code;
    // A code outside the table still shows its hex value.
    return std::string("an unlisted reason ") + code;
}
