// Which DXGI adapter the host renders on, and the line that names it.
#pragma once

#include <string>

#include <dxgi.h>

// True when a lower-cased adapter description names an NVIDIA or AMD product line.
bool IsPreferredAdapterDescription(const std::string& lowerDescription);

// The first preferred adapter, else adapter 0, else none. The caller releases it.
IDXGIAdapter1* ChooseAdapter(IDXGIFactory1* factory);

// An adapter's description in UTF-8, as it reports it.
std::string AdapterDescriptionUtf8(const DXGI_ADAPTER_DESC1& desc);

// "Using adapter: <description>, driver version: <version>"
std::string FormatAdapterLine(const std::string& description, const std::string& driverVersion);
