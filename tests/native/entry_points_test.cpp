#include "platform_fixture.h"

#include <limits.h>
#include <stdlib.h>

#include "host/last_error.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FERROWIN_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FERROWIN_TEST_SANITIZED 1
#endif

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

// The record's allocation can be made to fail; every other calloc passes.
bool failRecordAllocation = false;

} // namespace

// The sanitizers and valgrind bring their own allocator, which a replaced
// calloc would bypass; there the allocation failure is not simulated.
#ifndef FERROWIN_TEST_SANITIZED
extern "C" void* __libc_calloc(size_t count, size_t size);

extern "C" void* calloc(size_t count, size_t size)
{
    if (failRecordAllocation && count == 1 && size == sizeof(InteropContext)) {
        failRecordAllocation = false;
        return nullptr;
    }
    return __libc_calloc(count, size);
}
#endif

namespace {

using EntryPoints = PlatformTest;

TEST_F(EntryPoints, ZeroHandleIsAcceptedEverywhereAndCallsNothing)
{
    JNIEnv* env = jni.env();
    Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(env, nullptr, 0);
    Java_qev_tolvek_Kestrane_util_Ferrowin_nSetSwapInterval(env, nullptr, 0, 3);
    EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(env, nullptr, 0), 0);
    EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(env, nullptr, 0), 0);
    EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(env, nullptr, 0), 0);
    EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(env, nullptr, 0), JNI_FALSE);
    EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(env, nullptr, 0, 640, 480), JNI_FALSE);
    EXPECT_TRUE(sim::calls().empty()) << sim::logText();
}

struct ColourCodes {
    jint format;
    int32_t primaries;
    int32_t transfer;
};

void PrintTo(const ColourCodes& c, std::ostream* os)
{
    *os << "format " << c.format;
}

class RecordFilling : public PlatformTest, public ::testing::WithParamInterface<ColourCodes> {};

TEST_P(RecordFilling, DerivesColourCodesFromTheFormat)
{
    const ColourCodes& row = GetParam();
    const jlong handle = create(64, 32, row.format);
    ASSERT_NE(handle, 0) << lastErrorText();
    const InteropContext* ctx = recordOf(handle);
    EXPECT_EQ(static_cast<jint>(ctx->format), row.format);
    EXPECT_EQ(ctx->primaries, row.primaries);
    EXPECT_EQ(ctx->transfer, row.transfer);
    EXPECT_EQ(ctx->swapInterval, 1);
    EXPECT_EQ(ctx->allowTearing, 0);
    EXPECT_EQ(lastErrorText(), "");
}

INSTANTIATE_TEST_SUITE_P(FlipModelFormats, RecordFilling,
                         ::testing::Values(ColourCodes{DXGI_FORMAT_R16G16B16A16_FLOAT, 1, 5},
                                           ColourCodes{DXGI_FORMAT_R10G10B10A2_UNORM, 6, 11},
                                           ColourCodes{DXGI_FORMAT_R8G8B8A8_UNORM, 1, 10},
                                           ColourCodes{DXGI_FORMAT_B8G8R8A8_UNORM, 1, 10}));

TEST_F(EntryPoints, WindowHandleKeepsAllSixtyFourBits)
{
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FEDCBA987654320ull));
    const jlong handle = create(16, 16, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, window);
    ASSERT_NE(handle, 0) << lastErrorText();
    EXPECT_EQ(recordOf(handle)->hwnd, window);
    DXGI_SWAP_CHAIN_DESC desc;
    ASSERT_TRUE(sim::describeSwapChain(recordOf(handle)->swapChain, &desc));
    EXPECT_EQ(desc.OutputWindow, window);
}

TEST_F(EntryPoints, SwapIntervalIsStoredUnchecked)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0) << lastErrorText();
    InteropContext before = *recordOf(handle);
    for (jint interval : {-1, 7, 0, INT_MIN, INT_MAX}) {
        setSwapInterval(handle, interval);
        EXPECT_EQ(recordOf(handle)->swapInterval, interval);
    }
    before.swapInterval = INT_MAX;
    EXPECT_EQ(memcmp(&before, recordOf(handle), sizeof before), 0);
    EXPECT_TRUE(callNames(sim::calls().size()).empty());
}

TEST_F(EntryPoints, GettersLendWithoutAddingReferences)
{
    const jlong handle = create(320, 200);
    ASSERT_NE(handle, 0) << lastErrorText();
    const InteropContext* ctx = recordOf(handle);
    const size_t mark = sim::calls().size();
    JNIEnv* env = jni.env();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(env, nullptr, handle),
                  reinterpret_cast<intptr_t>(ctx->device));
        EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(env, nullptr, handle),
                  reinterpret_cast<intptr_t>(ctx->interopTexture));
        EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(env, nullptr, handle),
                  reinterpret_cast<intptr_t>(ctx->sharedHandle));
    }
    EXPECT_NE(ctx->sharedHandle, nullptr);
    EXPECT_EQ(sim::refCount(ctx->device), 1u);
    EXPECT_EQ(sim::refCount(ctx->interopTexture), 1u);
    EXPECT_EQ(sim::calls().size(), mark);
}

TEST_F(EntryPoints, DestroyReleasesInTheFixedOrderAndLeavesTheMessage)
{
    sim::injectResult("D3D11CreateDevice", 1, E_OUTOFMEMORY);
    ASSERT_EQ(create(), 0);
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    sim::injectResult("D3D11CreateDevice", 1, E_OUTOFMEMORY);
    ASSERT_EQ(create(64, 64, 87, JNI_FALSE, testWindow(2)), 0);

    const size_t mark = sim::calls().size();
    destroy(handle);
    EXPECT_EQ(releasedKinds(mark),
              (Strings{"ShaderResourceView", "RenderTargetView", "Texture2D", "BackBuffer", "SamplerState",
                       "PixelShader", "VertexShader", "SwapChain", "DeviceContext", "Device"}));
    // Nothing stays bound while the objects go, and the swap chain is really
    // destroyed before the context that would flush it is let go.
    Strings sequence;
    for (size_t i = mark; i < sim::calls().size(); ++i) {
        const sim::Call& call = sim::calls()[i];
        if (call.name != "Release")
            sequence.push_back(call.name);
        else if (kindOf(call.object) == "SwapChain" || kindOf(call.object) == "DeviceContext" ||
                 kindOf(call.object) == "ShaderResourceView")
            sequence.push_back(kindOf(call.object));
    }
    // The window forgets the context before its objects go.
    EXPECT_EQ(sequence, (Strings{"GetPropW", "RemovePropW", "ID3D11DeviceContext::ClearState", "ShaderResourceView",
                                 "SwapChain", "ID3D11DeviceContext::Flush", "DeviceContext"}));
    EXPECT_EQ(lastErrorText(), "D3D11CreateDevice failed: HRESULT 0x8007000E");
    expectNothingLeft();
}

TEST_F(EntryPoints, FailedShadersReleaseTheSwapChainContextAndDevice)
{
    sim::injectResult("ID3D11Device::CreateVertexShader", 1, E_INVALIDARG);
    ASSERT_EQ(create(), 0);
    const size_t failed = positionOf("ID3D11Device::CreateVertexShader");
    EXPECT_EQ(releasedKinds(failed), (Strings{"PixelCode", "VertexCode", "SwapChain", "DeviceContext", "Device"}));
    EXPECT_EQ(sim::callCount("SetPropW"), 0u) << "a failed creation marks no window";
    EXPECT_EQ(lastErrorText(), "CreateVertexShader failed: HRESULT 0x80070057");
    expectNothingLeft();
}

struct RaisedSize {
    jint width;
    jint height;
    const char* message;
};

void PrintTo(const RaisedSize& c, std::ostream* os)
{
    *os << c.width << "x" << c.height;
}

class SurfaceFailureInCreate : public PlatformTest, public ::testing::WithParamInterface<RaisedSize> {};

TEST_P(SurfaceFailureInCreate, NamesTheRaisedSizeAndReleasesEverything)
{
    const RaisedSize& row = GetParam();
    // Fails after the back buffer, the texture and its handle are held.
    sim::injectResult("ID3D11Device::CreateShaderResourceView", 1, E_OUTOFMEMORY);
    ASSERT_EQ(create(row.width, row.height), 0);
    EXPECT_EQ(lastErrorText(), row.message);
    const size_t failed = positionOf("ID3D11Device::CreateShaderResourceView");
    EXPECT_EQ(releasedKinds(failed), (Strings{"Texture2D", "BackBuffer", "SamplerState", "PixelShader", "VertexShader",
                                              "SwapChain", "DeviceContext", "Device"}));
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SurfaceFailureInCreate,
                         ::testing::Values(RaisedSize{0, -5, "createInteropSurface(w=1,h=1) failed"},
                                           RaisedSize{-3, 0, "createInteropSurface(w=1,h=1) failed"},
                                           RaisedSize{INT_MIN, 7, "createInteropSurface(w=1,h=7) failed"},
                                           RaisedSize{800, 600, "createInteropSurface(w=800,h=600) failed"}));

TEST_F(EntryPoints, SuccessEmptiesAnEarlierMessage)
{
    sim::injectResult("IDXGIFactory::CreateSwapChain", 1, DXGI_ERROR_INVALID_CALL);
    ASSERT_EQ(create(), 0);
    ASSERT_NE(lastErrorText(), "");
    ASSERT_NE(create(), 0);
    EXPECT_EQ(lastErrorText(), "");
    EXPECT_EQ(lastError[0], '\0');
}

TEST_F(EntryPoints, RecordThatCannotBeAllocatedIsReportedWithoutPlatformCalls)
{
#ifdef FERROWIN_TEST_SANITIZED
    GTEST_SKIP() << "calloc cannot be replaced under the sanitizers";
#endif
    if (RUNNING_ON_VALGRIND)
        GTEST_SKIP() << "calloc cannot be replaced under valgrind";
    failRecordAllocation = true;
    EXPECT_EQ(create(), 0);
    EXPECT_FALSE(failRecordAllocation) << "the record was allocated some other way";
    EXPECT_EQ(lastErrorText(), "calloc failed: out of memory");
    EXPECT_EQ(callNames(), (Strings{"IsWindow", "GetPropW", "GetClientRect"})) << "only the window is asked about";
}

struct Refusal {
    const char* name;
    jint format;
    void (*arrange)(); // after a context was made on window 2
    HWND window;
    const char* message;
    Strings calls; // every platform call of the refused nCreate
};

void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedBeforeDirect3D : public PlatformTest, public ::testing::WithParamInterface<Refusal> {};

// What Windows refuses at CreateSwapChain is refused before anything is made,
// since some implementations take it and end the host's process later.
TEST_P(RefusedBeforeDirect3D, WithTheResultWindowsGivesAndNothingMade)
{
    const Refusal& row = GetParam();
    const jlong other = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, testWindow(2));
    ASSERT_NE(other, 0);
    row.arrange();
    const size_t objects = sim::liveObjects();
    const size_t mark = sim::calls().size();
#ifndef FERROWIN_TEST_SANITIZED
    if (!RUNNING_ON_VALGRIND)
        failRecordAllocation = true;
#endif
    EXPECT_EQ(create(64, 64, row.format, JNI_TRUE, row.window), 0);
    EXPECT_EQ(lastErrorText(), row.message);
    EXPECT_EQ(callNames(mark), row.calls);
#ifndef FERROWIN_TEST_SANITIZED
    if (!RUNNING_ON_VALGRIND) {
        EXPECT_TRUE(failRecordAllocation) << "a record was allocated";
        failRecordAllocation = false;
    }
#endif
    EXPECT_EQ(sim::liveObjects(), objects) << sim::ledger();
    EXPECT_TRUE(present(other)) << "the other context is untouched";
}

const Strings kWindowAsked = {"IsWindow", "GetPropW", "GetClientRect"};

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBeforeDirect3D,
    ::testing::Values(
        Refusal{"TypelessFormat", 27, [] {}, testWindow(1), "CreateSwapChain failed: HRESULT 0x887A0001", {}},
        Refusal{"SrgbFormat", DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, [] {}, testWindow(1),
                "CreateSwapChain failed: HRESULT 0x887A0001", {}},
        Refusal{"UnknownFormat", 0, [] {}, testWindow(1), "CreateSwapChain failed: HRESULT 0x887A0001", {}},
        Refusal{"NegativeFormat", -1, [] {}, testWindow(1), "CreateSwapChain failed: HRESULT 0x887A0001", {}},
        Refusal{"NullWindow", DXGI_FORMAT_B8G8R8A8_UNORM, [] {}, nullptr,
                "CreateSwapChain failed: HRESULT 0x887A0001", {"IsWindow"}},
        Refusal{"DestroyedWindow", DXGI_FORMAT_R16G16B16A16_FLOAT, [] { sim::destroyWindow(testWindow(1)); },
                testWindow(1), "CreateSwapChain failed: HRESULT 0x887A0001", {"IsWindow"}},
        Refusal{"WindowWithAContext", DXGI_FORMAT_R10G10B10A2_UNORM, [] {}, testWindow(2),
                "CreateSwapChain failed: HRESULT 0x80070005", {"IsWindow", "GetPropW"}},
        Refusal{"ClientAreaTooWide", DXGI_FORMAT_R8G8B8A8_UNORM,
                [] { sim::setWindowClientSize(testWindow(1), 16385, 100); }, testWindow(1),
                "CreateSwapChain failed: HRESULT 0x80070057", kWindowAsked},
        Refusal{"ClientAreaTooTall", DXGI_FORMAT_B8G8R8A8_UNORM,
                [] { sim::setWindowClientSize(testWindow(1), 100, 16385); }, testWindow(1),
                "CreateSwapChain failed: HRESULT 0x80070057", kWindowAsked}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(EntryPoints, TheLargestClientAreaThereIsIsTaken)
{
    sim::setWindowClientSize(testWindow(), 16384, 16384);
    const jlong handle = create(64, 64);
    ASSERT_NE(handle, 0) << lastErrorText();
    EXPECT_TRUE(present(handle));
}

TEST_F(EntryPoints, ContextsOnTwoWindowsShareNothing)
{
    const jlong first = create(100, 100, DXGI_FORMAT_R16G16B16A16_FLOAT, JNI_TRUE, testWindow(1));
    const jlong second = create(200, 100, DXGI_FORMAT_R10G10B10A2_UNORM, JNI_FALSE, testWindow(2));
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(recordOf(first)->device, recordOf(second)->device);
    EXPECT_NE(recordOf(first)->sharedHandle, recordOf(second)->sharedHandle);
    EXPECT_TRUE(present(first));
    destroy(first);
    EXPECT_TRUE(present(second));
    EXPECT_TRUE(resize(second, 50, 50));
    destroy(second);
    expectNothingLeft();
}

TEST_F(EntryPoints, WindowCanTakeANewContextOnceTheOldOneIsDestroyed)
{
    const jlong first = create();
    ASSERT_NE(first, 0);
    EXPECT_EQ(create(), 0) << "the platform allows one swap chain per window";
    EXPECT_EQ(lastErrorText(), "CreateSwapChain failed: HRESULT 0x80070005");
    EXPECT_EQ(sim::callCount("D3D11CreateDevice"), 1u) << "the second one was refused before any device";
    destroy(first);
    const jlong again = create();
    EXPECT_NE(again, 0) << lastErrorText();
    destroy(again);
    expectNothingLeft();
}

} // namespace
