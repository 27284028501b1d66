// What needs an instance's picture copies it right after that instance's
// render, since every instance renders into the one shared output: the solo
// view's picture, and a frame saved as PNG or copied to the clipboard.
#include <cstring>

#include <windows.h>

#include "app/HostApp.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/PngFile.h"
#include "gfx/RenderTarget.h"
#include "gfx/TextureReadback.h"
#include "platform/MessageBox.h"

namespace {
// RGBA pixels, top row first, as a bottom-up 32-bit DIB on the clipboard.
bool CopyToClipboard(HWND owner, const std::vector<std::uint32_t>& rgba, unsigned width, unsigned height) {
    // Widened before multiplying, so the product is not computed in 32-bit unsigned. 1920x1080
    // gives 8294400 bytes; rows of 32-bit pixels need no padding.
    const std::size_t bytes = std::size_t(width) * height * 4;
    // The clipboard takes only movable global memory, hence GlobalAlloc and a lock while it is
    // filled.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + bytes);
    if (!memory) return false;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
    std::memset(header, 0, sizeof *header);
    header->biSize = sizeof *header;
    header->biWidth = static_cast<LONG>(width);
    // A positive height tells readers that the bottom row comes first, which the copy loop below
    // must match.
    header->biHeight = static_cast<LONG>(height);
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(bytes);
    auto* out = reinterpret_cast<std::uint8_t*>(header + 1);
    for (unsigned y = 0; y < height; ++y) {
        // Picks the source rows from last to first: with a height of 3, y = 0, 1, 2 reads rows 2,
        // 1, 0.
        const std::uint32_t* row = &rgba[std::size_t(height - 1 - y) * width];
        for (unsigned x = 0; x < width; ++x, out += 4) {
            // Red is in the lowest byte of the source and blue comes first in the DIB: 0xFF112233
            // is written as 11 22 33 FF.
            const std::uint32_t p = row[x];
            out[0] = static_cast<std::uint8_t>(p >> 16);  // blue
            out[1] = static_cast<std::uint8_t>(p >> 8);   // green
            out[2] = static_cast<std::uint8_t>(p);        // red
            out[3] = static_cast<std::uint8_t>(p >> 24);  // alpha
        }
    }
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        // The memory is still this function's until SetClipboardData succeeds, so each failure
        // before that has to free it.
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // On success Windows owns the memory and it must not be freed here.
    const bool set = SetClipboardData(CF_DIB, memory) != nullptr;
    CloseClipboard();
    if (!set) GlobalFree(memory);
    return set;
}
}  // namespace

void HostApp::TakeInstanceOutput(int index) {
    if (index == soloInstance) {
        // CopyResource needs both textures to have the same size, so the solo picture is made anew
        // when the output's differs.
        if (!soloPicture || soloPicture->width != blockOutput->width || soloPicture->height != blockOutput->height) {
            // Only when the output size changed.
            if (soloPicture) soloPicture->Release();
            soloPicture = new RenderTarget();
            renderer->CreateRenderTarget(soloPicture, blockOutput->width, blockOutput->height, kHostTextureFormat);
        }
        // The texture is missing if it could not be created; the copy is then skipped.
        if (soloPicture->texture) renderer->context->CopyResource(soloPicture->texture, blockOutput->texture);
    }
    // A request waits through the other instances' calls until the one it names has rendered.
    if (pendingCapture == Capture::None || index != captureInstance) return;
    const Capture capture = pendingCapture;
    // Cleared before the work, so a request is tried once: a failing save does not repeat, with
    // its message, on every frame.
    pendingCapture = Capture::None;
    unsigned width = 0, height = 0;
    const std::vector<std::uint32_t> pixels =
        ReadPixels(renderer->device, renderer->context, blockOutput->texture, &width, &height);
    // No pixels means the read-back failed, which counts as a failure for both kinds of capture.
    const bool done = !pixels.empty() && (capture == Capture::Png ? WritePng(capturePath, pixels, width, height)
                                                                  : CopyToClipboard(window, pixels, width, height));
    if (!done && showMessages)
        ShowMessage(window, capture == Capture::Png ? "Tavrin could not save the frame to " + capturePath + "."
                                                    : std::string("Tavrin could not copy the frame."));
}
