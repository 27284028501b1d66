// Loading block libraries and making their instances.
#include <windows.h>

#include "app/CommandLine.h"
#include "app/HostApp.h"
#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "gfx/D3D11Renderer.h"
#include "loading/BlockFileCopy.h"
#include "loading/FileIdentity.h"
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

BlockModule* HostApp::OpenLibrary(const std::string& path, bool isolated, const std::string& copy,
                                  bool keepFaulted) {
    auto* module = new BlockModule();
    module->isolated = isolated;
    module->fileIdentity = IdentifyFile(path);
    module->loadedStamp = StampFile(path);
    module->seenStamp = module->loadedStamp;
    if (module->Open(path.c_str(), renderer ? renderer->device : nullptr, renderer ? renderer->context : nullptr,
                     copy.empty() ? nullptr : copy.c_str()))
        return module;
    loadFailure = module->openFailure;
    if (module->faulted && keepFaulted) {
        // Kept, so its line says what happened and the path opens a fresh copy next time.
        modules.push_back(module);
    } else {
        module->Destroy();
    }
    return nullptr;
}

bool HostApp::LoadBlock(const char* path, bool isolated) {
    loadFailure.clear();
    // One file is one library, however its path is spelled: the loader
    // would hand back the same module, and a second MorvaneCreate on it would
    // reset the block under the first library's instances.
    const FileIdentity identity = IdentifyFile(path);
    bool faultedBefore = false;
    for (BlockModule* module : modules) {
        const bool same = identity.known ? module->fileIdentity == identity : module->path == path;
        // The same file in-process and in a process of its own are two libraries.
        if (!same || module->isolated != isolated) continue;
        if (module->faulted) {
            faultedBefore = true;
            continue;
        }
        if (BlockInstance* instance = MakeInstance(*module)) instances.push_back(instance);
        return true;
    }
    // Windows would hand back the faulted module for the same file: a fresh
    // copy of it is a library of its own, with its own instances.
    // A watched library runs from a copy too, so the linker can write the original.
    std::string copy;
    if (faultedBefore || watch) {
        copy = CopyBlockFile(path);
        if (copy.empty()) {
            loadFailure = "A fresh copy of the block could not be made in the temporary folder.";
            return false;
        }
    }
    BlockModule* module = OpenLibrary(path, isolated, copy, true);
    if (!module) return false;
    if (BlockInstance* instance = MakeInstance(*module)) instances.push_back(instance);
    modules.push_back(module);
    return true;
}
