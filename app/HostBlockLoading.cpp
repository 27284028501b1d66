#include <cstring>

#include <windows.h>
#include <commdlg.h>

#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"

void HostApp::ChooseBlockFile(HWND owner) {
    char file[260];
    std::memset(file, 0, sizeof file);
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "QVBDLL Files (*.qvbdll)\0*.qvbdll\0All Files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Load Vornal Block";
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_READONLY;
    if (GetOpenFileNameA(&ofn)) LoadBlock(file);
}

bool HostApp::LoadBlock(const char* path) {
    const std::size_t length = std::strlen(path);
    for (BlockModule* module : modules) {
        if (module->path.size() != length || std::memcmp(module->path.data(), path, length) != 0) continue;
        if (BlockInstance* instance = module->CreateInstance()) instances.push_back(instance);
        return true;
    }
    auto* module = new BlockModule();
    if (!module->Open(path, renderer ? renderer->device : nullptr, renderer ? renderer->context : nullptr)) {
        module->Destroy();
        return false;
    }
    if (BlockInstance* instance = module->CreateInstance()) instances.push_back(instance);
    modules.push_back(module);
    return true;
}
