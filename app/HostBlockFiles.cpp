// Picking a block library file, and the host's doors to its libraries.
#include <windows.h>

#include "app/CommandLine.h"
#include "app/HostApp.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

void HostApp::ChooseBlockFile(HWND owner, bool isolated) {
    const std::string file =
        AskForFile(owner, false, "QVBDLL Files (*.qvbdll)\0*.qvbdll\0All Files (*.*)\0*.*\0", "Load Vornal Block",
                   OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_READONLY);
    // A load that fails says why, here as on the command line.
    if (!file.empty() && !LoadBlock(file.c_str(), isolated))
        ShowMessage(owner, BlockLoadFailureText(file, loadFailure));
}

bool HostApp::LoadBlock(const char* path, bool isolated) { return libraries_.Load(path, isolated); }

bool HostApp::ReloadLibrary(std::size_t index, bool keepValues) { return libraries_.Reload(index, keepValues); }

void HostApp::RemoveInstance(BlockInstance* instance) {
    libraries_.Remove(instance);
    if (soloInstance >= static_cast<int>(instances.size())) soloInstance = -1;
}

void HostApp::UnloadLibrary(BlockModule* module) {
    libraries_.Unload(module);
    if (soloInstance >= static_cast<int>(instances.size())) soloInstance = -1;
}
