// The fence recipe of the second-device and Vulkan hosts: on the lent
// device, what the Java wrapper's sharedFence() and presentAfter(hostValue)
// do, call for call.
#pragma once

#include <d3d11_4.h>
#include <windows.h>

#include <stdint.h>

#include <string>

#include "ferrowin.h"
#include "share_picture.h"

// Two fences on the lent device, each with one writer: the host's, which
// only the host signals, and the library's, which only presentAfter
// signals. One fence for both directions cannot work: a timeline signal
// must be greater than the value it has, and a host value at or below it
// would let the library's wait pass while the host still writes.
class LentFences {
public:
    ~LentFences() { release(); }

    // Shared: D3D11_FENCE_FLAG_SHARED and an NT handle each
    // (CreateSharedHandle with GENERIC_ALL, the one value it takes, no
    // security attributes and no name, since names share one namespace).
    // Otherwise fences no other device can open, for the library's side of
    // the recipe alone. Either way offered only once a Wait and a Signal on
    // the lent immediate context succeeded too.
    Step make(ID3D11Device* lent, bool shared);
    bool made() const { return library_ != nullptr; }

    ID3D11Fence* hostFence() const { return host_; }
    ID3D11Fence* libraryFence() const { return library_; }
    HANDLE hostHandle() const { return hostHandle_; }
    HANDLE libraryHandle() const { return libraryHandle_; }
    // The value of the library's fence before the first presentAfter.
    uint64_t libraryValue() const { return libraryValue_; }

    // Wait(host fence, hostValue) queued on the lent immediate context,
    // nPresent (none where the Wait failed), then, whatever it returned,
    // Signal(library fence, n) with a
    // new, greater n, and Flush: a signal left in the context's command
    // buffer never reaches the GPU. *n gets n: the host waits for it on its
    // own queue before its next write. A hostValue not greater than the
    // previous one is refused.
    Step presentAfter(jlong context, uint64_t hostValue, uint64_t* n);

    // The library's fence has reached the value the last presentAfter
    // returned, waited for on the CPU at most 10 s: before the texture is
    // let go of, and in checks.
    Step libraryValueArrives(const std::string& which);

    // Closes both handles and releases both fences, as the wrapper's close().
    void release();

private:
    ID3D11DeviceContext4* immediate_ = nullptr;
    ID3D11Fence* host_ = nullptr;
    ID3D11Fence* library_ = nullptr;
    HANDLE hostHandle_ = nullptr;
    HANDLE libraryHandle_ = nullptr;
    uint64_t hostValue_ = 0;
    uint64_t libraryValue_ = 0;
};

// Waits on the CPU, at most 10 s, until `fence` has reached `value`: where a
// host lets go of the texture (before nResize and nDestroy), and in checks,
// never between the frames of the recipe.
Step fenceReached(ID3D11Fence* fence, uint64_t value, const std::string& which);

// Where shared fences can end the process instead of failing: DXVK makes
// them from Vulkan semaphores it exports as D3D11 fences, and where the
// Vulkan device cannot export those, its CreateSharedHandle calls a command
// it never loaded. Empty where the adapter's Vulkan device can, or where the
// implementation is not DXVK; else why not. (share_vulkan.cpp)
std::string sharedFenceCrashRisk(ID3D11Device* lent);
