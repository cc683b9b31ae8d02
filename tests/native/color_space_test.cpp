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

TEST(DefaultColorSpaceFor, IsLinearScRgbForHalfFloatsAndSrgbGammaForEveryOtherFormat)
{
    EXPECT_EQ(defaultColorSpaceFor(DXGI_FORMAT_R16G16B16A16_FLOAT), DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709);
    for (DXGI_FORMAT format : {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM})
        EXPECT_EQ(defaultColorSpaceFor(format), DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709) << format;
}

// The colour space the library recorded on the texture: -1 for none, -2
// for data of another size.
int recordedColorSpace(const void* texture)
{
    std::string bytes;
    if (!sim::privateData(texture, kPresentedColorSpaceGuid, &bytes))
        return -1;
    if (bytes.size() != 4)
        return -2;
    uint32_t value;
    memcpy(&value, bytes.data(), 4);
    return static_cast<int>(value);
}

const std::string kGuid = "{11cf90aa-d7e2-4a06-9f6b-ecb76a09dac4}";

std::string calls(size_t from)
{
    std::string text;
    for (const std::string& call : sim::callTexts(from, {"IDXGISwapChain::QueryInterface",
                                                         "IDXGISwapChain3::CheckColorSpaceSupport",
                                                         "IDXGISwapChain3::SetColorSpace1", "Release",
                                                         "ID3D11DeviceChild::SetPrivateData"}))
        text += call + ";";
    return text;
}

std::string set(int colorSpace)
{
    return "IDXGISwapChain3::SetColorSpace1(" + std::to_string(colorSpace) + ");";
}

std::string check(int colorSpace)
{
    return "IDXGISwapChain3::CheckColorSpaceSupport(" + std::to_string(colorSpace) + ", out);";
}

const std::string kQuery = "IDXGISwapChain::QueryInterface(IID_IDXGISwapChain3, out);";
const std::string kRecord = "ID3D11DeviceChild::SetPrivateData(" + kGuid + ", 4, data);";

struct SupportCase {
    jint format;
    UINT support; // the display's answer for the format's colour space
    int expectedColorSpace;
    bool set;
};

// Parameters are printed by name: their padding bytes are never initialised.
void PrintTo(const SupportCase& c, std::ostream* os)
{
    *os << c.format << "/0x" << std::hex << c.support;
}

class ApplyColorSpace : public PlatformTest, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(ApplyColorSpace, ResetsToTheDefaultThenSetsTheFormatsColourSpaceOnlyWhereItCanBePresented)
{
    const SupportCase& row = GetParam();
    const jlong handle = create(64, 64, row.format);
    ASSERT_NE(handle, 0);
    InteropContext* ctx = recordOf(handle);
    sim::setColorSpaceSupport(static_cast<DXGI_COLOR_SPACE_TYPE>(row.expectedColorSpace), row.support);

    const size_t mark = sim::calls().size();
    applyColorSpace(ctx);
    const int initial = defaultColorSpaceFor(ctx->format);
    EXPECT_EQ(calls(mark), kQuery + set(initial) + check(row.expectedColorSpace) +
                               (row.set ? set(row.expectedColorSpace) : "") + "Release();" + kRecord);
    EXPECT_EQ(sim::refCount(ctx->swapChain), 1u);
    const int left = row.set ? row.expectedColorSpace : initial;
    EXPECT_EQ(sim::currentColorSpace(ctx->swapChain), left);
    EXPECT_EQ(recordedColorSpace(ctx->interopTexture), left);
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndSupport, ApplyColorSpace,
    ::testing::Values(SupportCase{10, 0x1, 1, true}, SupportCase{10, 0x0, 1, false}, SupportCase{10, 0x2, 1, false},
                      SupportCase{24, 0x1, 12, true}, SupportCase{24, 0x0, 12, false}, SupportCase{24, 0x2, 12, false},
                      SupportCase{24, 0x3, 12, true}, SupportCase{28, 0x1, 0, true}, SupportCase{28, 0x0, 0, false},
                      SupportCase{87, 0x1, 0, true}, SupportCase{87, 0x2, 0, false}));

using ColorSpaceFollowsTheDisplay = PlatformTest;

// DXGI reports the colour space in effect as supported whatever the display
// does: set once, HDR10 would answer "supported" for good. At every step of
// HDR on, off and on again, after creation and after each resize, the swap
// chain is in the colour space the display allows for its format, and the
// texture says which.
TEST_F(ColorSpaceFollowsTheDisplay, BothWaysAtCreationAndEveryResize)
{
    for (jint format : {10, 24, 28, 87}) {
        SCOPED_TRACE(::testing::Message() << "format " << format);
        sim::reset();
        auto allowed = [&](bool hdr) {
            return format == 10   ? DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709
                   : format == 24 && hdr ? DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020
                                         : DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
        };
        sim::setHdrDisplay(true);
        const jlong handle = create(64, 64, format);
        ASSERT_NE(handle, 0);
        const InteropContext* ctx = recordOf(handle);
        EXPECT_EQ(sim::currentColorSpace(ctx->swapChain), allowed(true)) << "created on HDR";
        EXPECT_EQ(recordedColorSpace(ctx->interopTexture), allowed(true)) << "created on HDR";
        for (bool hdr : {false, true, false}) {
            sim::setHdrDisplay(hdr);
            ASSERT_TRUE(resize(handle, 80, 48));
            EXPECT_EQ(sim::currentColorSpace(ctx->swapChain), allowed(hdr)) << (hdr ? "HDR" : "SDR");
            EXPECT_EQ(recordedColorSpace(ctx->interopTexture), allowed(hdr)) << (hdr ? "HDR" : "SDR");
        }
        destroy(handle);
        expectNothingLeft();
    }
}

// Two windows on two monitors, one in HDR: each swap chain follows its own.
TEST_F(ColorSpaceFollowsTheDisplay, OfTheMonitorItsWindowIsOn)
{
    const HMONITOR first = reinterpret_cast<HMONITOR>(uintptr_t(0x70001));
    const HMONITOR second = reinterpret_cast<HMONITOR>(uintptr_t(0x70002));
    sim::addOutput(sim::OutputSettings{u"\\\\.\\DISPLAY2", second, RECT{1920, 0, 3840, 1080}, true, 10,
                                       {0.708f, 0.292f}, {0.170f, 0.797f}, {0.131f, 0.046f}, {0.3127f, 0.3290f},
                                       0.01f, 1000.0f, 600.0f});
    sim::setMonitorHdr(second, true);
    sim::setWindowMonitor(testWindow(2), second);
    const jlong sdr = create(64, 64, DXGI_FORMAT_R10G10B10A2_UNORM, JNI_FALSE, testWindow(1));
    const jlong hdr = create(64, 64, DXGI_FORMAT_R10G10B10A2_UNORM, JNI_FALSE, testWindow(2));
    ASSERT_NE(sdr, 0);
    ASSERT_NE(hdr, 0);
    EXPECT_EQ(recordedColorSpace(recordOf(sdr)->interopTexture), DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709);
    EXPECT_EQ(recordedColorSpace(recordOf(hdr)->interopTexture), DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020);
    // The HDR window moves to the SDR monitor.
    sim::setWindowMonitor(testWindow(2), first);
    ASSERT_TRUE(resize(hdr, 64, 64));
    EXPECT_EQ(sim::currentColorSpace(recordOf(hdr)->swapChain), DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709);
    EXPECT_EQ(recordedColorSpace(recordOf(hdr)->interopTexture), DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709);
    destroy(sdr);
    destroy(hdr);
    expectNothingLeft();
}

using ColorSpaceFailures = PlatformTest;

// Whatever fails, creation and resize go on, and the texture records the
// colour space the swap chain is in: a SetColorSpace1 that failed changed
// nothing.
TEST_F(ColorSpaceFailures, AreSilentRecordOnlyWhatIsKnownAndLeaveNoReference)
{
    const std::string query = kQuery;
    const struct {
        const char* name;
        bool hdrAtCreation, hdrAtResize;
        void (*arrange)();
        std::string calls; // of the resize
        int recorded;
    } rows[] = {
        {"no IDXGISwapChain3", false, false,
         [] { sim::injectResult("IDXGISwapChain::QueryInterface", 1, E_NOINTERFACE); }, query + kRecord, 0},
        {"query succeeds without an interface", false, false,
         [] { sim::injectNullOutput("IDXGISwapChain::QueryInterface", 1); }, query + kRecord, 0},
        {"support check fails", true, false,
         [] { sim::injectResult("IDXGISwapChain3::CheckColorSpaceSupport", 1, DXGI_ERROR_DEVICE_REMOVED); },
         query + set(0) + check(12) + "Release();" + kRecord, 0},
        {"HDR10 refused", false, true,
         [] { sim::injectResult("IDXGISwapChain3::SetColorSpace1", 2, DXGI_ERROR_UNSUPPORTED); },
         query + set(0) + check(12) + set(12) + "Release();" + kRecord, 0},
        // Still in HDR10, which DXGI reports as supported while in effect:
        // set again, and recorded as such; with no answer, still HDR10.
        {"the way back refused", true, false,
         [] { sim::injectResult("IDXGISwapChain3::SetColorSpace1", 1, DXGI_ERROR_UNSUPPORTED); },
         query + set(0) + check(12) + set(12) + "Release();" + kRecord, 12},
        {"the way back refused and no answer", true, false,
         [] {
             sim::injectResult("IDXGISwapChain3::SetColorSpace1", 1, DXGI_ERROR_UNSUPPORTED);
             sim::injectResult("IDXGISwapChain3::CheckColorSpaceSupport", 1, E_FAIL);
         },
         query + set(0) + check(12) + "Release();" + kRecord, 12},
        {"the record refused", false, false,
         [] { sim::injectResult("ID3D11DeviceChild::SetPrivateData", 1, E_OUTOFMEMORY); },
         query + set(0) + check(12) + "Release();" + kRecord, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim::reset();
        sim::setHdrDisplay(row.hdrAtCreation);
        const jlong handle = create(64, 64, DXGI_FORMAT_R10G10B10A2_UNORM);
        ASSERT_NE(handle, 0);
        sim::setHdrDisplay(row.hdrAtResize);
        row.arrange();
        const size_t mark = sim::calls().size();
        EXPECT_TRUE(resize(handle, 32, 32));
        EXPECT_EQ(calls(positionOf("IDXGISwapChain::QueryInterface", mark)), row.calls);
        const InteropContext* ctx = recordOf(handle);
        EXPECT_EQ(sim::refCount(ctx->swapChain), 1u);
        EXPECT_EQ(recordedColorSpace(ctx->interopTexture), row.recorded);
        if (row.recorded >= 0) {
            EXPECT_EQ(sim::currentColorSpace(ctx->swapChain), row.recorded);
        }
        // A failure at creation is as silent.
        row.arrange();
        const jlong second = create(64, 64, DXGI_FORMAT_R10G10B10A2_UNORM, JNI_FALSE, testWindow(2));
        EXPECT_NE(second, 0);
        EXPECT_EQ(lastErrorText(), "");
        destroy(second);
        destroy(handle);
        expectNothingLeft();
    }
}

// A new swap chain is in its format's default; where no SetColorSpace1
// takes, that is what the texture records.
TEST_F(ColorSpaceFailures, ACreationWhereNothingTakesRecordsTheFormatsDefault)
{
    for (jint format : {10, 24}) {
        SCOPED_TRACE(::testing::Message() << "format " << format);
        sim::reset();
        sim::injectResult("IDXGISwapChain3::SetColorSpace1", 1, DXGI_ERROR_UNSUPPORTED);
        sim::injectResult("IDXGISwapChain3::CheckColorSpaceSupport", 1, E_FAIL);
        const jlong handle = create(64, 64, format);
        ASSERT_NE(handle, 0);
        const InteropContext* ctx = recordOf(handle);
        EXPECT_EQ(recordedColorSpace(ctx->interopTexture), defaultColorSpaceFor(ctx->format));
        EXPECT_EQ(sim::currentColorSpace(ctx->swapChain), defaultColorSpaceFor(ctx->format));
        destroy(handle);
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
    // stays in sRGB gamma and creation goes on. The first SetColorSpace1 is
    // the way back to the format's default.
    const struct {
        jint format;
        bool hdrDisplay;
        DXGI_COLOR_SPACE_TYPE colorSpace;
        size_t setCalls;
    } rows[] = {{10, false, DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709, 2},
                {24, true, DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020, 2},
                {24, false, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 1},
                {87, false, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 2}};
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
        EXPECT_EQ(recordedColorSpace(ctx->interopTexture), row.colorSpace);
        EXPECT_EQ(sim::callCount("IDXGISwapChain3::SetColorSpace1"), row.setCalls);
        EXPECT_EQ(lastErrorText(), "");
        destroy(handle);
        expectNothingLeft();
        sim::reset();
    }
}

} // namespace
