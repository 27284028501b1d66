// Telling a lost Direct3D device from other failures, and saying why it was
// lost in the words of the result codes a driver reports.
#pragma once

#include <string>

#include <windows.h>

// Whether a Present or device result means the device is gone for good:
// removed (a driver reset after a shader ran too long, an update, an
// unplugged GPU) or reset. Nothing made on it can be used again.
bool IsDeviceLoss(HRESULT result);

// GetDeviceRemovedReason's answer as its name and meaning, with the code:
// "DXGI_ERROR_DEVICE_HUNG (the GPU stopped answering a command) 0x887A0006".
std::string RemovedReasonText(HRESULT reason);
