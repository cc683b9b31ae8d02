#include "platform_fixture.h"

#include <limits.h>

#include <random>

#include "host/last_error.h"
#include "present/present.h"

namespace {

using Resize = PlatformTest;

TEST_F(Resize, ResizesTheBuffersAndRebuildsTheSurfaceAtTheNewSize)
{
    const jlong handle = create(320, 200, DXGI_FORMAT_R16G16B16A16_FLOAT, JNI_TRUE);
    ASSERT_NE(handle, 0);
    const InteropContext* ctx = recordOf(handle);
    ASSERT_TRUE(present(handle));

    const size_t mark = sim::calls().size();
    ASSERT_TRUE(resize(handle, 800, 600));
    EXPECT_EQ(callNames(mark),
              (Strings{"ID3D11DeviceContext::OMSetRenderTargets", "IDXGISwapChain::ResizeBuffers",
                       "IDXGISwapChain::GetBuffer", "ID3D11Device::CreateTexture2D", "ID3D11Texture2D::QueryInterface",
                       "IDXGIResource::GetSharedHandle", "ID3D11Device::CreateShaderResourceView",
                       "ID3D11Device::CreateRenderTargetView", "IDXGISwapChain::QueryInterface",
                       "IDXGISwapChain3::SetColorSpace1", "IDXGISwapChain3::CheckColorSpaceSupport",
                       "IDXGISwapChain3::SetColorSpace1", "ID3D11DeviceChild::SetPrivateData"}));
    EXPECT_EQ(sim::callTexts(mark, {"ID3D11DeviceContext::OMSetRenderTargets", "IDXGISwapChain::ResizeBuffers"}),
              (Strings{"ID3D11DeviceContext::OMSetRenderTargets(0, null, null)",
                       "IDXGISwapChain::ResizeBuffers(0, 800, 600, 0, 0x800)"}));
    // The old surface is gone before the buffers are touched.
    const Strings released = releasedKinds(mark);
    ASSERT_GE(released.size(), 4u);
    EXPECT_EQ(Strings(released.begin(), released.begin() + 4),
              (Strings{"ShaderResourceView", "RenderTargetView", "Texture2D", "BackBuffer"}));
    D3D11_TEXTURE2D_DESC desc;
    ASSERT_TRUE(sim::describeTexture(ctx->backBuffer, &desc));
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    ASSERT_TRUE(sim::describeTexture(ctx->interopTexture, &desc));
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    EXPECT_TRUE(present(handle));
    EXPECT_EQ(sim::lastViewport(ctx->immediateContext).Width, 800.0f);
}

// A successful present unbinds the back buffer by itself; one that failed
// (a removed device, an interval the platform refused) leaves its view bound.
TEST_F(Resize, AfterAFailedPresentTheBackBuffersBoundViewWouldMakeThePlatformRefuse)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);
    setSwapInterval(handle, 7);
    ASSERT_FALSE(present(handle));
    // As a resize that skipped the unbinding would find it.
    releaseInteropSurface(ctx);
    EXPECT_EQ(ctx->swapChain->ResizeBuffers(0, 100, 100, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_TRUE(resize(handle, 100, 100));
    setSwapInterval(handle, 1);
    EXPECT_TRUE(present(handle));
}

TEST_F(Resize, AfterASuccessfulPresentNothingOfTheBackBufferIsBound)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);
    ASSERT_TRUE(present(handle));
    releaseInteropSurface(ctx);
    EXPECT_EQ(ctx->swapChain->ResizeBuffers(0, 100, 100, DXGI_FORMAT_UNKNOWN, 0), S_OK);
}

// Direct3D 11 allows no texture side above 16384; one implementation ends
// the process inside ResizeBuffers on such a size instead of refusing it.
TEST_F(Resize, PastTheLargestTextureIsRefusedWithoutAskingThePlatform)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);
    ASSERT_TRUE(present(handle));
    const std::string before = lastErrorText();
    Strings releasedFirst = {"ShaderResourceView", "RenderTargetView", "Texture2D", "BackBuffer"};
    for (const auto& size : {std::make_pair(16385, 120), std::make_pair(120, 16385), std::make_pair(INT_MAX, INT_MAX)}) {
        SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second);
        const size_t mark = sim::calls().size();
        EXPECT_FALSE(resize(handle, size.first, size.second));
        EXPECT_EQ(sim::callCount("IDXGISwapChain::ResizeBuffers"), 0u);
        // Left as a failed ResizeBuffers leaves it.
        EXPECT_EQ(releasedKinds(mark), releasedFirst);
        releasedFirst.clear();
        EXPECT_EQ(ctx->interopTexture, nullptr);
        EXPECT_EQ(ctx->sharedHandle, nullptr);
        EXPECT_EQ(ctx->backBuffer, nullptr);
        EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(jni.env(), nullptr, handle), 0);
        EXPECT_FALSE(present(handle));
        EXPECT_EQ(sim::callCount("IDXGISwapChain::Present"), 1u);
    }
    EXPECT_EQ(lastErrorText(), before);
    // The largest size there is still reaches the platform.
    EXPECT_TRUE(resize(handle, 16384, 120));
    EXPECT_TRUE(present(handle));
    D3D11_TEXTURE2D_DESC desc;
    ASSERT_TRUE(sim::describeTexture(ctx->backBuffer, &desc));
    EXPECT_EQ(desc.Width, 16384u);
}

struct ClampCase {
    jint width;
    jint height;
    const char* resizeBuffers;
};

void PrintTo(const ClampCase& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class ResizeClamp : public PlatformTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ResizeClamp, RaisesEachSizeToAtLeastOne)
{
    const ClampCase& row = GetParam();
    sim::setTearingSupported(false);
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(handle, 0);
    const size_t mark = sim::calls().size();
    ASSERT_TRUE(resize(handle, row.width, row.height));
    EXPECT_EQ(sim::callTexts(mark, {"IDXGISwapChain::ResizeBuffers"}), Strings{row.resizeBuffers});
    D3D11_TEXTURE2D_DESC desc;
    ASSERT_TRUE(sim::describeTexture(recordOf(handle)->interopTexture, &desc));
    EXPECT_EQ(std::to_string(desc.Width) + "x" + std::to_string(desc.Height),
              std::to_string(row.width < 1 ? 1 : row.width) + "x" + std::to_string(row.height < 1 ? 1 : row.height));
}

// Creation fell back from tearing, so the flags are 0 throughout.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeClamp,
                         ::testing::Values(ClampCase{0, -5, "IDXGISwapChain::ResizeBuffers(0, 1, 1, 0, 0x0)"},
                                           ClampCase{INT_MIN, 300, "IDXGISwapChain::ResizeBuffers(0, 1, 300, 0, 0x0)"},
                                           ClampCase{300, INT_MIN, "IDXGISwapChain::ResizeBuffers(0, 300, 1, 0, 0x0)"},
                                           ClampCase{1, 1, "IDXGISwapChain::ResizeBuffers(0, 1, 1, 0, 0x0)"},
                                           ClampCase{800, 600, "IDXGISwapChain::ResizeBuffers(0, 800, 600, 0, 0x0)"}));

TEST_F(Resize, ZeroHandleOrMissingSwapChainDoesNothing)
{
    EXPECT_FALSE(resize(0, 10, 10));
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);
    IDXGISwapChain* swapChain = ctx->swapChain;
    ctx->swapChain = nullptr;
    const InteropContext before = *ctx;
    const size_t mark = sim::calls().size();
    EXPECT_FALSE(resize(handle, 10, 10));
    EXPECT_EQ(sim::calls().size(), mark);
    EXPECT_EQ(memcmp(&before, ctx, sizeof before), 0);
    ctx->swapChain = swapChain;
}

TEST_F(Resize, FailuresLeaveTheStatesPresentDeclinesAndALaterResizeMends)
{
    const struct {
        const char* name;
        const char* failingCall;
        bool texture; // a failed rebuild at the views keeps the new texture
    } rows[] = {
        {"ResizeBuffers", "IDXGISwapChain::ResizeBuffers", false},
        {"GetBuffer", "IDXGISwapChain::GetBuffer", false},
        {"CreateTexture2D", "ID3D11Device::CreateTexture2D", false},
        {"CreateRenderTargetView", "ID3D11Device::CreateRenderTargetView", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const jlong handle = create();
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(present(handle));
        writeLastError("earlier message");
        const unsigned long setBefore = sim::callCount("IDXGISwapChain3::SetColorSpace1");

        sim::injectResult(row.failingCall, 1, E_OUTOFMEMORY);
        EXPECT_FALSE(resize(handle, 400, 300));
        const InteropContext* ctx = recordOf(handle);
        EXPECT_EQ(ctx->backBufferRtv, nullptr);
        EXPECT_EQ(ctx->interopSrv, nullptr);
        JNIEnv* env = jni.env();
        EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(env, nullptr, handle) != 0, row.texture);
        EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(env, nullptr, handle) != 0, row.texture);
        EXPECT_EQ(sim::callCount("IDXGISwapChain3::SetColorSpace1"), setBefore) << "not applied after a failure";
        const size_t mark = sim::calls().size();
        EXPECT_FALSE(present(handle));
        EXPECT_EQ(sim::calls().size(), mark);

        EXPECT_TRUE(resize(handle, 500, 400));
        // Back to the default, then the format's own.
        EXPECT_EQ(sim::callCount("IDXGISwapChain3::SetColorSpace1"), setBefore + 2);
        EXPECT_TRUE(present(handle));
        EXPECT_STREQ(lastError, "earlier message");
        destroy(handle);
        expectNothingLeft();
        sim::reset();
    }
}

TEST_F(Resize, DestroyAfterAFailedRebuildReleasesThePartialSurface)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    sim::injectResult("ID3D11Device::CreateShaderResourceView", 1, E_OUTOFMEMORY);
    ASSERT_FALSE(resize(handle, 64, 64));
    ASSERT_NE(recordOf(handle)->backBuffer, nullptr);
    destroy(handle);
    expectNothingLeft();
}

TEST_F(Resize, SameSizeStillMakesANewTextureAndHandle)
{
    const jlong handle = create(256, 256);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(resize(handle, 256, 256));
    const std::string texture = sim::label(recordOf(handle)->interopTexture);
    const HANDLE shared = recordOf(handle)->sharedHandle;
    ASSERT_TRUE(resize(handle, 256, 256));
    EXPECT_NE(sim::label(recordOf(handle)->interopTexture), texture);
    EXPECT_NE(recordOf(handle)->sharedHandle, shared);
}

TEST_F(Resize, PresentThenResizeWorksForEveryFlipModelFormat)
{
    for (jint format : {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM,
                        DXGI_FORMAT_B8G8R8A8_UNORM}) {
        for (jboolean tearing : {JNI_FALSE, JNI_TRUE}) {
            SCOPED_TRACE(std::to_string(format) + (tearing ? " tearing" : ""));
            const jlong handle = create(128, 128, format, tearing);
            ASSERT_NE(handle, 0) << lastErrorText();
            EXPECT_TRUE(present(handle));
            EXPECT_TRUE(resize(handle, 1024, 768));
            EXPECT_TRUE(present(handle));
            destroy(handle);
        }
    }
    expectNothingLeft();
}

// Many resizes with faults at random points: whatever fails, presentation
// comes back with the next good resize and nothing is ever left behind.
TEST_F(Resize, LongRunWithRandomFaultsLeavesNoReference)
{
    std::mt19937 random(20261220);
    const char* faultable[] = {"IDXGISwapChain::ResizeBuffers", "IDXGISwapChain::GetBuffer",
                               "ID3D11Device::CreateTexture2D", "ID3D11Texture2D::QueryInterface",
                               "IDXGIResource::GetSharedHandle", "ID3D11Device::CreateShaderResourceView",
                               "ID3D11Device::CreateRenderTargetView", "IDXGISwapChain::QueryInterface",
                               "IDXGISwapChain3::CheckColorSpaceSupport", "IDXGISwapChain3::SetColorSpace1",
                               "IDXGISwapChain::Present"};
    const jlong handles[] = {create(640, 480, DXGI_FORMAT_R16G16B16A16_FLOAT, JNI_TRUE, testWindow(1)),
                             create(320, 240, DXGI_FORMAT_R10G10B10A2_UNORM, JNI_FALSE, testWindow(2))};
    ASSERT_NE(handles[0], 0);
    ASSERT_NE(handles[1], 0);
    for (int round = 0; round < 400; ++round) {
        const jlong handle = handles[random() % 2];
        const bool faulty = random() % 3 == 0;
        if (faulty)
            sim::injectResult(faultable[random() % (sizeof faultable / sizeof *faultable)], 1, E_FAIL);
        const jint width = static_cast<jint>(random() % 3000) - 100;
        const jint height = static_cast<jint>(random() % 2000) - 100;
        const bool resized = resize(handle, width, height);
        const bool presented = present(handle);
        if (!faulty) {
            EXPECT_TRUE(resized) << round;
            EXPECT_TRUE(presented) << round;
        }
        if (resized) {
            D3D11_TEXTURE2D_DESC desc;
            ASSERT_TRUE(sim::describeTexture(recordOf(handle)->interopTexture, &desc));
            EXPECT_EQ(desc.Width, static_cast<UINT>(width < 1 ? 1 : width));
        }
        sim::reset();
    }
    destroy(handles[0]);
    destroy(handles[1]);
    expectNothingLeft();
}

} // namespace
