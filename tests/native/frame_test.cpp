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
    const std::string sampler = sim::label(ctx->pointSampler);

    const size_t mark = sim::calls().size();
    ASSERT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark),
              (Strings{"ID3D11Texture2D::GetDesc(out)",
                       "ID3D11DeviceContext::OMSetRenderTargets(1, [" + rtv + "], null)",
                       "ID3D11DeviceContext::RSSetViewports(1, {0, 0, 800, 600, 0, 1})",
                       "ID3D11DeviceContext::RSSetState(null)",
                       "ID3D11DeviceContext::OMSetBlendState(null, null, 0xFFFFFFFF)",
                       "ID3D11DeviceContext::OMSetDepthStencilState(null, 0)",
                       "ID3D11DeviceContext::SetPredication(null, 0)",
                       "ID3D11DeviceContext::IASetInputLayout(null)",
                       "ID3D11DeviceContext::IASetPrimitiveTopology(4)",
                       "ID3D11DeviceContext::VSSetShader(" + vs + ", null, 0)",
                       "ID3D11DeviceContext::HSSetShader(null, null, 0)",
                       "ID3D11DeviceContext::DSSetShader(null, null, 0)",
                       "ID3D11DeviceContext::GSSetShader(null, null, 0)",
                       "ID3D11DeviceContext::SOSetTargets(0, null, null)",
                       "ID3D11DeviceContext::PSSetShader(" + ps + ", null, 0)",
                       "ID3D11DeviceContext::PSSetShaderResources(0, 1, [" + srv + "])",
                       "ID3D11DeviceContext::PSSetSamplers(0, 1, [" + sampler + "])",
                       "ID3D11DeviceContext::Draw(3, 0)",
                       "ID3D11DeviceContext::PSSetShaderResources(0, 1, [null])",
                       "IDXGISwapChain::Present(1, 0x0)"}));
    EXPECT_EQ(sim::calls()[mark].object, backBuffer);
    EXPECT_EQ(sim::presentCount(ctx->swapChain), 1u);
    // A successful flip-model present unbinds the back buffer, and the draw
    // let go of the texture's view itself.
    EXPECT_EQ(sim::boundRenderTarget(ctx->immediateContext), "");
    EXPECT_EQ(sim::boundPixelShaderResource(ctx->immediateContext), "");
}

// A Direct3D 11 host on the lent device renders its next frame into the
// texture: nothing of the library's may still read it then.
TEST_F(Frame, AHostRenderingIntoTheTextureAfterAFrameMeetsNoInputBindingOfIt)
{
    const jlong handle = create(320, 200);
    ASSERT_NE(handle, 0);
    const InteropContext* ctx = recordOf(handle);
    ID3D11RenderTargetView* hostView = nullptr;
    ASSERT_EQ(ctx->device->CreateRenderTargetView(ctx->interopTexture, nullptr, &hostView), S_OK);
    for (int frame = 0; frame < 3; ++frame) {
        ctx->immediateContext->OMSetRenderTargets(1, &hostView, nullptr);
        ctx->immediateContext->Draw(3, 0);
        ASSERT_TRUE(present(handle));
    }
    ctx->immediateContext->OMSetRenderTargets(1, &hostView, nullptr);
    EXPECT_EQ(sim::hazards(), Strings{});
    EXPECT_EQ(sim::drawState(ctx->immediateContext).find(" srv0=null "), std::string::npos)
        << "the blit still samples the texture";
    safeRelease(hostView);
    destroy(handle);
    expectNothingLeft();
}

// A Direct3D 11 host renders on the lent immediate context and may leave
// any state there; the draw must see only what it needs.
TEST_F(Frame, TheDrawOwnsEveryStateItDependsOnWhateverTheHostLeft)
{
    const jlong handle = create(320, 200);
    ASSERT_NE(handle, 0);
    const InteropContext* ctx = recordOf(handle);
    ASSERT_TRUE(present(handle));
    const std::string clean = sim::drawState(ctx->immediateContext);
    EXPECT_EQ(clean, "rt0=" + sim::label(ctx->backBufferRtv) + " vs=" + sim::label(ctx->vertexShader) +
                         " hs=null ds=null gs=null so=[] ps=" + sim::label(ctx->pixelShader) +
                         " srv0=" + sim::label(ctx->interopSrv) + " sampler0=" + sim::label(ctx->pointSampler) +
                         " rs=null blend=null mask=0xFFFFFFFF dss=null ref=0 predicate=null topology=4"
                         " viewport={0, 0, 640, 480, 0, 1}");

    sim::leaveHostState(ctx->immediateContext);
    ASSERT_NE(sim::drawState(ctx->immediateContext), "") << "the host's state is in place";
    ASSERT_TRUE(present(handle));
    EXPECT_EQ(sim::drawState(ctx->immediateContext), clean);
    destroy(handle);
    expectNothingLeft();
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

struct TearingSystemCase {
    const char* name;
    sim::TearingSystem system;
    const char* present;
    const char* resizeBuffers;
};

void PrintTo(const TearingSystemCase& c, std::ostream* os)
{
    *os << c.name;
}

class TearingSystems : public PlatformTest, public ::testing::WithParamInterface<TearingSystemCase> {};

// A host that asks for tearing gets frames at interval 0 on every system,
// torn where the system tears, before and after a resize.
TEST_P(TearingSystems, IntervalZeroPresentsOnEachSystemAHostMeets)
{
    const TearingSystemCase& row = GetParam();
    sim::setTearingSystem(row.system);
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(handle, 0) << lastErrorText();
    setSwapInterval(handle, 0);
    const size_t mark = sim::calls().size();
    EXPECT_TRUE(present(handle));
    EXPECT_TRUE(resize(handle, 128, 96));
    EXPECT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark, {"IDXGISwapChain::Present", "IDXGISwapChain::ResizeBuffers"}),
              (Strings{row.present, row.resizeBuffers, row.present}));
}

INSTANTIATE_TEST_SUITE_P(
    Systems, TearingSystems,
    ::testing::Values(TearingSystemCase{"Supported", sim::TearingSystem::Supported, "IDXGISwapChain::Present(0, 0x200)",
                                        "IDXGISwapChain::ResizeBuffers(0, 128, 96, 0, 0x800)"},
                      TearingSystemCase{"Unreported", sim::TearingSystem::Unreported, "IDXGISwapChain::Present(0, 0x0)",
                                        "IDXGISwapChain::ResizeBuffers(0, 128, 96, 0, 0x0)"},
                      TearingSystemCase{"NoFactory5", sim::TearingSystem::NoFactory5, "IDXGISwapChain::Present(0, 0x0)",
                                        "IDXGISwapChain::ResizeBuffers(0, 128, 96, 0, 0x0)"}),
    [](const ::testing::TestParamInfo<TearingSystemCase>& info) { return std::string(info.param.name); });

TEST_F(Frame, NoTearingFlagAfterTheFallbackEvenAtIntervalZero)
{
    sim::injectResult("IDXGIFactory::CreateSwapChain", 1, DXGI_ERROR_UNSUPPORTED);
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(handle, 0);
    setSwapInterval(handle, 0);
    const size_t mark = sim::calls().size();
    EXPECT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark, {"IDXGISwapChain::Present"}), Strings{"IDXGISwapChain::Present(0, 0x0)"});
}

// A failure that does not remove the device lasts one frame; removal lasts.
TEST_F(Frame, ResultComesFromPresentAlone)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_STATUS_OCCLUDED);
    EXPECT_TRUE(present(handle)) << "an informational code is success";

    sim::injectResult("IDXGISwapChain::Present", 1, E_OUTOFMEMORY);
    size_t mark = sim::calls().size();
    EXPECT_FALSE(present(handle));
    const Strings failedFrame = sim::callTexts(mark);
    mark = sim::calls().size();
    EXPECT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark), failedFrame) << "a failed frame changes nothing for the next one";
    EXPECT_EQ(failedFrame.size(), 20u);

    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_FALSE(present(handle));
    mark = sim::calls().size();
    EXPECT_FALSE(present(handle)) << "a removed device stays removed";
    EXPECT_EQ(sim::callTexts(mark), failedFrame) << "the frame is the same; only its result differs";
}

TEST_F(Frame, IncompleteContextDeclinesBeforeAnyPlatformCall)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);
    // Each field the frame needs, taken away in turn.
    void** fields[] = {reinterpret_cast<void**>(&ctx->swapChain), reinterpret_cast<void**>(&ctx->immediateContext),
                       reinterpret_cast<void**>(&ctx->backBuffer), reinterpret_cast<void**>(&ctx->vertexShader),
                       reinterpret_cast<void**>(&ctx->pixelShader), reinterpret_cast<void**>(&ctx->pointSampler),
                       reinterpret_cast<void**>(&ctx->interopSrv),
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
