/*
 * Runs the renderer on a real window and Direct3D 11 device, and checks what creation leaves
 * behind, how the back buffer follows a resize, and how render target creation treats good and bad
 * sizes. The fixture makes the window and the renderer before each TEST_F body, and the bodies
 * read the renderer's COM pointers directly. The last test stands outside the fixture because it
 * needs a renderer that was never created and one it releases itself.
 */
#include <gtest/gtest.h>

#include "gfx/AdapterSelection.h"
#include "gfx/D3D11Renderer.h"
#include "gfx/DriverVersion.h"
#include "tests/support/TestSupport.h"

namespace {
struct RendererFixture : ::testing::Test {
    void SetUp() override {
        window = CreateTestWindow(640, 480);
        // A fatal failure in SetUp makes gtest skip the body, so the tests use the device without
        // checking for it first.
        ASSERT_TRUE(renderer.Create(640, 480, window));
    }
    void TearDown() override { DestroyWindow(window); }
    D3D11_TEXTURE2D_DESC BackBufferDesc() {
        D3D11_TEXTURE2D_DESC desc = {};
        // Asks the texture itself, so the sizes compared come from Direct3D and not from the
        // renderer's own record.
        renderer.backBuffer->GetDesc(&desc);
        return desc;
    }
    HWND window = nullptr;
    D3D11Renderer renderer;
};
}  // namespace

TEST_F(RendererFixture, CreatesDeviceSwapChainAndBackBufferView) {
    EXPECT_TRUE(renderer.device && renderer.context && renderer.swapChain && renderer.backBuffer &&
                renderer.backBufferRtv);
    EXPECT_EQ(renderer.device->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0);
    DXGI_SWAP_CHAIN_DESC desc = {};
    renderer.swapChain->GetDesc(&desc);
    EXPECT_EQ(desc.BufferDesc.Width, 640u);
    EXPECT_EQ(desc.BufferDesc.Height, 480u);
    EXPECT_EQ(desc.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(desc.BufferCount, 3u);
    EXPECT_EQ(desc.OutputWindow, window);
    EXPECT_TRUE(desc.Windowed);
    EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_DISCARD);

    // The adapter line names the adapter the device runs on, with the driver version found for it.
    IDXGIFactory1* factory = nullptr;
    ASSERT_TRUE(SUCCEEDED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))));
    // Chooses again on a new factory, so the comparison holds only if the choice is repeatable.
    // The description is a copy and stays usable after both releases.
    IDXGIAdapter1* adapter = ChooseAdapter(factory);
    ASSERT_NE(adapter, nullptr);
    DXGI_ADAPTER_DESC1 adesc = {};
    adapter->GetDesc1(&adesc);
    adapter->Release();
    factory->Release();
    EXPECT_EQ(renderer.GetAdapterDescription(),
              "Using adapter: " + AdapterDescriptionUtf8(adesc) + ", driver version: " + GetDriverVersion(adesc));
}

TEST_F(RendererFixture, ResizeRemakesTheBackBufferAlsoForAnEmptyWindow) {
    renderer.Resize(320, 200);
    ASSERT_NE(renderer.backBufferRtv, nullptr);
    EXPECT_EQ(BackBufferDesc().Width, 320u);
    EXPECT_EQ(BackBufferDesc().Height, 200u);
    EXPECT_EQ(renderer.backBufferWidth, 320u);

    renderer.Resize(0, 0);  // a minimised window
    DXGI_SWAP_CHAIN_DESC desc = {};
    renderer.swapChain->GetDesc(&desc);
    EXPECT_EQ(desc.BufferCount, 3u);
    EXPECT_EQ(desc.BufferDesc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_NE(renderer.backBuffer, nullptr);
    // No fixed size is expected after the zero resize, only that the recorded width matches the
    // texture really made.
    EXPECT_EQ(renderer.backBufferWidth, BackBufferDesc().Width);
}

TEST_F(RendererFixture, RenderTargetsAreMadeOrLeftEmpty) {
    RenderTarget* target = new RenderTarget();
    ASSERT_TRUE(renderer.CreateRenderTarget(target, 64, 32, DXGI_FORMAT_R8G8B8A8_UNORM));
    EXPECT_EQ(target->width, 64);
    EXPECT_EQ(target->height, 32);
    ASSERT_TRUE(target->texture && target->rtv && target->srv);
    D3D11_TEXTURE2D_DESC desc = {};
    target->texture->GetDesc(&desc);
    EXPECT_EQ(desc.MipLevels, 1u);
    EXPECT_EQ(desc.ArraySize, 1u);
    EXPECT_EQ(desc.BindFlags, UINT(D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE));
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DEFAULT);
    target->Release();

    // 32770 is above the 16384 texels a side that feature level 11_0 allows, and 0 is no valid
    // texture size.
    for (int size : {0, 16385 * 2}) {
        RenderTarget* bad = new RenderTarget();
        EXPECT_FALSE(renderer.CreateRenderTarget(bad, size, size, DXGI_FORMAT_R8G8B8A8_UNORM)) << size;
        EXPECT_TRUE(!bad->texture && !bad->rtv && !bad->srv && bad->width == 0 && bad->height == 0);
        bad->Release();
    }
}

TEST(Renderer, ReleaseAndResizeAreSafeOnAnyRenderer) {
    D3D11Renderer empty;
    empty.Resize(100, 100);  // before Create: nothing happens
    EXPECT_EQ(empty.backBuffer, nullptr);
    empty.Release();
    empty.Release();

    HWND window = CreateTestWindow(64, 64);
    D3D11Renderer renderer;
    ASSERT_TRUE(renderer.Create(64, 64, window));
    renderer.Release();
    EXPECT_TRUE(!renderer.device && !renderer.context && !renderer.swapChain && !renderer.backBuffer &&
                !renderer.backBufferRtv);
    // This works only if the first Release cleared the pointers; stale ones would be released or
    // resized again here.
    renderer.Release();
    renderer.Resize(10, 10);
    EXPECT_EQ(renderer.backBuffer, nullptr);
    DestroyWindow(window);
}
