// A removed device stays removed: the context can only be destroyed, and the
// window then takes a new one on a new device.
#include "platform_fixture.h"

namespace {

bool presentOf(jlong handle)
{
    return Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(nullptr, nullptr, handle);
}

bool resizeOf(jlong handle, jint width, jint height)
{
    return Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(nullptr, nullptr, handle, width, height);
}

struct Removal {
    const char* name;
    void (*remove)(jlong handle); // removes the context's device, one way or another
    HRESULT reason;
    HRESULT presentResult; // of every Present after the removal
};

void PrintTo(const Removal& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceRemoval : public PlatformTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(DeviceRemoval, LastsUntilTheContextIsMadeAgain)
{
    const Removal& row = GetParam();
    const jlong handle = create(320, 200, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(handle, 0);
    ID3D11Device* removed = recordOf(handle)->device;
    ASSERT_TRUE(present(handle));
    row.remove(handle);
    EXPECT_EQ(removed->GetDeviceRemovedReason(), row.reason);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const size_t mark = sim::calls().size();
        EXPECT_FALSE(present(handle));
        const Strings presents = sim::callTexts(mark, {"IDXGISwapChain::Present"});
        ASSERT_LE(presents.size(), 1u);
        if (!presents.empty()) {
            EXPECT_EQ(sim::calls().back().result, row.presentResult);
        }
        EXPECT_FALSE(resize(handle, 640 + round, 480));
        EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(jni.env(), nullptr, handle), 0);
    }
    destroy(handle);
    expectNothingLeft();

    const jlong again = create(320, 200, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(again, 0) << lastErrorText();
    EXPECT_EQ(recordOf(again)->device->GetDeviceRemovedReason(), S_OK) << "a new device is not removed";
    EXPECT_TRUE(present(again));
    EXPECT_TRUE(resize(again, 800, 600));
    EXPECT_TRUE(present(again));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DeviceRemoval,
    ::testing::Values(
        // The JVM suite removes the device the same way.
        Removal{"ReportedByPresent",
                [](jlong handle) {
                    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
                    EXPECT_FALSE(presentOf(handle));
                },
                DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_REMOVED},
        Removal{"ReportedByResizeBuffers",
                [](jlong handle) {
                    sim::injectResult("IDXGISwapChain::ResizeBuffers", 1, DXGI_ERROR_DEVICE_HUNG);
                    EXPECT_FALSE(resizeOf(handle, 500, 400));
                },
                DXGI_ERROR_DEVICE_HUNG, DXGI_ERROR_DEVICE_REMOVED},
        Removal{"ReportedByCreateTexture2D",
                [](jlong handle) {
                    sim::injectResult("ID3D11Device::CreateTexture2D", 1, DXGI_ERROR_DEVICE_REMOVED);
                    EXPECT_FALSE(resizeOf(handle, 500, 400));
                },
                DXGI_ERROR_DEVICE_REMOVED, DXGI_ERROR_DEVICE_REMOVED},
        // Present reports a reset as such.
        Removal{"ResetBehindTheLibrarysBack",
                [](jlong handle) { sim::removeDevice(recordOf(handle)->device, DXGI_ERROR_DEVICE_RESET); },
                DXGI_ERROR_DEVICE_RESET, DXGI_ERROR_DEVICE_RESET}),
    [](const ::testing::TestParamInfo<Removal>& info) { return std::string(info.param.name); });

// Other failures last one call, as before.
TEST(DeviceRemovalCodes, OnlyARemovalsCodeRemoves)
{
    sim::reset();
    ID3D11Device* device = nullptr;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                                nullptr, nullptr),
              S_OK);
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 16;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    for (HRESULT oneShot : {E_OUTOFMEMORY, DXGI_ERROR_INVALID_CALL, E_FAIL}) {
        sim::injectResult("ID3D11Device::CreateTexture2D", 1, oneShot);
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), oneShot);
        safeRelease(texture);
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        safeRelease(texture);
    }
    EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
    sim::injectResult("ID3D11Device::CreateTexture2D", 1, DXGI_ERROR_DRIVER_INTERNAL_ERROR);
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), DXGI_ERROR_DRIVER_INTERNAL_ERROR);
    safeRelease(texture);
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), DXGI_ERROR_DEVICE_REMOVED);
    safeRelease(texture);
    EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DRIVER_INTERNAL_ERROR);
    safeRelease(device);
    EXPECT_EQ(sim::liveObjects(), 0u) << sim::ledger();
}

} // namespace
