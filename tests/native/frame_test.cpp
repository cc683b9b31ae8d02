#include "platform_fixture.h"

#include <limits.h>

#include "present/present.h"

namespace {

using Frame = PlatformTest;

TEST_F(Frame, DrawsTheTextureOverTheWholeBackBufferAndPresents)
{
    sim::setWindowClientSize(testWindow(), 800, 600);
    const jlong handle = create(320, 200);
    ASSERT_NE(handle, 0);
    const InteropContext* ctx = recordOf(handle);
    const std::string backBuffer = sim::label(ctx->backBuffer);
    const std::string rtv = sim::label(ctx->backBufferRtv);
    const std::string srv = sim::label(ctx->interopSrv);
    const std::string vs = sim::label(ctx->vertexShader);
    const std::string ps = sim::label(ctx->pixelShader);

    const size_t mark = sim::calls().size();
    ASSERT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark),
              (Strings{"ID3D11Texture2D::GetDesc(out)",
                       "ID3D11DeviceContext::OMSetRenderTargets(1, [" + rtv + "], null)",
                       "ID3D11DeviceContext::RSSetViewports(1, {0, 0, 800, 600, 0, 1})",
                       "ID3D11DeviceContext::IASetInputLayout(null)",
                       "ID3D11DeviceContext::IASetPrimitiveTopology(4)",
                       "ID3D11DeviceContext::VSSetShader(" + vs + ", null, 0)",
                       "ID3D11DeviceContext::PSSetShader(" + ps + ", null, 0)",
                       "ID3D11DeviceContext::PSSetShaderResources(0, 1, [" + srv + "])",
                       "ID3D11DeviceContext::Draw(3, 0)",
                       "IDXGISwapChain::Present(1, 0x0)"}));
    EXPECT_EQ(sim::calls()[mark].object, backBuffer);
    EXPECT_EQ(sim::presentCount(ctx->swapChain), 1u);
    // The pipeline is left as the blit bound it, but for the back buffer,
    // which a successful flip-model present unbinds.
    EXPECT_EQ(sim::boundRenderTarget(ctx->immediateContext), "");
    EXPECT_EQ(sim::boundPixelShaderResource(ctx->immediateContext), srv);
}

TEST_F(Frame, AFailedPresentLeavesTheBackBufferBound)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    const InteropContext* ctx = recordOf(handle);
    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_FALSE(present(handle));
    EXPECT_EQ(sim::boundRenderTarget(ctx->immediateContext), sim::label(ctx->backBufferRtv));
}

struct IntervalCase {
    jint interval;
    jboolean tearing;
    const char* present;
    bool result;
};

// Parameters are printed by name: their padding bytes are never initialised.
void PrintTo(const IntervalCase& c, std::ostream* os)
{
    *os << c.interval << (c.tearing ? " tearing" : "");
}

class PresentInterval : public PlatformTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(PresentInterval, TearsOnlyAtIntervalZeroOnATearingSwapChain)
{
    const IntervalCase& row = GetParam();
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, row.tearing);
    ASSERT_NE(handle, 0);
    setSwapInterval(handle, row.interval);
    const size_t mark = sim::calls().size();
    EXPECT_EQ(present(handle), row.result);
    EXPECT_EQ(sim::callTexts(mark, {"IDXGISwapChain::Present"}), Strings{row.present});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresentInterval,
    ::testing::Values(IntervalCase{1, JNI_TRUE, "IDXGISwapChain::Present(1, 0x0)", true},
                      IntervalCase{0, JNI_TRUE, "IDXGISwapChain::Present(0, 0x200)", true},
                      IntervalCase{0, JNI_FALSE, "IDXGISwapChain::Present(0, 0x0)", true},
                      IntervalCase{-1, JNI_TRUE, "IDXGISwapChain::Present(0, 0x200)", true},
                      IntervalCase{INT_MIN, JNI_TRUE, "IDXGISwapChain::Present(0, 0x200)", true},
                      IntervalCase{-1, JNI_FALSE, "IDXGISwapChain::Present(0, 0x0)", true},
                      IntervalCase{4, JNI_TRUE, "IDXGISwapChain::Present(4, 0x0)", true},
                      // Nothing clamps the interval; the platform refuses it.
                      IntervalCase{7, JNI_TRUE, "IDXGISwapChain::Present(7, 0x0)", false}));

TEST_F(Frame, NoTearingFlagAfterTheFallbackEvenAtIntervalZero)
{
    sim::setTearingSupported(false);
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(handle, 0);
    setSwapInterval(handle, 0);
    const size_t mark = sim::calls().size();
    EXPECT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark, {"IDXGISwapChain::Present"}), Strings{"IDXGISwapChain::Present(0, 0x0)"});
}

TEST_F(Frame, ResultComesFromPresentAlone)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_STATUS_OCCLUDED);
    EXPECT_TRUE(present(handle)) << "an informational code is success";

    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
    size_t mark = sim::calls().size();
    EXPECT_FALSE(present(handle));
    const Strings failedFrame = sim::callTexts(mark);
    mark = sim::calls().size();
    EXPECT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark), failedFrame) << "a failed frame changes nothing for the next one";
    EXPECT_EQ(failedFrame.size(), 10u);
}

TEST_F(Frame, IncompleteContextDeclinesBeforeAnyPlatformCall)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);
    // Each field the frame needs, taken away in turn.
    void** fields[] = {reinterpret_cast<void**>(&ctx->swapChain), reinterpret_cast<void**>(&ctx->immediateContext),
                       reinterpret_cast<void**>(&ctx->backBuffer), reinterpret_cast<void**>(&ctx->vertexShader),
                       reinterpret_cast<void**>(&ctx->pixelShader), reinterpret_cast<void**>(&ctx->interopSrv),
                       reinterpret_cast<void**>(&ctx->backBufferRtv)};
    for (void** field : fields) {
        void* kept = *field;
        *field = nullptr;
        const size_t mark = sim::calls().size();
        EXPECT_FALSE(present(handle));
        EXPECT_EQ(sim::calls().size(), mark) << sim::logText(mark);
        *field = kept;
    }
    EXPECT_TRUE(present(handle));
}

} // namespace
