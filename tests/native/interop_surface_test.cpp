#include "platform_fixture.h"

#include <stdlib.h>

#include "host/last_error.h"
#include "present/present.h"

namespace {

class InteropSurface : public StagedRecord {
protected:
    void SetUp() override
    {
        StagedRecord::SetUp();
        sim::setWindowClientSize(testWindow(), 640, 480);
        stageRecord(DXGI_FORMAT_R10G10B10A2_UNORM, true);
    }
};

TEST_F(InteropSurface, BuildsTheSharedTextureBesideTheBackBuffer)
{
    ASSERT_EQ(createInteropSurface(ctx, 800, 600), 1);
    const std::string backBuffer = sim::label(ctx->backBuffer);
    const std::string texture = sim::label(ctx->interopTexture);
    EXPECT_EQ(callNames(mark), (Strings{"IDXGISwapChain::GetBuffer", "ID3D11Device::CreateTexture2D",
                                        "ID3D11Texture2D::QueryInterface", "IDXGIResource::GetSharedHandle",
                                        "ID3D11Device::CreateShaderResourceView",
                                        "ID3D11Device::CreateRenderTargetView"}));
    EXPECT_EQ(sim::callTexts(mark, {"IDXGISwapChain::GetBuffer", "ID3D11Device::CreateTexture2D",
                                    "ID3D11Texture2D::QueryInterface", "ID3D11Device::CreateShaderResourceView",
                                    "ID3D11Device::CreateRenderTargetView"}),
              (Strings{"IDXGISwapChain::GetBuffer(0, IID_ID3D11Texture2D, out)",
                       "ID3D11Device::CreateTexture2D({800, 600, 1, 1, 24, {1, 0}, 0, 0x28, 0x0, 0x2}, null, out)",
                       "ID3D11Texture2D::QueryInterface(IID_IDXGIResource, out)",
                       "ID3D11Device::CreateShaderResourceView(" + texture + ", null, out)",
                       "ID3D11Device::CreateRenderTargetView(" + backBuffer + ", null, out)"}));
    // The temporary IDXGIResource goes right after the handle is read.
    EXPECT_EQ(releasedKinds(mark), Strings{"Texture2D"});

    D3D11_TEXTURE2D_DESC desc;
    ASSERT_TRUE(sim::describeTexture(ctx->backBuffer, &desc));
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);
    ASSERT_TRUE(sim::describeTexture(ctx->interopTexture, &desc));
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    EXPECT_NE(ctx->sharedHandle, nullptr);
    for (const void* object : {static_cast<const void*>(ctx->backBuffer), static_cast<const void*>(ctx->interopTexture),
                               static_cast<const void*>(ctx->interopSrv), static_cast<const void*>(ctx->backBufferRtv)})
        EXPECT_EQ(sim::refCount(object), 1u) << sim::label(object);
}

struct ReturnPoint {
    const char* name;
    const char* failingCall;
    bool nullOutput;
    bool backBuffer, texture, handle;
    bool srv = false; // no partial surface keeps its views
};

// Parameters are printed by name: their padding bytes are never initialised.
void PrintTo(const ReturnPoint& c, std::ostream* os)
{
    *os << c.name;
}

class InteropSurfaceReturnPoints : public InteropSurface, public ::testing::WithParamInterface<ReturnPoint> {};

TEST_P(InteropSurfaceReturnPoints, LeaveAPartialSurfaceTheNextReleaseTakes)
{
    const ReturnPoint& row = GetParam();
    if (row.nullOutput)
        sim::injectNullOutput(row.failingCall, 1);
    else
        sim::injectResult(row.failingCall, 1, E_OUTOFMEMORY);
    writeLastError("untouched");
    EXPECT_EQ(createInteropSurface(ctx, 32, 16), 0);
    EXPECT_EQ(ctx->backBuffer != nullptr, row.backBuffer);
    EXPECT_EQ(ctx->interopTexture != nullptr, row.texture);
    EXPECT_EQ(ctx->sharedHandle != nullptr, row.handle);
    EXPECT_EQ(ctx->interopSrv != nullptr, row.srv);
    EXPECT_EQ(ctx->backBufferRtv, nullptr);
    // Only what the record holds is still referenced: shaders and sampler,
    // device, context, swap chain, and the partial surface.
    const size_t held = 6 + row.backBuffer + row.texture + row.srv;
    EXPECT_EQ(sim::liveObjects(), held) << sim::ledger();
    EXPECT_STREQ(lastError, "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, InteropSurfaceReturnPoints,
    ::testing::Values(
        ReturnPoint{"GetBuffer", "IDXGISwapChain::GetBuffer", false, false, false, false},
        ReturnPoint{"CreateTexture2D", "ID3D11Device::CreateTexture2D", false, true, false, false},
        ReturnPoint{"QueryForResource", "ID3D11Texture2D::QueryInterface", false, true, false, false},
        ReturnPoint{"QueryForResourceWithoutOutput", "ID3D11Texture2D::QueryInterface", true, true, false, false},
        ReturnPoint{"GetSharedHandle", "IDXGIResource::GetSharedHandle", false, true, false, false},
        ReturnPoint{"CreateShaderResourceView", "ID3D11Device::CreateShaderResourceView", false, true, true, true},
        ReturnPoint{"CreateRenderTargetView", "ID3D11Device::CreateRenderTargetView", false, true, true, true}),
    [](const ::testing::TestParamInfo<ReturnPoint>& info) { return std::string(info.param.name); });

TEST_F(InteropSurface, WithoutSwapChainBuildsNothing)
{
    IDXGISwapChain* swapChain = ctx->swapChain;
    ctx->swapChain = nullptr;
    EXPECT_EQ(createInteropSurface(ctx, 8, 8), 0);
    ctx->swapChain = swapChain;
    EXPECT_EQ(sim::calls().size(), mark);
    EXPECT_EQ(ctx->backBuffer, nullptr);
    EXPECT_EQ(ctx->interopTexture, nullptr);
}

TEST_F(InteropSurface, RebuildAtTheSameSizeMakesANewTextureAndHandle)
{
    ASSERT_EQ(createInteropSurface(ctx, 100, 100), 1);
    const std::string oldTexture = sim::label(ctx->interopTexture);
    const HANDLE oldHandle = ctx->sharedHandle;
    const size_t rebuilt = sim::calls().size();
    ASSERT_EQ(createInteropSurface(ctx, 100, 100), 1);
    EXPECT_NE(sim::label(ctx->interopTexture), oldTexture);
    EXPECT_NE(ctx->sharedHandle, oldHandle);
    const Strings released = releasedKinds(rebuilt);
    ASSERT_GE(released.size(), 4u);
    EXPECT_EQ(Strings(released.begin(), released.begin() + 4),
              (Strings{"ShaderResourceView", "RenderTargetView", "Texture2D", "BackBuffer"}));
}

TEST_F(InteropSurface, ReleaseOfAnEmptySurfaceCallsNothingAndClearsTheHandle)
{
    ctx->sharedHandle = reinterpret_cast<HANDLE>(0x1234);
    releaseInteropSurface(ctx);
    releaseInteropSurface(ctx);
    EXPECT_EQ(ctx->sharedHandle, nullptr);
    EXPECT_EQ(sim::calls().size(), mark);
}

} // namespace
