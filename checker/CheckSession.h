// A device on a hidden window, and the block opened on it exactly as the host
// opens it: what every group that needs the block starts from.
#pragma once

#include <string>

#include <windows.h>

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "block/InstanceFrame.h"
#include "gfx/D3D11Renderer.h"

struct CheckSession {
    HWND window = nullptr;
    D3D11Renderer renderer;
    BlockModule* module = nullptr;
    bool opened = false;

    // Without a device the process ends with the checker's own exit code:
    // nothing of the block can be checked, and that is not the block's doing.
    explicit CheckSession(const std::string& path, bool open = true);
    ~CheckSession();
    CheckSession(const CheckSession&) = delete;
    CheckSession& operator=(const CheckSession&) = delete;
    // The first instance, made on first use; null when the block did not open.
    BlockInstance* Instance();
    // --image: the picture every image input is handed before each render.
    ID3D11Texture2D* picture = nullptr;
    ID3D11ShaderResourceView* pictureView = nullptr;
    void UsePicture(const std::string& path);
    const BlockApiTable& api() const { return module->api; }
    // One frame of the instance through Tavrin's own instance step, each
    // image input fed the picture; `hooks` (deriving from PictureHooks) for
    // what a group measures around the render.
    bool RenderFrame(BlockInstance& instance, ID3D11Texture2D* target, ID3D11RenderTargetView* rtv, double time,
                     double delta, const float clear[4], InstanceFrameHooks* hooks = nullptr);
};

// What every check frame hands the block's image inputs: the --image picture, or nothing.
struct PictureHooks : InstanceFrameHooks {
    explicit PictureHooks(CheckSession& session) : s(session) {}
    CheckSession& s;
    bool PictureFor(BlockInstance& instance, const VornalExposedProperty& property, ImagePicture* picture) override;
};

class GeneratedArrayValues;
// Every editable value of the instance's properties, sent as the host's pump sends them.
void SendEditableValues(BlockInstance& instance, GeneratedArrayValues& generated);
