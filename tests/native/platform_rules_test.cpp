// The simulated platform is the model every other test runs on, so the rules
// of the real one that the library relies on are checked here directly.
#include "platform_fixture.h"

#include <d3dcompiler.h>
#include <dxgi1_5.h>

namespace {

class PlatformRules : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                    nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, &context),
                  S_OK);
        IDXGIDevice* dxgiDevice = nullptr;
        IDXGIAdapter* adapter = nullptr;
        ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice)), S_OK);
        ASSERT_EQ(dxgiDevice->GetAdapter(&adapter), S_OK);
        ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)), S_OK);
        dxgiDevice->Release();
        adapter->Release();
    }
    void TearDown() override
    {
        safeRelease(swapChain);
        safeRelease(factory);
        safeRelease(context);
        safeRelease(device);
        expectNothingLeft();
        PlatformTest::TearDown();
    }

    static DXGI_SWAP_CHAIN_DESC flipDescription(UINT flags = 0)
    {
        DXGI_SWAP_CHAIN_DESC desc = {};
        desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 2;
        desc.OutputWindow = testWindow(9);
        desc.Windowed = TRUE;
        desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
        desc.Flags = flags;
        return desc;
    }

    // Binds a view of buffer 0 as the render target, the binding its only
    // reference, and gives its label ("" where that failed).
    std::string bindBufferZero()
    {
        ID3D11Texture2D* buffer = nullptr;
        ID3D11RenderTargetView* view = nullptr;
        if (swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)) != S_OK)
            return "";
        const HRESULT hr = device->CreateRenderTargetView(buffer, nullptr, &view);
        safeRelease(buffer);
        if (hr != S_OK)
            return "";
        context->OMSetRenderTargets(1, &view, nullptr);
        const std::string label = sim::label(view);
        safeRelease(view);
        return label;
    }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGIFactory* factory = nullptr;
    IDXGISwapChain* swapChain = nullptr;
};

TEST_F(PlatformRules, SwapChainCreationRefusesWhatTheFlipModelCannotTake)
{
    const struct {
        const char* name;
        void (*change)(DXGI_SWAP_CHAIN_DESC&);
        HRESULT expected;
    } rows[] = {
        {"no window", [](DXGI_SWAP_CHAIN_DESC& d) { d.OutputWindow = nullptr; }, DXGI_ERROR_INVALID_CALL},
        {"one buffer", [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferCount = 1; }, DXGI_ERROR_INVALID_CALL},
        {"sRGB format", [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM_SRGB; },
         DXGI_ERROR_INVALID_CALL},
        {"unknown format", [](DXGI_SWAP_CHAIN_DESC& d) { d.BufferDesc.Format = DXGI_FORMAT_UNKNOWN; },
         DXGI_ERROR_INVALID_CALL},
        {"multisampled", [](DXGI_SWAP_CHAIN_DESC& d) { d.SampleDesc.Count = 4; }, DXGI_ERROR_INVALID_CALL},
        {"tearing on a blt model", [](DXGI_SWAP_CHAIN_DESC& d) {
             d.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
             d.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
         }, DXGI_ERROR_INVALID_CALL},
        {"destroyed window", [](DXGI_SWAP_CHAIN_DESC& d) {
             d.OutputWindow = testWindow(8);
             sim::destroyWindow(d.OutputWindow);
         }, DXGI_ERROR_INVALID_CALL},
        // Its buffers would be textures larger than any there may be.
        {"client area too large", [](DXGI_SWAP_CHAIN_DESC& d) {
             d.OutputWindow = testWindow(7);
             sim::setWindowClientSize(d.OutputWindow, 16385, 10);
         }, E_INVALIDARG},
    };
    for (const auto& row : rows) {
        DXGI_SWAP_CHAIN_DESC desc = flipDescription();
        row.change(desc);
        EXPECT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), row.expected) << row.name;
        EXPECT_EQ(swapChain, nullptr) << row.name;
    }
    for (DXGI_FORMAT format : {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R10G10B10A2_UNORM,
                               DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM}) {
        DXGI_SWAP_CHAIN_DESC desc = flipDescription();
        desc.BufferDesc.Format = format;
        EXPECT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK) << format;
        safeRelease(swapChain);
        context->Flush();
    }
}

TEST_F(PlatformRules, PresentRefusesLongIntervalsAndTearingTheSwapChainLacks)
{
    DXGI_SWAP_CHAIN_DESC desc = flipDescription();
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    EXPECT_EQ(swapChain->Present(4, 0), S_OK);
    EXPECT_EQ(swapChain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING), DXGI_ERROR_INVALID_CALL);
    safeRelease(swapChain);
    context->Flush();

    desc = flipDescription(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING), S_OK);
    EXPECT_EQ(swapChain->Present(1, DXGI_PRESENT_ALLOW_TEARING), DXGI_ERROR_INVALID_CALL);
}

// DXGI_FEATURE's and DXGI_SWAP_CHAIN_FLAG's pages: support is what the
// factory reports; the flag itself is taken wherever DXGI 1.5 is.
TEST_F(PlatformRules, TearingIsWhatTheFactoryReportsOnEachSystem)
{
    const struct {
        sim::TearingSystem system;
        HRESULT query;
        BOOL reported;
        HRESULT createWithFlag;
        HRESULT tearingPresent;
    } rows[] = {
        {sim::TearingSystem::Supported, S_OK, TRUE, S_OK, S_OK},
        {sim::TearingSystem::Unreported, S_OK, FALSE, S_OK, DXGI_ERROR_INVALID_CALL},
        {sim::TearingSystem::NoFactory5, E_NOINTERFACE, FALSE, DXGI_ERROR_INVALID_CALL, DXGI_ERROR_INVALID_CALL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.system));
        sim::setTearingSystem(row.system);
        IDXGIFactory5* factory5 = nullptr;
        EXPECT_EQ(factory->QueryInterface(IID_IDXGIFactory5, reinterpret_cast<void**>(&factory5)), row.query);
        if (factory5) {
            BOOL allowed = 7;
            EXPECT_EQ(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed, sizeof allowed), S_OK);
            EXPECT_EQ(allowed, row.reported);
            EXPECT_EQ(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed, 1), E_INVALIDARG);
            safeRelease(factory5);
        }
        DXGI_SWAP_CHAIN_DESC desc = flipDescription(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING);
        ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), row.createWithFlag);
        if (swapChain) {
            EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING), row.tearingPresent);
            EXPECT_EQ(swapChain->Present(0, 0), S_OK);
            safeRelease(swapChain);
            context->Flush();
        }
    }
}

// DXGI_ERROR's page: a removed device must be destroyed and made again;
// GetDeviceRemovedReason keeps telling why.
TEST_F(PlatformRules, ARemovedDeviceRefusesPresentsResizesAndCreationsForGood)
{
    DXGI_SWAP_CHAIN_DESC desc = flipDescription();
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(swapChain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_REMOVED);
        EXPECT_EQ(swapChain->Present(1, 0), DXGI_ERROR_DEVICE_REMOVED);
        EXPECT_EQ(swapChain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_DEVICE_REMOVED);
        D3D11_SAMPLER_DESC sampler = {};
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
        ID3D11SamplerState* state = nullptr;
        EXPECT_EQ(device->CreateSamplerState(&sampler, &state), DXGI_ERROR_DEVICE_REMOVED);
        EXPECT_EQ(state, nullptr);
        safeRelease(state);
    }
    IDXGISwapChain* second = nullptr;
    desc.OutputWindow = testWindow(10);
    EXPECT_EQ(factory->CreateSwapChain(device, &desc, &second), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(second, nullptr);
    safeRelease(second);

    ID3D11Device* fresh = nullptr;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &fresh,
                                nullptr, nullptr),
              S_OK);
    EXPECT_EQ(fresh->GetDeviceRemovedReason(), S_OK);
    safeRelease(fresh);
}

TEST_F(PlatformRules, WindowsHaveTheirClientAreaAndPropertiesUntilDestroyed)
{
    const HWND window = testWindow(11);
    const wchar_t* const name = L"a property";
    EXPECT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindow(nullptr));
    sim::setWindowClientSize(window, 300, 200);
    RECT client = {1, 1, 1, 1};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);

    int data = 0;
    EXPECT_EQ(GetPropW(window, name), nullptr);
    EXPECT_TRUE(SetPropW(window, name, &data));
    EXPECT_EQ(GetPropW(window, name), &data);
    EXPECT_EQ(GetPropW(testWindow(12), name), nullptr) << "each window has its own";
    EXPECT_EQ(RemovePropW(window, name), &data);
    EXPECT_EQ(GetPropW(window, name), nullptr);

    EXPECT_TRUE(SetPropW(window, name, &data));
    sim::destroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(GetClientRect(window, &client));
    EXPECT_EQ(GetPropW(window, name), nullptr) << "gone with the window";
    EXPECT_EQ(RemovePropW(window, name), nullptr);
    EXPECT_FALSE(SetPropW(window, name, &data));
}

// The pipeline state the blit may meet, bound and let go as bindings are.
TEST_F(PlatformRules, ClearStateUnbindsEveryStageAndStateAHostCanLeave)
{
    ID3D11SamplerState* sampler = nullptr;
    D3D11_SAMPLER_DESC desc = {};
    desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_BORDER;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    ASSERT_EQ(device->CreateSamplerState(&desc, &sampler), S_OK);
    desc.AddressU = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(0);
    ID3D11SamplerState* refused = nullptr;
    EXPECT_EQ(device->CreateSamplerState(&desc, &refused), E_INVALIDARG);
    context->PSSetSamplers(0, 1, &sampler);
    const std::string label = sim::label(sampler);
    safeRelease(sampler);
    EXPECT_EQ(sim::liveObjects(), 3u) << "the bound sampler is no caller's reference";
    context->Draw(3, 0);
    EXPECT_NE(sim::drawState(context).find(" sampler0=" + label + " "), std::string::npos)
        << "the binding keeps it: " << sim::drawState(context);

    sim::leaveHostState(context);
    context->Draw(3, 0);
    const std::string left = sim::drawState(context);
    for (const char* piece : {"hs=HostHullShader", "ds=HostDomainShader", "gs=HostGeometryShader",
                              "so=[HostStreamOutBuffer", "sampler0=HostSampler", "rs=HostRasterizerState",
                              "blend=HostBlendState", "mask=0x0 ", "dss=HostDepthStencilState", "ref=255",
                              "predicate=HostPredicate"})
        EXPECT_NE(left.find(piece), std::string::npos) << piece << " in " << left;
    context->ClearState();
    context->Draw(3, 0);
    EXPECT_EQ(sim::drawState(context), "rt0=null vs=null hs=null ds=null gs=null so=[] ps=null srv0=null sampler0=null "
                                       "rs=null blend=null mask=0xFFFFFFFF dss=null ref=0 predicate=null topology=0 "
                                       "viewport={0, 0, 0, 0, 0, 0}");
}

TEST_F(PlatformRules, ResizeBuffersRefusesWhileABackBufferIsReferencedOrBound)
{
    DXGI_SWAP_CHAIN_DESC desc = flipDescription();
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    ID3D11Texture2D* buffer = nullptr;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    EXPECT_EQ(swapChain->GetBuffer(1, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), DXGI_ERROR_INVALID_CALL)
        << "only buffer 0 of a discard swap chain can be reached";
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), S_OK);
    buffer->Release();
    EXPECT_EQ(swapChain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL) << "buffer held";

    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(device->CreateRenderTargetView(buffer, nullptr, &view), S_OK);
    buffer->Release();
    EXPECT_EQ(swapChain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL) << "view alive";

    context->OMSetRenderTargets(1, &view, nullptr);
    view->Release();
    EXPECT_EQ(sim::liveObjects(), 4u) << "the bound view is no caller's reference";
    EXPECT_EQ(swapChain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL) << "view bound";

    context->OMSetRenderTargets(0, nullptr, nullptr);
    EXPECT_EQ(swapChain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING),
              DXGI_ERROR_INVALID_CALL)
        << "the tearing flag cannot be added later";
    EXPECT_EQ(swapChain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, 0), S_OK);
}

TEST_F(PlatformRules, ASuccessfulPresentUnbindsBufferZeroAndAFailedOneDoesNot)
{
    DXGI_SWAP_CHAIN_DESC desc = flipDescription();
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    const std::string view = bindBufferZero();
    ASSERT_NE(view, "");
    EXPECT_EQ(swapChain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(sim::boundRenderTarget(context), view);
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(sim::boundRenderTarget(context), "");
}

// A resource is never bound for input and output at once: the runtime drops
// the input binding itself, whichever came second, and its debug layer warns.
TEST_F(PlatformRules, BindingAResourceForOutputForcesItsInputBindingsToNull)
{
    const D3D11_TEXTURE2D_DESC desc = {64, 64, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                       D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, 0};
    ID3D11Texture2D* texture = nullptr;
    ID3D11ShaderResourceView* input = nullptr;
    ID3D11RenderTargetView* output = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &input), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(texture, nullptr, &output), S_OK);
    const std::string resource = sim::label(texture);

    context->PSSetShaderResources(0, 1, &input);
    EXPECT_EQ(sim::boundPixelShaderResource(context), sim::label(input));
    EXPECT_EQ(sim::hazards(), Strings{});
    context->OMSetRenderTargets(1, &output, nullptr);
    EXPECT_EQ(sim::boundPixelShaderResource(context), "");
    EXPECT_EQ(sim::hazards(), Strings{"OMSetRenderTargets: " + resource +
                                      " bound for output is still bound as input; PS slot 0 forced to null"});

    context->PSSetShaderResources(0, 1, &input);
    EXPECT_EQ(sim::boundPixelShaderResource(context), "") << "an input of a resource bound for output";
    EXPECT_EQ(sim::hazards().size(), 2u);
    EXPECT_EQ(sim::hazards().back(),
              "PSSetShaderResources: " + resource + " is still bound for output; PS slot 0 forced to null");

    context->OMSetRenderTargets(0, nullptr, nullptr);
    context->PSSetShaderResources(0, 1, &input);
    EXPECT_EQ(sim::boundPixelShaderResource(context), sim::label(input));
    EXPECT_EQ(sim::hazards().size(), 2u) << "no hazard once the output binding is gone";
    context->ClearState();
    safeRelease(output);
    safeRelease(input);
    safeRelease(texture);
}

// Flush's page: a flip-model swap chain released to be replaced is not
// destroyed with its last reference; the replacement needs nothing bound and
// then a flush.
TEST_F(PlatformRules, AReleasedFlipSwapChainKeepsItsWindowUntilAFlushFindsNothingOfItBound)
{
    DXGI_SWAP_CHAIN_DESC desc = flipDescription();
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    ASSERT_NE(bindBufferZero(), "");
    safeRelease(swapChain);
    EXPECT_EQ(sim::liveObjects(), 3u) << "the device, its context and the factory";
    EXPECT_TRUE(sim::windowHasSwapChain(desc.OutputWindow));
    EXPECT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), E_ACCESSDENIED);

    context->Flush();
    EXPECT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), E_ACCESSDENIED) << "its buffer is still bound";
    context->ClearState();
    EXPECT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), E_ACCESSDENIED) << "not flushed yet";
    context->Flush();
    EXPECT_FALSE(sim::windowHasSwapChain(desc.OutputWindow));
    EXPECT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
}

TEST_F(PlatformRules, AReleasedFlipSwapChainGoesWithItsDevice)
{
    DXGI_SWAP_CHAIN_DESC desc = flipDescription();
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    safeRelease(swapChain);
    safeRelease(context);
    EXPECT_TRUE(sim::windowHasSwapChain(desc.OutputWindow));
    safeRelease(device);
    EXPECT_FALSE(sim::windowHasSwapChain(desc.OutputWindow));
}

// MakeWindowAssociation's page, and CreateSwapChain's remarks on releasing a
// swap chain in full-screen mode.
TEST_F(PlatformRules, AltEnterSwitchesToFullScreenUnlessTheCreatingFactoryWasTold)
{
    DXGI_SWAP_CHAIN_DESC desc = flipDescription(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    sim::pressAltEnter(desc.OutputWindow);
    EXPECT_TRUE(sim::isFullscreen(swapChain));
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING), DXGI_ERROR_INVALID_CALL)
        << "no tearing in exclusive full screen";
    sim::pressAltEnter(desc.OutputWindow);
    EXPECT_FALSE(sim::isFullscreen(swapChain));
    EXPECT_EQ(swapChain->Present(0, DXGI_PRESENT_ALLOW_TEARING), S_OK);

    sim::pressAltEnter(desc.OutputWindow);
    const std::string label = sim::label(swapChain);
    safeRelease(swapChain);
    context->Flush();
    EXPECT_EQ(sim::misuses(), Strings{"release of " + label + " in full-screen mode"});
    sim::reset();

    EXPECT_EQ(factory->MakeWindowAssociation(desc.OutputWindow, 0x8), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(factory->MakeWindowAssociation(nullptr, DXGI_MWA_NO_ALT_ENTER), DXGI_ERROR_INVALID_CALL);
    for (UINT flags : {DXGI_MWA_NO_ALT_ENTER, DXGI_MWA_NO_WINDOW_CHANGES}) {
        ASSERT_EQ(factory->MakeWindowAssociation(desc.OutputWindow, flags), S_OK);
        ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
        sim::pressAltEnter(desc.OutputWindow);
        EXPECT_FALSE(sim::isFullscreen(swapChain)) << flags;
        safeRelease(swapChain);
        context->Flush();
    }
}

TEST_F(PlatformRules, ColourSpaceSupportFollowsTheBufferFormatAndTheDisplay)
{
    // Support of a new swap chain, in its format's default; SetColorSpace1
    // takes what the format can carry, HDR10 on an SDR display included
    // (shown clipped).
    const struct {
        DXGI_FORMAT format;
        bool hdrDisplay;
        DXGI_COLOR_SPACE_TYPE initial;
        UINT g22, g10, hdr10; // support flags of the three colour spaces
        bool carriesG22, carriesG10, carriesHdr10;
    } rows[] = {
        {DXGI_FORMAT_B8G8R8A8_UNORM, false, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 1, 0, 0, true, false, false},
        {DXGI_FORMAT_R8G8B8A8_UNORM, true, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 1, 0, 0, true, false, false},
        {DXGI_FORMAT_R16G16B16A16_FLOAT, false, DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709, 0, 1, 0, false, true, false},
        {DXGI_FORMAT_R10G10B10A2_UNORM, false, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 1, 0, 0, true, false, true},
        {DXGI_FORMAT_R10G10B10A2_UNORM, true, DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, 1, 0, 1, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.format << (row.hdrDisplay ? " on HDR" : " on SDR"));
        sim::setHdrDisplay(row.hdrDisplay);
        DXGI_SWAP_CHAIN_DESC desc = flipDescription();
        desc.BufferDesc.Format = row.format;
        ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
        EXPECT_EQ(sim::currentColorSpace(swapChain), row.initial);
        IDXGISwapChain3* swapChain3 = nullptr;
        ASSERT_EQ(swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3)), S_OK);
        const struct {
            DXGI_COLOR_SPACE_TYPE space;
            UINT expected;
            bool carried;
        } spaces[] = {{DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709, row.g22, row.carriesG22},
                      {DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709, row.g10, row.carriesG10},
                      {DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020, row.hdr10, row.carriesHdr10}};
        for (const auto& space : spaces) {
            UINT support = 0xFF;
            EXPECT_EQ(swapChain3->CheckColorSpaceSupport(space.space, &support), S_OK);
            EXPECT_EQ(support, space.expected) << space.space;
        }
        for (const auto& space : spaces) {
            const DXGI_COLOR_SPACE_TYPE before = sim::currentColorSpace(swapChain);
            EXPECT_EQ(swapChain3->SetColorSpace1(space.space), space.carried ? S_OK : DXGI_ERROR_UNSUPPORTED)
                << space.space;
            EXPECT_EQ(sim::currentColorSpace(swapChain), space.carried ? space.space : before) << space.space;
        }
        safeRelease(swapChain3);
        safeRelease(swapChain);
        context->Flush();
    }
}

// Microsoft's rule: while a colour space is set on the swap chain it is
// reported as supported, whatever the display does; any other follows the
// display the window is on.
TEST_F(PlatformRules, TheColourSpaceInEffectIsReportedSupported)
{
    const HMONITOR second = reinterpret_cast<HMONITOR>(uintptr_t(0x70002));
    sim::OutputSettings output = sim::OutputSettings{u"\\\\.\\DISPLAY2", second, RECT{1920, 0, 3840, 1080}, true, 10,
                                                     {}, {}, {}, {}, 0.0f, 1000.0f, 600.0f};
    sim::addOutput(output);
    sim::setMonitorHdr(second, true);
    DXGI_SWAP_CHAIN_DESC desc = flipDescription();
    desc.BufferDesc.Format = DXGI_FORMAT_R10G10B10A2_UNORM;
    sim::setWindowMonitor(desc.OutputWindow, second);
    ASSERT_EQ(factory->CreateSwapChain(device, &desc, &swapChain), S_OK);
    IDXGISwapChain3* swapChain3 = nullptr;
    ASSERT_EQ(swapChain->QueryInterface(IID_IDXGISwapChain3, reinterpret_cast<void**>(&swapChain3)), S_OK);
    auto support = [&](DXGI_COLOR_SPACE_TYPE space) {
        UINT flags = 0xFF;
        EXPECT_EQ(swapChain3->CheckColorSpaceSupport(space, &flags), S_OK);
        return flags;
    };
    const DXGI_COLOR_SPACE_TYPE hdr10 = DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
    EXPECT_EQ(support(hdr10), 1u) << "the window's display is in HDR";
    ASSERT_EQ(swapChain3->SetColorSpace1(hdr10), S_OK);
    sim::setMonitorHdr(second, false);
    EXPECT_EQ(support(hdr10), 1u) << "in effect, on a display that left HDR";
    ASSERT_EQ(swapChain3->SetColorSpace1(DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709), S_OK);
    EXPECT_EQ(support(hdr10), 0u) << "no longer in effect";
    sim::setMonitorHdr(second, true);
    sim::setWindowMonitor(desc.OutputWindow, reinterpret_cast<HMONITOR>(uintptr_t(0x70001)));
    EXPECT_EQ(support(hdr10), 0u) << "the window moved to the SDR display";
    safeRelease(swapChain3);
    safeRelease(swapChain);
    context->Flush();
}

// Private data as Direct3D keeps it: a copy per GUID, shared by the
// resource's Direct3D and DXGI interfaces; the size alone without a buffer,
// DXGI_ERROR_MORE_DATA with the size needed for one too small,
// DXGI_ERROR_NOT_FOUND with a size of 0 for a GUID never set.
TEST_F(PlatformRules, PrivateDataOfATexture)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    const GUID name = {0x01234567, 0x89ab, 0xcdef, {1, 2, 3, 4, 5, 6, 7, 8}};
    const GUID other = {0x76543210, 0x89ab, 0xcdef, {1, 2, 3, 4, 5, 6, 7, 8}};
    UINT value = 0x0C0FFEE0;
    UINT size = 4, read = 0;
    EXPECT_EQ(texture->GetPrivateData(name, &size, &read), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(texture->SetPrivateData(name, sizeof value, &value), S_OK);
    value = 0; // a copy was kept
    size = 0;
    EXPECT_EQ(texture->GetPrivateData(name, &size, nullptr), S_OK);
    EXPECT_EQ(size, 4u);
    size = 3;
    EXPECT_EQ(texture->GetPrivateData(name, &size, &read), DXGI_ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(read, 0u);
    size = 8;
    EXPECT_EQ(texture->GetPrivateData(name, &size, &read), S_OK);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(read, 0x0C0FFEE0u);
    EXPECT_EQ(texture->GetPrivateData(name, nullptr, &read), E_INVALIDARG);
    size = 4;
    EXPECT_EQ(texture->GetPrivateData(other, &size, &read), DXGI_ERROR_NOT_FOUND);

    IDXGIResource* resource = nullptr;
    ASSERT_EQ(texture->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource)), S_OK);
    size = 4;
    read = 0;
    EXPECT_EQ(resource->GetPrivateData(name, &size, &read), S_OK) << "one store for both interfaces";
    EXPECT_EQ(read, 0x0C0FFEE0u);
    safeRelease(resource);

    EXPECT_EQ(texture->SetPrivateData(name, 4, nullptr), E_INVALIDARG);
    EXPECT_EQ(texture->SetPrivateData(name, 0, nullptr), S_OK);
    size = 4;
    EXPECT_EQ(texture->GetPrivateData(name, &size, &read), DXGI_ERROR_NOT_FOUND) << "deleted";
    safeRelease(texture);
}

TEST_F(PlatformRules, WithoutAListOfItsOwnADeviceGetsAtMostFeatureLevelEleven)
{
    ID3D11Device* other = nullptr;
    D3D_FEATURE_LEVEL reached = D3D_FEATURE_LEVEL_9_1;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &other,
                                &reached, nullptr),
              S_OK);
    EXPECT_EQ(reached, D3D_FEATURE_LEVEL_11_0);
    safeRelease(other);
    const D3D_FEATURE_LEVEL asked = D3D_FEATURE_LEVEL_11_1;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &asked, 1, D3D11_SDK_VERSION, &other,
                                &reached, nullptr),
              S_OK);
    EXPECT_EQ(reached, D3D_FEATURE_LEVEL_11_1);
    safeRelease(other);
}

TEST_F(PlatformRules, ReferencesAreCountedPerObjectAcrossItsInterfaces)
{
    IDXGIDevice* dxgiDevice = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice)), S_OK);
    EXPECT_EQ(sim::refCount(device), 2u);
    EXPECT_EQ(dxgiDevice->Release(), 1u);
    void* nothing = reinterpret_cast<void*>(1);
    EXPECT_EQ(device->QueryInterface(IID_IDXGISwapChain, &nothing), E_NOINTERFACE);
    EXPECT_EQ(nothing, nullptr);
    EXPECT_EQ(factory->Release(), 0u);
    factory = nullptr;
    EXPECT_EQ(sim::outstandingReferences(), 2ul) << "the device and its context";
}

TEST_F(PlatformRules, CompilerFindsEntryPointsAndShaderModelFiveNeedsLevelEleven)
{
    const char source[] = "float4 mainPS() : SV_Target { return 0; }";
    ID3DBlob* code = nullptr;
    ID3DBlob* diagnostics = nullptr;
    EXPECT_EQ(D3DCompile(source, sizeof source - 1, nullptr, nullptr, nullptr, "missing", "ps_5_0", 0, 0, &code,
                         &diagnostics),
              E_FAIL);
    ASSERT_NE(diagnostics, nullptr);
    EXPECT_STREQ(static_cast<const char*>(diagnostics->GetBufferPointer()),
                 "error X3501: 'missing': entrypoint not found");
    safeRelease(diagnostics);
    ASSERT_EQ(D3DCompile(source, sizeof source - 1, nullptr, nullptr, nullptr, "mainPS", "ps_5_0", 0, 0, &code,
                         &diagnostics),
              S_OK);
    ID3D11VertexShader* wrongStage = nullptr;
    EXPECT_EQ(device->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &wrongStage),
              E_INVALIDARG);
    safeRelease(code);
}

// Microsoft's page: 3 by default, 1 to 16, and 0 sets the default again; a
// removed device answers DXGI_ERROR_DEVICE_REMOVED.
TEST_F(PlatformRules, FrameLatencyIsTheDevicesOneToSixteenWithZeroForThree)
{
    IDXGIDevice1* dxgiDevice = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice1, reinterpret_cast<void**>(&dxgiDevice)), S_OK);
    UINT frames = 0;
    EXPECT_EQ(dxgiDevice->GetMaximumFrameLatency(&frames), S_OK);
    EXPECT_EQ(frames, 3u);
    for (UINT set : {1u, 16u, 2u}) {
        EXPECT_EQ(dxgiDevice->SetMaximumFrameLatency(set), S_OK);
        EXPECT_EQ(dxgiDevice->GetMaximumFrameLatency(&frames), S_OK);
        EXPECT_EQ(frames, set);
    }
    EXPECT_EQ(dxgiDevice->SetMaximumFrameLatency(0), S_OK);
    EXPECT_EQ(dxgiDevice->GetMaximumFrameLatency(&frames), S_OK);
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(dxgiDevice->SetMaximumFrameLatency(17), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(dxgiDevice->GetMaximumFrameLatency(nullptr), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(dxgiDevice->GetMaximumFrameLatency(&frames), S_OK);
    EXPECT_EQ(frames, 3u);
    sim::removeDevice(device, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(dxgiDevice->SetMaximumFrameLatency(1), DXGI_ERROR_DEVICE_REMOVED);
    dxgiDevice->Release();
}

} // namespace
