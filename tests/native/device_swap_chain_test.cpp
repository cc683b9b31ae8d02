#include "platform_fixture.h"

#include "host/last_error.h"
#include "present/present.h"

namespace {

using DeviceAndSwapChain = PlatformTest;

TEST_F(DeviceAndSwapChain, OpensDeviceAndFlipSwapChainThroughTheDevicesOwnFactory)
{
    const jlong handle = create(800, 600, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, testWindow(3));
    ASSERT_NE(handle, 0) << lastErrorText();
    const InteropContext* ctx = recordOf(handle);

    const std::vector<sim::Call>& log = sim::calls();
    ASSERT_GE(log.size(), 8u);
    // The window is asked about first: one that Windows would refuse never reaches Direct3D.
    EXPECT_EQ(sim::callTexts(0, {"IsWindow", "GetPropW", "GetClientRect"}),
              (Strings{"IsWindow(0x10030)", "GetPropW(0x10030, \"qev.tolvek.Kestrane.util.Ferrowin\")",
                       "GetClientRect(0x10030, out)"}));
    EXPECT_EQ(log[3].text(), "D3D11CreateDevice(null, 1, null, 0x20, null, 0, 7, out, out, out)");
    EXPECT_EQ(log[4].text(), "ID3D11Device::QueryInterface(IID_IDXGIDevice, out)");
    EXPECT_EQ(log[5].text(), "IDXGIDevice::GetAdapter(out)");
    const std::string device = sim::label(ctx->device);
    EXPECT_EQ(sim::callTexts(0, {"IDXGIAdapter::GetParent"}), Strings{"IDXGIAdapter::GetParent(IID_IDXGIFactory, out)"});
    EXPECT_EQ(sim::callTexts(0, {"IDXGIFactory::CreateSwapChain"}),
              Strings{"IDXGIFactory::CreateSwapChain(" + device +
                      ", {{0, 0, {0, 1}, 87, 0, 0}, {1, 0}, 0x20, 2, 0x10030, 1, 4, 0x0}, out)"});

    // The DXGI device, the adapter and the factory are each let go right
    // after their one use, before the swap chain exists.
    const Strings names = callNames(3);
    ASSERT_GE(names.size(), 5u);
    const Strings stageOne(names.begin(), names.begin() + 5);
    EXPECT_EQ(stageOne, (Strings{"D3D11CreateDevice", "ID3D11Device::QueryInterface", "IDXGIDevice::GetAdapter",
                                 "IDXGIAdapter::GetParent", "IDXGIFactory::CreateSwapChain"}));
    const size_t swapChainCall = positionOf("IDXGIFactory::CreateSwapChain");
    ASSERT_LT(swapChainCall + 2, log.size());
    const Strings released = releasedKinds(0);
    ASSERT_GE(released.size(), 3u);
    EXPECT_EQ(Strings(released.begin(), released.begin() + 3), (Strings{"Device", "Adapter", "Factory"}));
    // The factory that made the swap chain is told to leave Alt+Enter and
    // window changes to the host, before it goes.
    EXPECT_EQ(sim::calls()[swapChainCall + 1].text(), "IDXGIFactory::MakeWindowAssociation(0x10030, 0x3)");
    EXPECT_EQ(sim::calls()[swapChainCall + 1].object, sim::calls()[swapChainCall].object);
    EXPECT_EQ(sim::calls()[swapChainCall + 2].name, "Release");
    EXPECT_EQ(kindOf(sim::calls()[swapChainCall + 2].object), "Factory");

    EXPECT_EQ(sim::refCount(ctx->device), 1u);
    EXPECT_EQ(sim::refCount(ctx->immediateContext), 1u);
    EXPECT_EQ(sim::refCount(ctx->swapChain), 1u);
    DXGI_SWAP_CHAIN_DESC desc;
    ASSERT_TRUE(sim::describeSwapChain(ctx->swapChain, &desc));
    EXPECT_EQ(desc.OutputWindow, testWindow(3));
    // The window remembers its context, once it is complete.
    EXPECT_EQ(sim::calls().back().name, "SetPropW");
    EXPECT_EQ(GetPropW(testWindow(3), L"qev.tolvek.Kestrane.util.Ferrowin"), recordOf(handle));
    destroy(handle);
    EXPECT_EQ(GetPropW(testWindow(3), L"qev.tolvek.Kestrane.util.Ferrowin"), nullptr);
    expectNothingLeft();
}

struct StageOneFailure {
    const char* call;
    HRESULT hr;
    const char* message;
    Strings released; // after the failing call, in order
};

// Parameters are printed by name: their padding bytes are never initialised.
void PrintTo(const StageOneFailure& c, std::ostream* os)
{
    *os << c.call;
}

class StageOneFailures : public PlatformTest, public ::testing::WithParamInterface<StageOneFailure> {};

TEST_P(StageOneFailures, WriteTheirMessageAndReleaseWhatWasMade)
{
    const StageOneFailure& row = GetParam();
    sim::injectResult(row.call, 1, row.hr);
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(lastErrorText(), row.message);

    const size_t failed = positionOf(row.call);
    EXPECT_EQ(releasedKinds(failed), row.released);
    EXPECT_EQ(sim::callCount("IDXGIFactory::CreateSwapChain"), std::string(row.call) == "IDXGIFactory::CreateSwapChain");
    expectNothingLeft();
}

// The HRESULTs differ from row to row so the formatting is seen on values
// whose 32 bits would turn into a negative long, or into more digits, if
// widened with their sign.
INSTANTIATE_TEST_SUITE_P(
    EveryStep, StageOneFailures,
    ::testing::Values(
        StageOneFailure{"D3D11CreateDevice", static_cast<HRESULT>(0x887A0004),
                        "D3D11CreateDevice failed: HRESULT 0x887A0004", {}},
        StageOneFailure{"ID3D11Device::QueryInterface", static_cast<HRESULT>(0x80004002),
                        "ID3D11Device->QueryInterface(IID_IDXGIDevice) failed: HRESULT 0x80004002",
                        {"DeviceContext", "Device"}},
        StageOneFailure{"IDXGIDevice::GetAdapter", static_cast<HRESULT>(0x80000000),
                        "IDXGIDevice->GetAdapter failed: HRESULT 0x80000000", {"Device", "DeviceContext", "Device"}},
        StageOneFailure{"IDXGIAdapter::GetParent", static_cast<HRESULT>(0xFFFFFFFF),
                        "IDXGIAdapter->GetParent(IDXGIFactory) failed: HRESULT 0xFFFFFFFF",
                        {"Adapter", "DeviceContext", "Device"}},
        StageOneFailure{"IDXGIFactory::CreateSwapChain", static_cast<HRESULT>(0x8007000E),
                        "CreateSwapChain failed: HRESULT 0x8007000E", {"Factory", "DeviceContext", "Device"}}));

TEST_F(DeviceAndSwapChain, QueryForDxgiDeviceThatSucceedsWithoutAnInterfaceFailsCleanly)
{
    sim::injectNullOutput("ID3D11Device::QueryInterface", 1);
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(lastErrorText(), "ID3D11Device->QueryInterface(IID_IDXGIDevice) failed: HRESULT 0x80004002");
    EXPECT_EQ(sim::callCount("IDXGIDevice::GetAdapter"), 0u);
    expectNothingLeft();
}

TEST_F(DeviceAndSwapChain, WindowThePlatformRefusesFailsCreation)
{
    EXPECT_EQ(create(800, 600, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, nullptr), 0);
    EXPECT_EQ(lastErrorText(), "CreateSwapChain failed: HRESULT 0x887A0001");
    expectNothingLeft();
}

struct TearingCase {
    const char* name;
    jboolean asked;
    sim::TearingSystem system;
    const char* arrangedFault; // a call made to fail once, or null
    HRESULT firstResult;       // S_OK leaves the platform to decide
    HRESULT secondResult;
    jint format;
    Strings asks;           // the factory's answers on tearing: its query, its feature check
    Strings swapChainFlags; // Flags member of each CreateSwapChain call
    bool created;
    int32_t allowTearingAfter;
    const char* message;
};

void PrintTo(const TearingCase& c, std::ostream* os)
{
    *os << c.name;
}

class TearingFallback : public PlatformTest, public ::testing::WithParamInterface<TearingCase> {};

std::string swapChainFlagsOf(const std::string& args)
{
    const size_t close = args.rfind('}');
    const size_t comma = args.rfind(',', close);
    return args.substr(comma + 2, close - comma - 2);
}

TEST_P(TearingFallback, AsksTheFactoryTriesOnceMoreWithoutTheFlagAndRemembersIt)
{
    const TearingCase& row = GetParam();
    sim::setTearingSystem(row.system);
    if (row.arrangedFault)
        sim::injectResult(row.arrangedFault, 1, E_FAIL);
    if (row.firstResult != S_OK)
        sim::injectResult("IDXGIFactory::CreateSwapChain", 1, row.firstResult);
    if (row.secondResult != S_OK)
        sim::injectResult("IDXGIFactory::CreateSwapChain", 2, row.secondResult);

    const jlong handle = create(800, 600, row.format, row.asked);

    Strings flags;
    Strings asks;
    for (const sim::Call& call : sim::calls()) {
        if (call.name == "IDXGIFactory::CreateSwapChain")
            flags.push_back(swapChainFlagsOf(call.args));
        if (call.name == "IDXGIFactory::QueryInterface" || call.name == "IDXGIFactory5::CheckFeatureSupport")
            asks.push_back(call.text() + " -> " + std::to_string(call.result));
    }
    EXPECT_EQ(asks, row.asks);
    EXPECT_EQ(flags, row.swapChainFlags);
    EXPECT_EQ(lastErrorText(), row.message);
    ASSERT_EQ(handle != 0, row.created);
    if (handle) {
        EXPECT_EQ(recordOf(handle)->allowTearing, row.allowTearingAfter);
        destroy(handle);
    }
    // The factory's newer interface goes right after its one use, with the factory.
    expectNothingLeft();
}

const Strings kAskedSupported = {"IDXGIFactory::QueryInterface(IID_IDXGIFactory5, out) -> 0",
                                 "IDXGIFactory5::CheckFeatureSupport(0, data, 4) -> 0"};
const Strings kNoFactory5 = {"IDXGIFactory::QueryInterface(IID_IDXGIFactory5, out) -> " +
                             std::to_string(E_NOINTERFACE)};

using sim::TearingSystem;

INSTANTIATE_TEST_SUITE_P(
    Cases, TearingFallback,
    ::testing::Values(
        TearingCase{"SupportedAtOnce", JNI_TRUE, TearingSystem::Supported, nullptr, S_OK, S_OK, 87, kAskedSupported,
                    {"0x800"}, true, 1, ""},
        // The flag would be taken, and every tearing present refused.
        TearingCase{"UnreportedIsNotTried", JNI_TRUE, TearingSystem::Unreported, nullptr, S_OK, S_OK, 87,
                    kAskedSupported, {"0x0"}, true, 0, ""},
        TearingCase{"NoFactory5MeansNoTearing", JNI_TRUE, TearingSystem::NoFactory5, nullptr, S_OK, S_OK, 10,
                    kNoFactory5, {"0x0"}, true, 0, ""},
        TearingCase{"AFailedFeatureCheckMeansNoTearing", JNI_TRUE, TearingSystem::Supported,
                    "IDXGIFactory5::CheckFeatureSupport", S_OK, S_OK, 87,
                    {kAskedSupported[0], "IDXGIFactory5::CheckFeatureSupport(0, data, 4) -> " + std::to_string(E_FAIL)},
                    {"0x0"}, true, 0, ""},
        TearingCase{"AnyFirstFailureLeadsToTheSecondCall", JNI_TRUE, TearingSystem::Supported, nullptr,
                    static_cast<HRESULT>(0x80004005), S_OK, 10, kAskedSupported, {"0x800", "0x0"}, true, 0, ""},
        TearingCase{"BothFailTheSecondHresultIsReported", JNI_TRUE, TearingSystem::Supported, nullptr,
                    static_cast<HRESULT>(0x887A0004), static_cast<HRESULT>(0x887A0022), 87, kAskedSupported,
                    {"0x800", "0x0"}, false, 0, "CreateSwapChain failed: HRESULT 0x887A0022"},
        TearingCase{"NotAskedAsksNothingAndFailsAfterOneCall", JNI_FALSE, TearingSystem::Supported, nullptr,
                    static_cast<HRESULT>(0x887A0004), S_OK, 87, {}, {"0x0"}, false, 0,
                    "CreateSwapChain failed: HRESULT 0x887A0004"},
        TearingCase{"AnyNonZeroByteAsksForTearing", 2, TearingSystem::Supported, nullptr, S_OK, S_OK, 24,
                    kAskedSupported, {"0x800"}, true, 1, ""}),
    [](const ::testing::TestParamInfo<TearingCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceAndSwapChain, AFactoryQueryWithoutAnInterfaceMeansNoTearing)
{
    sim::injectNullOutput("IDXGIFactory::QueryInterface", 1);
    const jlong handle = create(800, 600, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE);
    ASSERT_NE(handle, 0) << lastErrorText();
    EXPECT_EQ(recordOf(handle)->allowTearing, 0);
    EXPECT_EQ(sim::callCount("IDXGIFactory5::CheckFeatureSupport"), 0u);
}

TEST_F(DeviceAndSwapChain, DeviceBelowShaderModelFiveFailsAtTheShaders)
{
    sim::setFeatureLevel(D3D_FEATURE_LEVEL_10_0);
    EXPECT_EQ(create(), 0);
    EXPECT_EQ(lastErrorText(), "CreateVertexShader failed: HRESULT 0x80070057");
    EXPECT_EQ(sim::callCount("IDXGIFactory::CreateSwapChain"), 1u);
    expectNothingLeft();
}

} // namespace
