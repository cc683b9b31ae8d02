#include "share_fences.h"

#include "program.h"
#include "report.h"
#include "share_verdicts.h"
#include "vtable_slots.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

// D3D11_FENCE_FLAG_NONE is 0 on Windows; mingw-w64's header numbers it 1,
// which an implementation rightly refuses as an unknown flag.
const D3D11_FENCE_FLAG kNoFenceFlags = static_cast<D3D11_FENCE_FLAG>(0);

// Windows keeps a Signal in the immediate context's command buffer until the
// context is flushed, and no wait on its value ends before; DXVK submits it
// at once. Where the implementation is DXVK the program holds the recipe to
// Windows' rule: it watches Signal and Flush on the lent immediate context's
// method table, and the library's value counts as arrived only once the
// last Signal there was followed by a Flush.
using SignalMethod = HRESULT(STDMETHODCALLTYPE*)(ID3D11DeviceContext4*, ID3D11Fence*, UINT64);
using FlushMethod = void(STDMETHODCALLTYPE*)(ID3D11DeviceContext*);
SignalMethod platformSignal = nullptr;
FlushMethod platformFlush = nullptr;
// The watched context (its address: DXVK's context interfaces share one
// table), and whether a Signal on it awaits its Flush.
const void* watchedContext = nullptr;
bool signalUnflushed = false;

HRESULT STDMETHODCALLTYPE watchedSignal(ID3D11DeviceContext4* self, ID3D11Fence* fence, UINT64 value)
{
    if (self == watchedContext)
        signalUnflushed = true;
    return platformSignal(self, fence, value);
}

void STDMETHODCALLTYPE watchedFlush(ID3D11DeviceContext* self)
{
    if (static_cast<const void*>(self) == watchedContext)
        signalUnflushed = false;
    platformFlush(self);
}

// Installed once, on the first lent context that offers fences.
bool watchFlushes(ID3D11DeviceContext4* immediate)
{
    static bool installed = false;
    static bool said = false;
    if (!installed) {
        std::string whyNot;
        platformSignal = reinterpret_cast<SignalMethod>(
            wine_stand_ins::replaceMethod(immediate, kSignalSlot, reinterpret_cast<void*>(&watchedSignal), &whyNot));
        if (platformSignal)
            platformFlush = reinterpret_cast<FlushMethod>(
                wine_stand_ins::replaceMethod(immediate, kFlushSlot, reinterpret_cast<void*>(&watchedFlush), &whyNot));
        installed = platformSignal && platformFlush;
        if (!installed) {
            note("the Flush rule of fence signals could not be watched: %s", whyNot.c_str());
            return false;
        }
    }
    if (!said)
        lacking("a Signal held back until its context is flushed: DXVK submits it at once",
                "the program watches Signal and Flush on the lent immediate context and holds the fence recipe to "
                "Windows' rule");
    said = true;
    watchedContext = immediate;
    signalUnflushed = false;
    return true;
}

Step fenceStep(FenceStep step, HRESULT hr, const std::string& call)
{
    return stepFrom(fenceStepEnd(step, static_cast<int32_t>(hr)), call + " gave " + hresultText(hr));
}

} // namespace

Step LentFences::make(ID3D11Device* lent, bool shared)
{
    release();
    ID3D11Device5* device = nullptr;
    HRESULT hr = lent->QueryInterface(__uuidof(ID3D11Device5), reinterpret_cast<void**>(&device));
    if (FAILED(hr) || !device)
        return fenceStep(FenceStep::LentInterfaces, FAILED(hr) ? hr : E_NOINTERFACE,
                         "the lent device's QueryInterface(ID3D11Device5)");
    ID3D11DeviceContext* immediate = nullptr;
    lent->GetImmediateContext(&immediate);
    hr = immediate->QueryInterface(__uuidof(ID3D11DeviceContext4), reinterpret_cast<void**>(&immediate_));
    ::release(immediate);
    if (FAILED(hr) || !immediate_) {
        immediate_ = nullptr;
        ::release(device);
        return fenceStep(FenceStep::LentInterfaces, FAILED(hr) ? hr : E_NOINTERFACE,
                         "the lent immediate context's QueryInterface(ID3D11DeviceContext4)");
    }
    const D3D11_FENCE_FLAG flags = shared ? D3D11_FENCE_FLAG_SHARED : kNoFenceFlags;
    const char* const createCall =
        shared ? "ID3D11Device5::CreateFence(0, D3D11_FENCE_FLAG_SHARED)" : "ID3D11Device5::CreateFence(0, none)";
    hr = device->CreateFence(0, flags, __uuidof(ID3D11Fence), reinterpret_cast<void**>(&host_));
    if (SUCCEEDED(hr))
        hr = device->CreateFence(0, flags, __uuidof(ID3D11Fence), reinterpret_cast<void**>(&library_));
    ::release(device);
    if (FAILED(hr) || !host_ || !library_) {
        release();
        return fenceStep(FenceStep::CreateFence, FAILED(hr) ? hr : E_POINTER, createCall);
    }
    if (shared) {
        const std::string risk = sharedFenceCrashRisk(lent);
        if (!risk.empty()) {
            release();
            return missing("ID3D11Fence::CreateSharedHandle, not called: " + risk);
        }
        hr = host_->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &hostHandle_);
        if (SUCCEEDED(hr))
            hr = library_->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &libraryHandle_);
        if (FAILED(hr) || !hostHandle_ || !libraryHandle_) {
            release();
            return fenceStep(FenceStep::CreateSharedHandle, FAILED(hr) ? hr : E_POINTER,
                             "ID3D11Fence::CreateSharedHandle(no attributes, GENERIC_ALL, no name)");
        }
    }
    // A wait that has passed already, and the library's first value: both
    // fences only ever grow from here.
    hr = immediate_->Wait(host_, 0);
    if (FAILED(hr)) {
        release();
        return fenceStep(FenceStep::WaitAndSignal, hr, "ID3D11DeviceContext4::Wait(host fence, 0)");
    }
    hr = immediate_->Signal(library_, 1);
    if (FAILED(hr)) {
        release();
        return fenceStep(FenceStep::WaitAndSignal, hr, "ID3D11DeviceContext4::Signal(library fence, 1)");
    }
    immediate_->Flush();
    libraryValue_ = 1;
    if (implementation == Implementation::Dxvk)
        watchFlushes(immediate_);
    return done();
}

Step LentFences::libraryValueArrives(const std::string& which)
{
    if (watchedContext && watchedContext == immediate_ && signalUnflushed)
        return failed(which + " is short of " + std::to_string(libraryValue_) +
                      ": its Signal was never flushed, and Windows keeps it in the lent context's command buffer, "
                      "where no wait on it ends");
    return fenceReached(library_, libraryValue_, which);
}

Step LentFences::presentAfter(jlong context, uint64_t hostValue, uint64_t* n)
{
    if (hostValue <= hostValue_)
        return failed("presentAfter(" + std::to_string(hostValue) + ") after presentAfter(" +
                      std::to_string(hostValue_) + "): the host's values must grow");
    hostValue_ = hostValue;
    // A draw the wait does not hold back would read what the host still
    // writes: without the wait, no present; the signal comes either way.
    const HRESULT waited = immediate_->Wait(host_, hostValue);
    const bool presented = SUCCEEDED(waited) && ferrowin.present(context);
    *n = ++libraryValue_;
    const HRESULT signalled = immediate_->Signal(library_, *n);
    immediate_->Flush();
    if (FAILED(waited))
        return failed("ID3D11DeviceContext4::Wait(host fence, " + std::to_string(hostValue) + ") gave " +
                      hresultText(waited));
    if (FAILED(signalled))
        return failed("ID3D11DeviceContext4::Signal(library fence, " + std::to_string(*n) + ") gave " +
                      hresultText(signalled));
    return presented ? done() : failed("nPresent returned false");
}

void LentFences::release()
{
    if (watchedContext && watchedContext == immediate_)
        watchedContext = nullptr;
    if (hostHandle_)
        CloseHandle(hostHandle_);
    hostHandle_ = nullptr;
    if (libraryHandle_)
        CloseHandle(libraryHandle_);
    libraryHandle_ = nullptr;
    ::release(host_);
    ::release(library_);
    ::release(immediate_);
    hostValue_ = 0;
    libraryValue_ = 0;
}

Step fenceReached(ID3D11Fence* fence, uint64_t value, const std::string& which)
{
    if (fence->GetCompletedValue() >= value)
        return done();
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event)
        return failed("CreateEvent for " + which + ": error " + std::to_string(GetLastError()));
    const HRESULT hr = fence->SetEventOnCompletion(value, event);
    const DWORD waited = SUCCEEDED(hr) ? WaitForSingleObject(event, 10000) : WAIT_FAILED;
    CloseHandle(event);
    if (FAILED(hr))
        return failed("ID3D11Fence::SetEventOnCompletion(" + std::to_string(value) + ") on " + which + " gave " +
                      hresultText(hr));
    const uint64_t reached = fence->GetCompletedValue();
    if (waited != WAIT_OBJECT_0 && reached < value)
        return failed(which + " stayed at " + std::to_string(reached) + " for 10 s, short of " +
                      std::to_string(value) + ": a value waited for was never signalled, or its signal never "
                      "flushed");
    return done();
}
