// The child's side of an isolated block library: runs each call the host
// sends on the library, with the child's own Direct3D device, and writes the
// answer the host's forwarding function reads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "block/BlockModule.h"
#include "isolation/IsolationWire.h"
#include "isolation/ProxyChannel.h"
#include "isolation/ProxyPayload.h"
#include "isolation/SharedArea.h"
#include "gfx/PackedPixels.h"
#include "gfx/TextureReadback.h"

class BlockServer {
public:
    explicit BlockServer(HANDLE logPipe);
    ~BlockServer();
    // ProxyChannel::Server: `context` is the BlockServer.
    static bool Serve(void* context, const CallBatch::Call& call, std::vector<std::uint8_t>* answer);
    // MorvaneRelease has been answered, or the library did not load: the child's work is done.
    bool Finished() const { return released_; }

private:
    bool Run(const CallBatch::Call& call, PayloadWriter& out);
    bool Hello(PayloadReader& in, PayloadWriter& out);
    int InitDevice(PayloadReader& in);
    int Render(PayloadReader& in, PayloadWriter& out);
    void Feed(PayloadReader& in);
    // Says through the log that the block refused a call whose result the host did not wait for.
    void LogRefusal(std::uint16_t code, const char* what);

    BlockModule module_;
    bool released_ = false;
    std::uint64_t exported_ = 0;  // bit i: the block exports slot i
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* context_ = nullptr;
    // The child's own target, made again when the host's target changes size or format.
    ID3D11Texture2D* target_ = nullptr;
    ID3D11RenderTargetView* targetView_ = nullptr;
    D3D11_TEXTURE2D_DESC targetDesc_ = {};
    // Each document's last frame, copied for reading at its next render.
    std::map<int, StagingReader> frames_;
    int currentDocument_ = 0;
    SharedArea frame_;
    // Each image input's own picture, per document: made at the size the
    // host's is, then cleared to the test colour or filled from the host's area.
    struct InputPicture {
        int document = 0;
        std::string id;
        ID3D11Texture2D* texture = nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        ID3D11RenderTargetView* target = nullptr;
        D3D11_TEXTURE2D_DESC desc = {};
        std::uint64_t serial = 0;  // the host's pixels it holds; 0 for none
        float colour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        SharedArea area;
        ~InputPicture();
    };
    std::vector<std::unique_ptr<InputPicture>> pictures_;
    InputPicture* PictureFor(const char* id, std::uint32_t width, std::uint32_t height, DXGI_FORMAT format);
    std::vector<char> text_;
    std::vector<BlockWideChar> wide_;
    std::vector<float> floats_;
    std::wstring wideArgument_;
};

// The callback the block is given: its lines go into the pipe to Tavrin.
void SetBlockLogPipe(HANDLE pipe);
void ForwardBlockLog(int level, int category, const char* source, int line, const char* message);
