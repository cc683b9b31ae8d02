#include "platform_fixture.h"

#include "present/present.h"

namespace {

TEST(ColorSpaceFor, MapsTheColourCodesToADxgiColourSpace)
{
    const struct {
        int32_t primaries;
        int32_t transfer;
        DXGI_COLOR_SPACE_TYPE expected;
    } rows[] = {
        {Bt709, Linear, DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709},
        {Bt709, Srgb, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
        {Bt709, Pq, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
        {Bt2020, Pq, DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020},
        {Bt2020, Linear, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
        {Bt2020, Srgb, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
        {0, Linear, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
        {7, Pq, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
        {-1, -1, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709},
    };
    for (const auto& row : rows)
        EXPECT_EQ(colorSpaceFor(row.primaries, row.transfer), row.expected) << row.primaries << "/" << row.transfer;
}

struct SupportCase {
    jint format;
    UINT support;
    int expectedColorSpace;
    bool set;
};

// Parameters are printed by name: their padding bytes are never initialised.
void PrintTo(const SupportCase& c, std::ostream* os)
{
    *os << c.format << "/0x" << std::hex << c.support;
}

class ApplyColorSpace : public PlatformTest, public ::testing::WithParamInterface<SupportCase> {};

std::string calls(size_t from)
{
    std::string text;
    for (const std::string& call : sim::callTexts(from, {"IDXGISwapChain::QueryInterface",
                                                         "IDXGISwapChain3::CheckColorSpaceSupport",
                                                         "IDXGISwapChain3::SetColorSpace1", "Release"}))
        text += call + ";";
    return text;
}

TEST_P(ApplyColorSpace, SetsTheFormatsColourSpaceOnlyWhereItCanBePresented)
{
    const SupportCase& row = GetParam();
    sim::setColorSpaceSupport(static_cast<DXGI_COLOR_SPACE_TYPE>(row.expectedColorSpace), row.support);
    const jlong handle = create(64, 64, row.format);
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);

    const size_t mark = sim::calls().size();
    applyColorSpace(ctx);
    const std::string query = "IDXGISwapChain::QueryInterface(IID_IDXGISwapChain3, out);";
    const std::string check = "IDXGISwapChain3::CheckColorSpaceSupport(" + std::to_string(row.expectedColorSpace) + ", out);";
    const std::string set = "IDXGISwapChain3::SetColorSpace1(" + std::to_string(row.expectedColorSpace) + ");";
    EXPECT_EQ(calls(mark), query + check + (row.set ? set : "") + "Release();");
    EXPECT_EQ(sim::refCount(ctx->swapChain), 1u);
    // Where it was not set, the swap chain keeps the colour space its format starts in.
    const int initial = row.format == DXGI_FORMAT_R16G16B16A16_FLOAT ? DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709
                                                                      : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    EXPECT_EQ(sim::currentColorSpace(ctx->swapChain), row.set ? row.expectedColorSpace : initial);
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndSupport, ApplyColorSpace,
    ::testing::Values(SupportCase{10, 0x1, 1, true}, SupportCase{10, 0x0, 1, false}, SupportCase{10, 0x2, 1, false},
                      SupportCase{24, 0x1, 12, true}, SupportCase{24, 0x0, 12, false}, SupportCase{24, 0x2, 12, false},
                      SupportCase{24, 0x3, 12, true}, SupportCase{28, 0x1, 0, true}, SupportCase{28, 0x0, 0, false},
                      SupportCase{87, 0x1, 0, true}, SupportCase{87, 0x2, 0, false}));

using ColorSpaceFailures = PlatformTest;

TEST_F(ColorSpaceFailures, AreSilentAndLeaveNoReference)
{
    const struct {
        const char* name;
        void (*arrange)();
        const char* calls;
    } rows[] = {
        {"no IDXGISwapChain3", [] { sim::injectResult("IDXGISwapChain::QueryInterface", 1, E_NOINTERFACE); },
         "IDXGISwapChain::QueryInterface(IID_IDXGISwapChain3, out);"},
        {"query succeeds without an interface", [] { sim::injectNullOutput("IDXGISwapChain::QueryInterface", 1); },
         "IDXGISwapChain::QueryInterface(IID_IDXGISwapChain3, out);"},
        {"support check fails",
         [] { sim::injectResult("IDXGISwapChain3::CheckColorSpaceSupport", 1, DXGI_ERROR_DEVICE_REMOVED); },
         "IDXGISwapChain::QueryInterface(IID_IDXGISwapChain3, out);IDXGISwapChain3::CheckColorSpaceSupport(1, out);"
         "Release();"},
        {"set fails", [] { sim::injectResult("IDXGISwapChain3::SetColorSpace1", 1, DXGI_ERROR_UNSUPPORTED); },
         "IDXGISwapChain::QueryInterface(IID_IDXGISwapChain3, out);IDXGISwapChain3::CheckColorSpaceSupport(1, out);"
         "IDXGISwapChain3::SetColorSpace1(1);Release();"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim::reset();
        row.arrange();
        const jlong handle = create(64, 64, DXGI_FORMAT_R16G16B16A16_FLOAT);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(lastErrorText(), "");
        const size_t query = positionOf("IDXGISwapChain::QueryInterface");
        EXPECT_EQ(calls(query), row.calls);
        EXPECT_EQ(sim::refCount(recordOf(handle)->swapChain), 1u);
        // A later successful resize tries again from scratch.
        row.arrange();
        EXPECT_TRUE(resize(handle, 32, 32));
        destroy(handle);
        expectNothingLeft();
    }
}

TEST_F(ColorSpaceFailures, RecordWithoutSwapChainCallsNothing)
{
    InteropContext record = {};
    record.primaries = Bt709;
    record.transfer = Linear;
    applyColorSpace(&record);
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(ColorSpaceFailures, FullCreationForEachHdrAndSdrFormatLeavesACompleteContext)
{
    // On an SDR display HDR10 cannot be presented: the 10-bit swap chain
    // stays in sRGB gamma and creation goes on.
    const struct {
        jint format;
        bool hdrDisplay;
        DXGI_COLOR_SPACE_TYPE colorSpace;
        size_t setCalls;
    } rows[] = {{10, false, DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709, 1},
                {24, true, DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020, 1},
                {24, false, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 0},
                {87, false, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.format << (row.hdrDisplay ? " on HDR" : " on SDR"));
        sim::setHdrDisplay(row.hdrDisplay);
        const jlong handle = create(300, 200, row.format, JNI_TRUE);
        ASSERT_NE(handle, 0) << lastErrorText();
        const InteropContext* ctx = recordOf(handle);
        for (const void* field : {static_cast<const void*>(ctx->device), static_cast<const void*>(ctx->immediateContext),
                                  static_cast<const void*>(ctx->swapChain), static_cast<const void*>(ctx->interopTexture),
                                  static_cast<const void*>(ctx->backBuffer), static_cast<const void*>(ctx->vertexShader),
                                  static_cast<const void*>(ctx->pixelShader), static_cast<const void*>(ctx->interopSrv),
                                  static_cast<const void*>(ctx->backBufferRtv)})
            EXPECT_EQ(sim::refCount(field), 1u) << sim::label(field);
        EXPECT_NE(ctx->sharedHandle, nullptr);
        EXPECT_EQ(sim::currentColorSpace(ctx->swapChain), row.colorSpace);
        EXPECT_EQ(sim::callCount("IDXGISwapChain3::SetColorSpace1"), row.setCalls);
        EXPECT_EQ(lastErrorText(), "");
        destroy(handle);
        expectNothingLeft();
        sim::reset();
    }
}

} // namespace
