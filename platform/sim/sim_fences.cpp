// Work across devices: fences (ID3D11Device5, ID3D11Fence,
// ID3D11DeviceContext4), event queries, the NT handles of kernel32, and the
// GPU's queues that order them.
//
// Each immediate context has a queue. What a context records reaches its
// queue only at a flush (Flush, a GetData without DONOTFLUSH, a present), and
// then runs at once, in order, up to a Wait whose fence has not reached its
// value. The platform does not guess at timing: it keeps, for every point of
// every queue and of the host's CPU, which work of the other queues is known
// to have run before it (a Clock), and a texture that two devices reach is
// checked against that: a read of the latest write of another queue, or a
// write over another queue's read, that nothing orders is a hazard, whichever
// happened to run first.
#include "sim_objects.h"

namespace sim {

void Clock::join(const Clock& other)
{
    for (const auto& entry : other.ticks) {
        unsigned long& mine = ticks[entry.first];
        if (entry.second > mine)
            mine = entry.second;
    }
}

bool Clock::covers(int queue, unsigned long tick) const
{
    auto found = ticks.find(queue);
    return found != ticks.end() && found->second >= tick;
}

namespace {

const UINT64 kRemovedValue = ~UINT64(0);

std::string handleText(HANDLE handle)
{
    return hex(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)));
}

// What a wait for `value` is ordered after: the first signal that reached it.
const Clock* signalReaching(const FenceState& fence, UINT64 value)
{
    for (const auto& signal : fence.signals) {
        if (signal.first >= value)
            return &signal.second;
    }
    return nullptr;
}

void setEvent(HANDLE handle, const Clock& at)
{
    auto found = state().handles.find(handle);
    if (found == state().handles.end() || !found->second.event)
        return;
    found->second.signalled = true;
    found->second.setAt.join(at);
}

void completeFence(FenceState& fence, UINT64 value, const Clock& at)
{
    fence.completed = value;
    fence.signals.emplace_back(value, at);
    // Enough for any wait a frame or two behind.
    if (fence.signals.size() > 64)
        fence.signals.pop_front();
    for (auto event = fence.events.begin(); event != fence.events.end();) {
        if (fence.completed >= event->first) {
            setEvent(event->second, at);
            event = fence.events.erase(event);
        } else {
            ++event;
        }
    }
}

void access(Context* queue, const Command& command, unsigned long tick)
{
    SharedMemory& memory = *command.memory;
    const int self = queue->serial;
    const Clock& clock = queue->executed;
    if (memory.written && memory.writer != self && !clock.covers(memory.writer, memory.writeTick))
        state().hazards.push_back(format("%s %s %s while %s, the latest write of another device, is not ordered "
                                         "before it (no fence value waited for, no event query seen complete)",
                                         command.what.c_str(), command.kind == Command::Read ? "reads" : "writes",
                                         memory.label.c_str(), memory.writeWhat.c_str()));
    if (command.kind == Command::Read) {
        memory.readers[self] = {tick, command.what};
        return;
    }
    for (const auto& reader : memory.readers) {
        if (reader.first != self && !clock.covers(reader.first, reader.second.first))
            state().hazards.push_back(format("%s writes %s while %s, a read of another device, is not ordered before "
                                             "it (no fence value waited for, no event query seen complete)",
                                             command.what.c_str(), memory.label.c_str(),
                                             reader.second.second.c_str()));
    }
    memory.written = true;
    memory.writer = self;
    memory.writeTick = tick;
    memory.writeWhat = command.what;
    memory.readers.clear();
}

// Runs the command at the head of a queue; false while it must wait.
bool run(Context* queue, Command& command)
{
    if (command.kind == Command::Wait && command.fence->completed < command.value)
        return false;
    Clock& clock = queue->executed;
    clock.join(command.issuedAfter);
    const unsigned long tick = ++clock.ticks[queue->serial];
    switch (command.kind) {
    case Command::Signal:
        completeFence(*command.fence, command.value, clock);
        break;
    case Command::Wait:
        if (const Clock* signal = signalReaching(*command.fence, command.value))
            clock.join(*signal);
        break;
    case Command::QueryEnd: {
        Query* query = static_cast<Query*>(command.query);
        --query->endsPending;
        query->ended = true;
        query->completedAt = clock;
        command.query = nullptr;
        query->unhold();
        break;
    }
    case Command::Read:
    case Command::Write:
        access(queue, command, tick);
        break;
    }
    return true;
}

Device* removedOwner(const Fence* fence)
{
    return fence->device && fence->device->removedReason != S_OK ? fence->device : nullptr;
}

// The CPU learns that the fence reached its completed value, and with it
// what every signal up to that value is ordered after.
void observe(const FenceState& fence)
{
    for (const auto& signal : fence.signals) {
        if (signal.first <= fence.completed)
            state().cpu.join(signal.second);
    }
}

Context* contextOf(const void* device)
{
    Object* found = find(device);
    return found && found->type == Type::Device ? static_cast<Device*>(found)->context : nullptr;
}

} // namespace

void runQueues()
{
    std::vector<Context*> queues;
    for (Object* object : state().objects) {
        if (object->type == Type::Context)
            queues.push_back(static_cast<Context*>(object));
    }
    for (bool progress = true; progress;) {
        progress = false;
        for (Context* queue : queues) {
            while (!queue->queued.empty() && run(queue, queue->queued.front())) {
                queue->queued.pop_front();
                progress = true;
            }
        }
    }
}

// --- the context's queue -----------------------------------------------------------

void Context::record(Command command)
{
    command.issuedAfter = state().cpu;
    if (command.query)
        command.query->hold();
    recorded.push_back(std::move(command));
}

void Context::submit()
{
    if (recorded.empty())
        return;
    for (Command& command : recorded)
        queued.push_back(std::move(command));
    recorded.clear();
    runQueues();
}

void Context::discardQueue()
{
    for (std::vector<Command>* commands : {&recorded}) {
        for (Command& command : *commands) {
            if (command.query)
                command.query->unhold();
        }
        commands->clear();
    }
    for (Command& command : queued) {
        if (command.query)
            command.query->unhold();
    }
    queued.clear();
}

void submitForPresent(Device* device, const Object* swapChain)
{
    Context* context = device->context;
    if (!context)
        return;
    context->submit();
    if (context->queued.empty())
        return;
    const Command& waiting = context->queued.front();
    state().hazards.push_back(format("IDXGISwapChain::Present on %s: %s waits for a fence to reach %llu, which no "
                                     "signal submitted so far reaches (at %llu): the frame is not shown, and Present "
                                     "blocks once the frame-latency limit is reached",
                                     swapChain->label().c_str(), context->label().c_str(),
                                     static_cast<unsigned long long>(waiting.value),
                                     static_cast<unsigned long long>(waiting.fence->completed)));
}

void Context::ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4])
{
    CallScope call("ID3D11DeviceContext::ClearRenderTargetView", this, [&] {
        return describe(view) + (color ? format(", {%g, %g, %g, %g}", color[0], color[1], color[2], color[3]) : ", null");
    }, false);
    RenderTargetView* target = lookup<RenderTargetView>(view, "ClearRenderTargetView");
    if (target && target->resource->memory && target->resource->memory->opened)
        record(Command{Command::Write, nullptr, 0, nullptr, target->resource->memory,
                       "ClearRenderTargetView on " + label(), {}});
}

// Only textures that another device has opened are followed.
void Context::recordDrawAccesses()
{
    for (const Object* view : shaderResources) {
        const Texture* resource = view ? static_cast<const ShaderResourceView*>(view)->resource : nullptr;
        if (resource && resource->memory && resource->memory->opened)
            record(Command{Command::Read, nullptr, 0, nullptr, resource->memory, "Draw on " + label(), {}});
    }
    for (const Object* view : renderTargets) {
        const Texture* resource = view ? static_cast<const RenderTargetView*>(view)->resource : nullptr;
        if (resource && resource->memory && resource->memory->opened)
            record(Command{Command::Write, nullptr, 0, nullptr, resource->memory, "Draw on " + label(), {}});
    }
}

HRESULT Context::Signal(ID3D11Fence* fence, UINT64 value)
{
    CallScope call("ID3D11DeviceContext4::Signal", this, [&] { return describe(fence) + format(", %llu", static_cast<unsigned long long>(value)); });
    if (call.failed())
        return call.done(call.injected());
    if (!device)
        return call.done(E_FAIL);
    if (device->removedReason != S_OK)
        return call.done(DXGI_ERROR_DEVICE_REMOVED);
    Fence* signalled = lookup<Fence>(fence, "ID3D11DeviceContext4::Signal");
    if (!signalled)
        return call.done(E_INVALIDARG);
    if (signalled->device != device) {
        state().misuses.push_back("ID3D11DeviceContext4::Signal of " + signalled->label() +
                                  ", which belongs to another device");
        return call.done(E_INVALIDARG);
    }
    FenceState& shared = *signalled->fence;
    if (shared.anySignal && value <= shared.lastSignalled)
        state().misuses.push_back(format("ID3D11DeviceContext4::Signal of %s to %llu after %llu: a fence's values "
                                         "must grow, as a timeline semaphore's do",
                                         signalled->label().c_str(), static_cast<unsigned long long>(value),
                                         static_cast<unsigned long long>(shared.lastSignalled)));
    if (shared.writer && shared.writer != serial)
        state().misuses.push_back("ID3D11DeviceContext4::Signal of " + signalled->label() +
                                  " on a second queue: each shared fence has one writer");
    shared.writer = serial;
    shared.anySignal = true;
    shared.lastSignalled = value;
    record(Command{Command::Signal, signalled->fence, value, nullptr, nullptr, "Signal on " + label(), {}});
    return call.succeed();
}

HRESULT Context::Wait(ID3D11Fence* fence, UINT64 value)
{
    CallScope call("ID3D11DeviceContext4::Wait", this, [&] { return describe(fence) + format(", %llu", static_cast<unsigned long long>(value)); });
    if (call.failed())
        return call.done(call.injected());
    if (state().fenceSystem == FenceSystem::NoWait)
        return call.done(E_NOTIMPL);
    if (!device)
        return call.done(E_FAIL);
    if (device->removedReason != S_OK)
        return call.done(DXGI_ERROR_DEVICE_REMOVED);
    Fence* awaited = lookup<Fence>(fence, "ID3D11DeviceContext4::Wait");
    if (!awaited)
        return call.done(E_INVALIDARG);
    if (awaited->device != device) {
        state().misuses.push_back("ID3D11DeviceContext4::Wait for " + awaited->label() +
                                  ", which belongs to another device");
        return call.done(E_INVALIDARG);
    }
    record(Command{Command::Wait, awaited->fence, value, nullptr, nullptr, "Wait on " + label(), {}});
    return call.succeed();
}

// Begin has no part in an event query; the runtime ignores it there.
void Context::Begin(ID3D11Asynchronous* async)
{
    CallScope call("ID3D11DeviceContext::Begin", this, [&] { return describe(async); }, false);
    lookup<Query>(async, "ID3D11DeviceContext::Begin");
}

void Context::End(ID3D11Asynchronous* async)
{
    CallScope call("ID3D11DeviceContext::End", this, [&] { return describe(async); }, false);
    Query* query = lookup<Query>(async, "ID3D11DeviceContext::End");
    if (!query)
        return;
    ++query->endsPending;
    query->ended = false;
    record(Command{Command::QueryEnd, nullptr, 0, query, nullptr, "End on " + label(), {}});
}

HRESULT Context::GetData(ID3D11Asynchronous* async, void* data, UINT dataSize, UINT flags)
{
    CallScope call("ID3D11DeviceContext::GetData", this, [&] { return describe(async) + (data ? ", data" : ", null") + format(", %u, 0x%X", dataSize, flags); });
    if (call.failed())
        return call.done(call.injected());
    Query* query = lookup<Query>(async, "ID3D11DeviceContext::GetData");
    if (!query || (data && dataSize != sizeof(BOOL)) || (flags & ~UINT(D3D11_ASYNC_GETDATA_DONOTFLUSH)))
        return call.done(E_INVALIDARG);
    if (device && device->removedReason != S_OK)
        return call.done(DXGI_ERROR_DEVICE_REMOVED);
    if (!query->ended && !query->endsPending)
        return call.done(DXGI_ERROR_INVALID_CALL);
    // Without DONOTFLUSH, GetData flushes the context, so that the End it
    // waits for reaches the GPU.
    if (!(flags & D3D11_ASYNC_GETDATA_DONOTFLUSH))
        submit();
    if (query->endsPending)
        return call.done(S_FALSE);
    state().cpu.join(query->completedAt);
    if (data)
        *static_cast<BOOL*>(data) = TRUE;
    return call.succeed();
}

// --- the device's side ----------------------------------------------------------------

void Device::remove(HRESULT reason)
{
    removedReason = reason;
    if (context)
        context->discardQueue();
    // Device removal signals every fence of the device to UINT64_MAX: every
    // wait for one passes, ordered after nothing.
    for (Object* object : state().objects) {
        if (object->type == Type::Fence && static_cast<Fence*>(object)->device == this)
            completeFence(*static_cast<Fence*>(object)->fence, kRemovedValue, Clock{});
    }
    runQueues();
}

void Device::GetImmediateContext(ID3D11DeviceContext** out)
{
    CallScope call("ID3D11Device::GetImmediateContext", this, [&] { return std::string(out ? "out" : "null"); }, false);
    if (!out)
        return;
    *out = context;
    if (context)
        context->addRef();
}

HRESULT Device::CreateQuery(const D3D11_QUERY_DESC* desc, ID3D11Query** query)
{
    CallScope call("ID3D11Device::CreateQuery", this, [&] { return std::string(desc ? format("{%d, 0x%X}", static_cast<int>(desc->Query), desc->MiscFlags) : "null") + (query ? ", out" : ", null"); });
    if (query)
        *query = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    if (!desc || desc->MiscFlags)
        return call.done(E_INVALIDARG);
    if (desc->Query != D3D11_QUERY_EVENT) {
        state().misuses.push_back("ID3D11Device::CreateQuery of a query other than D3D11_QUERY_EVENT, which the "
                                  "simulated platform does not model");
        return call.done(E_NOTIMPL);
    }
    if (!query)
        return call.done(S_FALSE);
    *query = new Query(this, *desc);
    return call.succeed();
}

// The legacy (KMT) handle of a texture created shareable: another device's
// texture object on the same memory.
HRESULT Device::OpenSharedResource(HANDLE handle, REFIID iid, void** opened)
{
    CallScope call("ID3D11Device::OpenSharedResource", this, [&] { return handleText(handle) + ", " + describe(iid) + (opened ? ", out" : ", null"); });
    if (opened)
        *opened = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    Texture* original = nullptr;
    for (Object* object : state().objects) {
        if (object->type == Type::Texture && static_cast<Texture*>(object)->memory &&
            static_cast<Texture*>(object)->sharedHandle == handle && object->refs > 0)
            original = static_cast<Texture*>(object);
    }
    if (!handle || !original)
        return call.done(E_INVALIDARG);
    if (!opened)
        return call.done(E_INVALIDARG);
    Texture* texture = new Texture("OpenedTexture2D", original->desc);
    texture->sharedHandle = handle;
    texture->memory = original->memory;
    texture->memory->opened = true;
    void* iface = texture->interfaceFor(iid);
    if (!iface) {
        texture->refs = 0;
        texture->freeIfUnused();
        return call.done(E_NOINTERFACE);
    }
    *opened = iface;
    return call.succeed();
}

HRESULT Device::CreateFence(UINT64 initialValue, D3D11_FENCE_FLAG flags, REFIID iid, void** fence)
{
    CallScope call("ID3D11Device5::CreateFence", this, [&] { return format("%llu, 0x%X, ", static_cast<unsigned long long>(initialValue), static_cast<UINT>(flags)) + describe(iid) + (fence ? ", out" : ", null"); });
    if (fence)
        *fence = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    if (state().fenceSystem == FenceSystem::NoFences)
        return call.done(DXGI_ERROR_UNSUPPORTED);
    const UINT known = D3D11_FENCE_FLAG_SHARED | D3D11_FENCE_FLAG_SHARED_CROSS_ADAPTER | D3D11_FENCE_FLAG_NON_MONITORED;
    if (!fence || (flags & ~known))
        return call.done(E_INVALIDARG);
    if (!(iid == IID_ID3D11Fence || iid == IID_ID3D11DeviceChild || iid == IID_IUnknown))
        return call.done(E_NOINTERFACE);
    auto shared = std::make_shared<FenceState>();
    shared->flags = flags;
    shared->completed = initialValue;
    shared->lastSignalled = initialValue;
    Fence* created = new Fence(this, shared);
    shared->serial = created->serial;
    *fence = static_cast<ID3D11Fence*>(created);
    return call.succeed();
}

HRESULT Device::OpenSharedFence(HANDLE handle, REFIID iid, void** fence)
{
    CallScope call("ID3D11Device5::OpenSharedFence", this, [&] { return handleText(handle) + ", " + describe(iid) + (fence ? ", out" : ", null"); });
    if (fence)
        *fence = nullptr;
    const HRESULT refused = refusal(call);
    if (FAILED(refused))
        return call.done(refused);
    auto found = state().handles.find(handle);
    if (found == state().handles.end() || !found->second.fence || !fence)
        return call.done(E_INVALIDARG);
    if (!(iid == IID_ID3D11Fence || iid == IID_ID3D11DeviceChild || iid == IID_IUnknown))
        return call.done(E_NOINTERFACE);
    *fence = static_cast<ID3D11Fence*>(new Fence(this, found->second.fence));
    return call.succeed();
}

// --- fences ---------------------------------------------------------------------------

Fence::Fence(Device* device, std::shared_ptr<FenceState> fence)
    : Object(Type::Fence, "Fence"), device(device), fence(std::move(fence))
{
    registerInterface(static_cast<ID3D11Fence*>(this));
    device->hold();
}

void* Fence::interfaceFor(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_ID3D11DeviceChild || iid == IID_ID3D11Fence
               ? static_cast<ID3D11Fence*>(this)
               : nullptr;
}

void Fence::detach()
{
    device->unhold();
}

// GENERIC_ALL is the only access it takes; the handle is an NT handle, the
// caller's to close. A name shares the system's namespace of shared objects.
HRESULT Fence::CreateSharedHandle(const SECURITY_ATTRIBUTES* attributes, DWORD access, LPCWSTR name, HANDLE* handle)
{
    CallScope call("ID3D11Fence::CreateSharedHandle", this, [&] { return std::string(attributes ? "attributes" : "null") + format(", 0x%X, ", access) + (name ? "name" : "null") + (handle ? ", out" : ", null"); });
    if (handle)
        *handle = nullptr;
    if (call.failed())
        return call.done(call.injected());
    if (!handle || access != GENERIC_ALL || !(fence->flags & D3D11_FENCE_FLAG_SHARED))
        return call.done(DXGI_ERROR_INVALID_CALL);
    std::u16string shareName;
    if (name) {
        for (const WCHAR* c = name; *c; ++c)
            shareName += static_cast<char16_t>(*c);
        if (!state().sharedNames.insert(shareName).second)
            return call.done(DXGI_ERROR_NAME_ALREADY_EXISTS);
    }
    state().nextNtHandle += 4;
    HANDLE created = reinterpret_cast<HANDLE>(state().nextNtHandle);
    KernelObject object;
    object.fence = fence;
    object.name = shareName;
    state().handles[created] = object;
    *handle = created;
    return call.succeed();
}

UINT64 Fence::GetCompletedValue()
{
    CallScope call("ID3D11Fence::GetCompletedValue", this, [&] { return std::string(); }, false);
    if (removedOwner(this))
        return kRemovedValue;
    observe(*fence);
    return fence->completed;
}

// With an event, it is set once the fence reaches the value; without one,
// the call returns only then.
HRESULT Fence::SetEventOnCompletion(UINT64 value, HANDLE event)
{
    CallScope call("ID3D11Fence::SetEventOnCompletion", this, [&] { return format("%llu, ", static_cast<unsigned long long>(value)) + handleText(event); });
    if (call.failed())
        return call.done(call.injected());
    if (event) {
        auto found = state().handles.find(event);
        if (found == state().handles.end() || !found->second.event)
            return call.done(E_INVALIDARG);
    }
    const bool reached = removedOwner(this) || fence->completed >= value;
    if (reached) {
        if (event) {
            Clock at;
            for (const auto& signal : fence->signals)
                at.join(signal.second);
            setEvent(event, at);
        } else {
            observe(*fence);
        }
        return call.succeed();
    }
    if (event) {
        fence->events.emplace_back(value, event);
        return call.succeed();
    }
    state().hazards.push_back(format("ID3D11Fence::SetEventOnCompletion(%llu, null) on %s, which no signal submitted "
                                     "so far reaches (at %llu): the thread would block for ever",
                                     static_cast<unsigned long long>(value), label().c_str(),
                                     static_cast<unsigned long long>(fence->completed)));
    return call.succeed();
}

// --- event queries --------------------------------------------------------------------

Query::Query(Device* device, const D3D11_QUERY_DESC& desc) : Object(Type::Query, "Query"), device(device), desc(desc)
{
    registerInterface(static_cast<ID3D11Query*>(this));
    device->hold();
}

void* Query::interfaceFor(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_ID3D11DeviceChild || iid == IID_ID3D11Asynchronous || iid == IID_ID3D11Query
               ? static_cast<ID3D11Query*>(this)
               : nullptr;
}

void Query::detach()
{
    device->unhold();
}

UINT Query::GetDataSize()
{
    CallScope call("ID3D11Query::GetDataSize", this, [&] { return std::string(); }, false);
    return sizeof(BOOL);
}

void Query::GetDesc(D3D11_QUERY_DESC* out)
{
    CallScope call("ID3D11Query::GetDesc", this, [&] { return std::string(out ? "out" : "null"); }, false);
    if (out)
        *out = desc;
}

// --- controls --------------------------------------------------------------------------

void setFenceSystem(FenceSystem system)
{
    state().fenceSystem = system;
}

size_t openHandles()
{
    return state().handles.size();
}

UINT64 fenceValue(const void* fence)
{
    Object* found = find(fence);
    if (!found || found->type != Type::Fence)
        return 0;
    const Fence* known = static_cast<const Fence*>(found);
    return removedOwner(known) ? kRemovedValue : known->fence->completed;
}

size_t unflushedCommands(const void* device)
{
    const Context* context = contextOf(device);
    return context ? context->recorded.size() : 0;
}

size_t waitingCommands(const void* device)
{
    const Context* context = contextOf(device);
    return context ? context->queued.size() : 0;
}

} // namespace sim

// --- kernel32 ----------------------------------------------------------------------------

using namespace sim;

BOOL WINAPI CloseHandle(HANDLE handle)
{
    CallScope call("CloseHandle", nullptr, [&] { return handleText(handle); }, false);
    auto found = state().handles.find(handle);
    if (found == state().handles.end()) {
        state().misuses.push_back("CloseHandle(" + handleText(handle) + "): not an open handle");
        return FALSE;
    }
    if (!found->second.name.empty())
        state().sharedNames.erase(found->second.name);
    state().handles.erase(found);
    return TRUE;
}

HANDLE WINAPI CreateEventW(const SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    CallScope call("CreateEventW", nullptr, [&] { return format("%d, %d, ", manualReset, initialState) + (name ? "name" : "null"); }, false);
    if (name) {
        state().misuses.push_back("CreateEventW with a name, which the simulated platform does not model");
        return nullptr;
    }
    state().nextNtHandle += 4;
    HANDLE created = reinterpret_cast<HANDLE>(state().nextNtHandle);
    KernelObject event;
    event.event = true;
    event.manualReset = manualReset != FALSE;
    event.signalled = initialState != FALSE;
    state().handles[created] = event;
    return created;
}

BOOL WINAPI SetEvent(HANDLE handle)
{
    CallScope call("SetEvent", nullptr, [&] { return handleText(handle); }, false);
    auto found = state().handles.find(handle);
    if (found == state().handles.end() || !found->second.event)
        return FALSE;
    found->second.signalled = true;
    found->second.setAt.join(state().cpu);
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    CallScope call("WaitForSingleObject", nullptr, [&] { return handleText(handle) + format(", %u", milliseconds); }, false);
    auto found = state().handles.find(handle);
    if (found == state().handles.end() || !found->second.event) {
        state().misuses.push_back("WaitForSingleObject(" + handleText(handle) + "): not an event");
        return WAIT_FAILED;
    }
    KernelObject& event = found->second;
    if (event.signalled) {
        state().cpu.join(event.setAt);
        if (!event.manualReset)
            event.signalled = false;
        return WAIT_OBJECT_0;
    }
    if (milliseconds == INFINITE) {
        state().hazards.push_back("WaitForSingleObject(" + handleText(handle) +
                                  ", INFINITE) on an event that nothing submitted will set: the thread would block "
                                  "for ever");
        return WAIT_FAILED;
    }
    return WAIT_TIMEOUT;
}
