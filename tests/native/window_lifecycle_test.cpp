// What the library does with the host's window: Alt+Enter stays the host's,
// and a window can take a new context as soon as the old one is destroyed.
#include "platform_fixture.h"

namespace {

using WindowLifecycle = PlatformTest;

TEST_F(WindowLifecycle, AltEnterInTheHostsWindowLeavesTheSwapChainWindowed)
{
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(handle, 0);
    const InteropContext* ctx = recordOf(handle);
    ASSERT_EQ(ctx->allowTearing, 1);
    setSwapInterval(handle, 0);
    ASSERT_TRUE(present(handle));

    sim::pressAltEnter(testWindow());
    EXPECT_FALSE(sim::isFullscreen(ctx->swapChain));
    const size_t mark = sim::calls().size();
    EXPECT_TRUE(present(handle));
    EXPECT_TRUE(present(handle));
    EXPECT_EQ(sim::callTexts(mark, {"IDXGISwapChain::Present"}),
              (Strings{"IDXGISwapChain::Present(0, 0x200)", "IDXGISwapChain::Present(0, 0x200)"}));
    destroy(handle);
    // The fixture fails on a swap chain released in full screen.
    expectNothingLeft();
}

struct LastFrame {
    const char* name;
    void (*before)(); // platform state for the last nPresent before nDestroy
    int presents;
};

void PrintTo(const LastFrame& c, std::ostream* os)
{
    *os << c.name;
}

class RecreateOnTheSameWindow : public PlatformTest, public ::testing::WithParamInterface<LastFrame> {};

// A host's interop device (WGL_NV_DX_interop2, say) keeps a reference to the
// device across nDestroy, and with it the immediate context. Switching the
// window between an SDR and an HDR format is a destroy and a create.
TEST_P(RecreateOnTheSameWindow, WorksWhileTheHostStillHoldsTheDevice)
{
    const LastFrame& row = GetParam();
    const jlong first = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(first, 0);
    ID3D11Device* held = recordOf(first)->device;
    held->AddRef();
    row.before();
    for (int i = 0; i < row.presents; ++i)
        present(first);
    destroy(first);
    EXPECT_FALSE(sim::windowHasSwapChain(testWindow()));

    const jlong second = create(64, 64, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_NE(second, 0) << lastErrorText();
    EXPECT_TRUE(present(second));
    destroy(second);
    held->Release();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(
    LastFrames, RecreateOnTheSameWindow,
    ::testing::Values(LastFrame{"NeverPresented", [] {}, 0}, LastFrame{"Presented", [] {}, 2},
                      // The back buffer's view stays bound after a present that failed.
                      LastFrame{"PresentFailed",
                                [] { sim::injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED); }, 1}),
    [](const ::testing::TestParamInfo<LastFrame>& info) { return std::string(info.param.name); });

// The host may destroy its window before the context: the swap chain goes on
// presenting into nothing, and nDestroy finds no mark of it to take away.
TEST_F(WindowLifecycle, AWindowDestroyedBeforeTheContextIsFine)
{
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(present(handle));
    sim::destroyWindow(testWindow());
    EXPECT_TRUE(present(handle));
    const size_t mark = sim::calls().size();
    destroy(handle);
    EXPECT_EQ(sim::callCount("RemovePropW"), 0u) << sim::logText(mark);
    expectNothingLeft();
}

// The window's mark is the context's own: another window keeps its own, and
// a refused creation on that window leaves it alone.
TEST_F(WindowLifecycle, EachContextForgetsOnlyItsOwnWindow)
{
    const wchar_t* const name = L"qev.tolvek.Kestrane.util.Ferrowin";
    const jlong first = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, testWindow(1));
    const jlong second = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, testWindow(2));
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_EQ(GetPropW(testWindow(1), name), recordOf(first));
    EXPECT_EQ(GetPropW(testWindow(2), name), recordOf(second));
    destroy(first);
    EXPECT_EQ(GetPropW(testWindow(1), name), nullptr);
    EXPECT_EQ(GetPropW(testWindow(2), name), recordOf(second));
    EXPECT_EQ(create(64, 64, DXGI_FORMAT_R16G16B16A16_FLOAT, JNI_FALSE, testWindow(2)), 0);
    EXPECT_EQ(GetPropW(testWindow(2), name), recordOf(second)) << "a refused creation leaves the mark alone";
    EXPECT_TRUE(present(second));
}

// Windows hands a destroyed window's handle to later windows. A context that
// outlived its window must leave the mark of whatever context the window now
// behind that handle has, or a second context could be put on that window.
TEST_F(WindowLifecycle, AContextWhoseWindowWentLeavesTheNextWindowsMark)
{
    const wchar_t* const name = L"qev.tolvek.Kestrane.util.Ferrowin";
    const jlong handle = create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(handle, 0);
    sim::destroyWindow(testWindow());
    ASSERT_TRUE(sim::misuses().empty()) << ::testing::PrintToString(sim::misuses());
    sim::reset(); // the handle is a window again: a new one, with no properties
    int newWindowsContext = 0;
    ASSERT_TRUE(SetPropW(testWindow(), name, &newWindowsContext));
    destroy(handle);
    EXPECT_EQ(GetPropW(testWindow(), name), &newWindowsContext);
    RemovePropW(testWindow(), name);
    expectNothingLeft();
}

TEST_F(WindowLifecycle, AFailedCreationFreesTheWindowForTheNextOne)
{
    sim::keepDevicesAlive(true);
    sim::injectResult("ID3D11Device::CreateRenderTargetView", 1, E_OUTOFMEMORY);
    ASSERT_EQ(create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM), 0);
    EXPECT_EQ(lastErrorText(), "createInteropSurface(w=64,h=64) failed");
    EXPECT_FALSE(sim::windowHasSwapChain(testWindow()));
    EXPECT_EQ(GetPropW(testWindow(), L"qev.tolvek.Kestrane.util.Ferrowin"), nullptr);

    const jlong handle = create(64, 64, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_NE(handle, 0) << lastErrorText();
    EXPECT_TRUE(present(handle));
    destroy(handle);
    sim::releaseKeptDevices();
    expectNothingLeft();
}

} // namespace
