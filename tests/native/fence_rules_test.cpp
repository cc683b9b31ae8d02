// The simulated platform's rules for work across devices, as Microsoft's
// pages give them: shared fences and their NT handles, the GPU's queues that
// a flush feeds, and event queries. The JVM suite runs the host's recipes on
// them; what it does not reach is checked here.
#include "platform_fixture.h"

namespace {

class FenceRules : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        for (Side* side : {&first, &second}) {
            ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                        &side->device, nullptr, &side->context),
                      S_OK);
            ASSERT_EQ(side->device->QueryInterface(IID_ID3D11Device5, reinterpret_cast<void**>(&side->device5)), S_OK);
            ASSERT_EQ(side->context->QueryInterface(IID_ID3D11DeviceContext4, reinterpret_cast<void**>(&side->context4)),
                      S_OK);
        }
    }
    void TearDown() override
    {
        for (ID3D11Fence*& fence : fences)
            safeRelease(fence);
        for (Side* side : {&first, &second}) {
            safeRelease(side->context4);
            safeRelease(side->device5);
            safeRelease(side->context);
            safeRelease(side->device);
        }
        EXPECT_EQ(sim::liveObjects(), 0u) << sim::ledger();
        EXPECT_EQ(sim::openHandles(), 0u);
        PlatformTest::TearDown();
    }

    template <typename T>
    static void safeRelease(T*& object)
    {
        if (object)
            object->Release();
        object = nullptr;
    }

    struct Side {
        ID3D11Device* device = nullptr;
        ID3D11Device5* device5 = nullptr;
        ID3D11DeviceContext* context = nullptr;
        ID3D11DeviceContext4* context4 = nullptr;
    };

    ID3D11Fence* fence(Side& side, UINT flags = D3D11_FENCE_FLAG_SHARED, UINT64 initial = 0)
    {
        ID3D11Fence* made = nullptr;
        EXPECT_EQ(side.device5->CreateFence(initial, static_cast<D3D11_FENCE_FLAG>(flags), IID_ID3D11Fence,
                                            reinterpret_cast<void**>(&made)),
                  S_OK);
        fences.push_back(made);
        return made;
    }

    HANDLE share(ID3D11Fence* shared)
    {
        HANDLE handle = nullptr;
        EXPECT_EQ(shared->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), S_OK);
        return handle;
    }

    // The fence on the other device, through its NT handle.
    ID3D11Fence* open(Side& side, HANDLE handle)
    {
        ID3D11Fence* opened = nullptr;
        EXPECT_EQ(side.device5->OpenSharedFence(handle, IID_ID3D11Fence, reinterpret_cast<void**>(&opened)), S_OK);
        fences.push_back(opened);
        return opened;
    }

    // What the platform found wrong, after which the test goes on clean.
    static Strings takeMisuses()
    {
        Strings found = sim::misuses();
        sim::reset();
        return found;
    }

    Side first;
    Side second;
    std::vector<ID3D11Fence*> fences;
};

bool anyContains(const Strings& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(FenceRules, ASharedHandleTakesGenericAllOnlyAndIsTheCallersToClose)
{
    ID3D11Fence* shared = fence(first);
    ID3D11Fence* unshared = fence(first, D3D11_FENCE_FLAG_NONE);
    HANDLE handle = nullptr;
    EXPECT_EQ(shared->CreateSharedHandle(nullptr, 0x1F0003 /* EVENT_ALL_ACCESS */, nullptr, &handle),
              DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(unshared->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(sim::openHandles(), 0u);

    // Every call is a new handle, each open until closed.
    HANDLE one = share(shared);
    HANDLE two = share(shared);
    EXPECT_NE(one, two);
    EXPECT_EQ(sim::openHandles(), 2u);
    EXPECT_TRUE(CloseHandle(one));
    EXPECT_EQ(sim::openHandles(), 1u);
    ID3D11Fence* opened = nullptr;
    EXPECT_EQ(second.device5->OpenSharedFence(one, IID_ID3D11Fence, reinterpret_cast<void**>(&opened)), E_INVALIDARG);
    EXPECT_NE(open(second, two), nullptr);
    EXPECT_TRUE(CloseHandle(two));
    EXPECT_FALSE(CloseHandle(two));
    EXPECT_TRUE(anyContains(takeMisuses(), "CloseHandle(0x")) << "a handle closed twice is misuse";
}

// Names share the system's one namespace: a second object of the same name
// is refused until the first one's handle is closed.
TEST_F(FenceRules, ANameSharesOneNamespace)
{
    ID3D11Fence* one = fence(first);
    ID3D11Fence* two = fence(second);
    HANDLE first = nullptr;
    HANDLE again = nullptr;
    const WCHAR name[] = {'f', 'e', 'n', 'c', 'e', 0};
    ASSERT_EQ(one->CreateSharedHandle(nullptr, GENERIC_ALL, name, &first), S_OK);
    EXPECT_EQ(two->CreateSharedHandle(nullptr, GENERIC_ALL, name, &again), DXGI_ERROR_NAME_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(first));
    ASSERT_EQ(two->CreateSharedHandle(nullptr, GENERIC_ALL, name, &again), S_OK);
    EXPECT_TRUE(CloseHandle(again));
}

// A signal sits in the context's command buffer until a flush; a wait holds
// back everything after it in its queue until the fence reaches its value.
TEST_F(FenceRules, ASignalReachesTheGpuAtAFlushAndAWaitHoldsItsQueue)
{
    ID3D11Fence* ours = fence(first);
    HANDLE handle = share(ours);
    ID3D11Fence* theirs = open(second, handle);
    ID3D11Fence* answer = fence(second);

    ASSERT_EQ(second.context4->Wait(theirs, 1), S_OK);
    ASSERT_EQ(second.context4->Signal(answer, 5), S_OK);
    second.context->Flush();
    EXPECT_EQ(answer->GetCompletedValue(), 0u) << "held back by the wait";
    EXPECT_EQ(sim::waitingCommands(second.device), 2u);

    ASSERT_EQ(first.context4->Signal(ours, 1), S_OK);
    EXPECT_EQ(theirs->GetCompletedValue(), 0u) << "not flushed";
    EXPECT_EQ(sim::unflushedCommands(first.device), 1u);
    first.context->Flush();
    EXPECT_EQ(ours->GetCompletedValue(), 1u);
    EXPECT_EQ(theirs->GetCompletedValue(), 1u) << "one fence, seen from both devices";
    EXPECT_EQ(answer->GetCompletedValue(), 5u) << "the wait passed and the queue ran on";
    EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(FenceRules, EachFenceValueMustGrowAndEachFenceHasOneWriter)
{
    ID3D11Fence* ours = fence(first, D3D11_FENCE_FLAG_SHARED, 2);
    HANDLE handle = share(ours);
    ID3D11Fence* theirs = open(second, handle);
    EXPECT_EQ(first.context4->Signal(ours, 3), S_OK);
    EXPECT_TRUE(sim::misuses().empty());
    for (UINT64 value : {UINT64(3), UINT64(1)}) {
        EXPECT_EQ(first.context4->Signal(ours, value), S_OK) << "Direct3D takes it; a timeline semaphore does not";
        EXPECT_TRUE(anyContains(takeMisuses(), "values must grow")) << value;
    }
    EXPECT_EQ(second.context4->Signal(theirs, 10), S_OK);
    EXPECT_TRUE(anyContains(takeMisuses(), "one writer"));
    // A fence object belongs to the device that made or opened it.
    EXPECT_EQ(second.context4->Wait(ours, 1), E_INVALIDARG);
    EXPECT_TRUE(anyContains(takeMisuses(), "belongs to another device"));
    first.context->Flush();
    second.context->Flush();
    EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(FenceRules, SetEventOnCompletionSetsTheEventOnceTheValueIsReached)
{
    ID3D11Fence* ours = fence(first);
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(ours->SetEventOnCompletion(2, event), S_OK);
    ASSERT_EQ(first.context4->Signal(ours, 2), S_OK);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the signal is not flushed";
    first.context->Flush();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "an auto-reset event";
    EXPECT_TRUE(sim::hazards().empty());

    // Without an event the call returns once the value is reached: never,
    // for one that nothing submitted reaches.
    EXPECT_EQ(ours->SetEventOnCompletion(3, nullptr), S_OK);
    EXPECT_TRUE(anyContains(sim::hazards(), "block for ever"));
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_FAILED);
    EXPECT_EQ(sim::hazards().size(), 2u);
    EXPECT_TRUE(CloseHandle(event));
}

// Removal signals every fence of the device to UINT64_MAX: a wait for it on
// another device passes, though the device did nothing.
TEST_F(FenceRules, RemovalCompletesEveryFenceOfTheDeviceAtUint64Max)
{
    ID3D11Fence* ours = fence(first);
    HANDLE handle = share(ours);
    ID3D11Fence* theirs = open(second, handle);
    ID3D11Fence* answer = fence(second);
    ASSERT_EQ(second.context4->Wait(theirs, 7), S_OK);
    ASSERT_EQ(second.context4->Signal(answer, 1), S_OK);
    second.context->Flush();
    EXPECT_EQ(answer->GetCompletedValue(), 0u);

    sim::removeDevice(first.device, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(ours->GetCompletedValue(), ~UINT64(0));
    EXPECT_EQ(theirs->GetCompletedValue(), ~UINT64(0));
    EXPECT_EQ(answer->GetCompletedValue(), 1u);
    EXPECT_EQ(first.context4->Signal(ours, 8), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_EQ(first.context4->Wait(ours, 8), DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_TRUE(CloseHandle(handle));
}

// GetData without DONOTFLUSH flushes, so that the End reaches the GPU; with
// it, a query whose End was never flushed never completes.
TEST_F(FenceRules, AnEventQueryCompletesOnceItsEndHasRun)
{
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    ASSERT_EQ(first.device->CreateQuery(&desc, &query), S_OK);
    BOOL done = FALSE;
    EXPECT_EQ(first.context->GetData(query, &done, sizeof done, 0), DXGI_ERROR_INVALID_CALL) << "before its End";
    first.context->End(query);
    EXPECT_EQ(first.context->GetData(query, &done, sizeof done, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_FALSE);
    EXPECT_EQ(first.context->GetData(query, &done, sizeof done, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_FALSE);
    EXPECT_EQ(first.context->GetData(query, &done, 1, 0), E_INVALIDARG);
    EXPECT_EQ(first.context->GetData(query, &done, sizeof done, 0), S_OK);
    EXPECT_EQ(done, TRUE);
    EXPECT_EQ(first.context->GetData(query, nullptr, 0, D3D11_ASYNC_GETDATA_DONOTFLUSH), S_OK);

    // A query released with its End still queued stays until the End has run.
    first.context->End(query);
    safeRelease(query);
    EXPECT_EQ(sim::liveObjects(), 4u + fences.size()) << sim::ledger();
    first.context->Flush();
}

// Without a shared fence or a completed query between them, two devices'
// accesses to one texture are unordered whichever ran first.
TEST_F(FenceRules, AccessesOfTwoDevicesToOneTextureNeedOrdering)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    desc.MiscFlags = D3D11_RESOURCE_MISC_SHARED;
    ID3D11Texture2D* texture = nullptr;
    ASSERT_EQ(first.device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    IDXGIResource* resource = nullptr;
    HANDLE shared = nullptr;
    ASSERT_EQ(texture->QueryInterface(IID_IDXGIResource, reinterpret_cast<void**>(&resource)), S_OK);
    ASSERT_EQ(resource->GetSharedHandle(&shared), S_OK);
    safeRelease(resource);
    ID3D11Texture2D* opened = nullptr;
    ASSERT_EQ(second.device->OpenSharedResource(shared, IID_ID3D11Texture2D, reinterpret_cast<void**>(&opened)), S_OK);
    ID3D11RenderTargetView* ours = nullptr;
    ID3D11RenderTargetView* theirs = nullptr;
    ASSERT_EQ(first.device->CreateRenderTargetView(texture, nullptr, &ours), S_OK);
    ASSERT_EQ(second.device->CreateRenderTargetView(opened, nullptr, &theirs), S_OK);
    const FLOAT colour[4] = {};

    // The same device orders its own work.
    first.context->ClearRenderTargetView(ours, colour);
    first.context->ClearRenderTargetView(ours, colour);
    first.context->Flush();
    EXPECT_TRUE(sim::hazards().empty());

    // Ordered by a fence: no hazard.
    ID3D11Fence* fenceOfFirst = fence(first);
    HANDLE handle = share(fenceOfFirst);
    ID3D11Fence* fenceOfSecond = open(second, handle);
    ASSERT_EQ(first.context4->Signal(fenceOfFirst, 1), S_OK);
    first.context->Flush();
    ASSERT_EQ(second.context4->Wait(fenceOfSecond, 1), S_OK);
    second.context->ClearRenderTargetView(theirs, colour);
    second.context->Flush();
    EXPECT_TRUE(sim::hazards().empty()) << sim::hazards()[0];
    EXPECT_TRUE(CloseHandle(handle));

    // Back on the first device, with nothing ordering the second's write
    // before it.
    first.context->ClearRenderTargetView(ours, colour);
    first.context->Flush();
    ASSERT_EQ(sim::hazards().size(), 1u);
    EXPECT_TRUE(anyContains(sim::hazards(), "the latest write of another device")) << sim::hazards()[0];

    safeRelease(ours);
    safeRelease(theirs);
    safeRelease(opened);
    safeRelease(texture);
}

TEST_F(FenceRules, EachStepOfTheFenceInterfacesCanBeMissing)
{
    ID3D11Device5* device5 = nullptr;
    ID3D11DeviceContext4* context4 = nullptr;
    sim::setFenceSystem(sim::FenceSystem::NoDevice5);
    EXPECT_EQ(first.device->QueryInterface(IID_ID3D11Device5, reinterpret_cast<void**>(&device5)), E_NOINTERFACE);
    EXPECT_EQ(first.context->QueryInterface(IID_ID3D11DeviceContext4, reinterpret_cast<void**>(&context4)),
              E_NOINTERFACE);

    sim::setFenceSystem(sim::FenceSystem::NoFences);
    ID3D11Fence* none = nullptr;
    EXPECT_EQ(first.device5->CreateFence(0, D3D11_FENCE_FLAG_SHARED, IID_ID3D11Fence, reinterpret_cast<void**>(&none)),
              DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(none, nullptr);

    sim::setFenceSystem(sim::FenceSystem::NoWait);
    ID3D11Fence* ours = fence(first);
    EXPECT_EQ(first.context4->Signal(ours, 1), S_OK);
    EXPECT_EQ(first.context4->Wait(ours, 1), E_NOTIMPL);
    first.context->Flush();
}

} // namespace
