// A host on a Direct3D 11 device of its own, on the lent device's adapter,
// opening the interop texture through its legacy shared handle. Where the
// lent device offers shared fences the frames are ordered on the GPU (the
// fence recipe); elsewhere by an event query waited for on each side (the
// CPU-wait recipe). Where it offers fences no other device can open, the
// library's side of the fence recipe runs on the lent device alone.
#include "sections.h"

#include <d3d11_4.h>
#include <dxgi.h>

#include <string>
#include <vector>

#include "program.h"
#include "report.h"
#include "share_fences.h"
#include "share_picture.h"
#include "share_verdicts.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

const char kPath[] = "second Direct3D 11 device";
const char kFencePath[] = "second Direct3D 11 device, fence recipe";
const char kCpuPath[] = "second Direct3D 11 device, CPU-wait recipe";
const char kLibrarySidePath[] = "fence recipe, library's side on the lent device";

enum class Recipe { Fence, CpuWaits };

class SecondDeviceHost : public SharingHost {
public:
    explicit SecondDeviceHost(Recipe recipe) : recipe_(recipe) {}
    ~SecondDeviceHost() override
    {
        close();
        finish();
    }

    // Whether the lent device offered shared fences; false also where the
    // path ended before it was asked.
    bool fencesOffered() const { return fencesOffered_; }
    bool fencesAsked() const { return fencesAsked_; }

    // A legacy shared handle opens only on the adapter that made it.
    Step prepare(jlong context) override
    {
        ID3D11Device* lent = ferrowin.device(context);
        IDXGIDevice* dxgiDevice = nullptr;
        HRESULT hr = lent->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
        if (FAILED(hr) || !dxgiDevice)
            return failed("the lent device's QueryInterface(IID_IDXGIDevice): " + hresultText(hr));
        IDXGIAdapter* adapter = nullptr;
        hr = dxgiDevice->GetAdapter(&adapter);
        release(dxgiDevice);
        if (FAILED(hr) || !adapter)
            return failed("IDXGIDevice::GetAdapter: " + hresultText(hr));
        hr = D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                               D3D11_SDK_VERSION, &device_, nullptr, &immediate_);
        release(adapter);
        if (FAILED(hr)) {
            device_ = nullptr;
            immediate_ = nullptr;
            return failed("D3D11CreateDevice on the lent device's adapter, D3D_DRIVER_TYPE_UNKNOWN: " +
                          hresultText(hr));
        }
        return recipe_ == Recipe::Fence ? openFences(lent) : done();
    }

    Step open(jlong context) override
    {
        const HANDLE handle = ferrowin.sharedHandle(context);
        if (!handle)
            return failed("nGetSharedTextureHandle returned 0");
        ID3D11Texture2D* texture = nullptr;
        const HRESULT hr = device_->OpenSharedResource(handle, IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture));
        if (FAILED(hr) || !texture) {
            if (texture)
                texture->Release();
            const std::string refused =
                "OpenSharedResource(nGetSharedTextureHandle(), IID_ID3D11Texture2D) gave " + hresultText(hr);
            if (sharedHandleStandIn)
                return missing(refused + ": the platform has no legacy shared handles, and the handle is one that "
                                         "the program's GetSharedHandle stand-in made up");
            return failed(refused);
        }
        texture_ = texture;
        D3D11_TEXTURE2D_DESC opened;
        texture_->GetDesc(&opened);
        D3D11_TEXTURE2D_DESC lent;
        ferrowin.interopTexture(context)->GetDesc(&lent);
        if (opened.Width != lent.Width || opened.Height != lent.Height || opened.Format != lent.Format ||
            opened.MipLevels != lent.MipLevels || opened.ArraySize != lent.ArraySize ||
            opened.SampleDesc.Count != lent.SampleDesc.Count)
            return failed("the opened texture is " +
                          sizeText(static_cast<int>(opened.Width), static_cast<int>(opened.Height)) + " in format " +
                          std::to_string(opened.Format) + ", the interop texture " +
                          sizeText(static_cast<int>(lent.Width), static_cast<int>(lent.Height)) + " in format " +
                          std::to_string(lent.Format));
        return done();
    }

    // There is no keyed mutex. With fences the host's queue waits for the
    // library's last value before it writes, and signals its own after; with
    // CPU waits the host's device must have carried out the writes before
    // nPresent submits the library's read.
    Step render(const SharePicture& picture) override
    {
        if (recipe_ == Recipe::Fence && libraryValue_) {
            const HRESULT hr = immediate4_->Wait(hostSideLibrary_, libraryValue_);
            if (FAILED(hr))
                return failed("the host's ID3D11DeviceContext4::Wait(library fence, " +
                              std::to_string(libraryValue_) + ") gave " + hresultText(hr));
        }
        const std::vector<uint8_t> rows = textureRows(picture);
        immediate_->UpdateSubresource(texture_, 0, nullptr, rows.data(), static_cast<UINT>(picture.width) * 4, 0);
        if (recipe_ == Recipe::CpuWaits)
            return waitForDevice(device_, "the host's device");
        const HRESULT hr = immediate4_->Signal(hostSideHost_, ++hostValue_);
        immediate_->Flush();
        if (FAILED(hr))
            return failed("the host's ID3D11DeviceContext4::Signal(host fence, " + std::to_string(hostValue_) +
                          ") gave " + hresultText(hr));
        return done();
    }

    Step present(jlong context) override
    {
        if (recipe_ == Recipe::CpuWaits)
            return SharingHost::present(context);
        return fences_.presentAfter(context, hostValue_, &libraryValue_);
    }

    // The library's draw was submitted on the lent device; with CPU waits
    // its completion is what keeps the host's next write from overtaking it.
    Step afterPresent(jlong context) override
    {
        return recipe_ == Recipe::CpuWaits ? waitForDevice(ferrowin.device(context), "the lent device") : done();
    }

    Step close() override
    {
        Step step = done();
        if (texture_ && recipe_ == Recipe::Fence && libraryValue_)
            step = fenceReached(hostSideLibrary_, libraryValue_, "the library's fence, as the host opened it");
        release(texture_);
        return step;
    }

    Step finish() override
    {
        if (immediate_)
            immediate_->ClearState();
        release(hostSideHost_);
        release(hostSideLibrary_);
        release(immediate4_);
        release(immediate_);
        release(device_);
        fences_.release();
        return done();
    }

private:
    // The lent device's two shared fences, opened on the host's device.
    Step openFences(ID3D11Device* lent)
    {
        fencesAsked_ = true;
        Step step = fences_.make(lent, true);
        if (step.kind != Step::Done)
            return step;
        fencesOffered_ = true;
        ID3D11Device5* device5 = nullptr;
        HRESULT hr = device_->QueryInterface(__uuidof(ID3D11Device5), reinterpret_cast<void**>(&device5));
        if (SUCCEEDED(hr) && device5) {
            hr = device5->OpenSharedFence(fences_.hostHandle(), __uuidof(ID3D11Fence),
                                          reinterpret_cast<void**>(&hostSideHost_));
            if (SUCCEEDED(hr))
                hr = device5->OpenSharedFence(fences_.libraryHandle(), __uuidof(ID3D11Fence),
                                              reinterpret_cast<void**>(&hostSideLibrary_));
        }
        release(device5);
        if (FAILED(hr) || !hostSideHost_ || !hostSideLibrary_)
            return stepFrom(fenceStepEnd(FenceStep::OpenSharedFence, FAILED(hr) ? hr : E_POINTER),
                            "the host's ID3D11Device5::OpenSharedFence of the lent device's fences gave " +
                                hresultText(FAILED(hr) ? hr : E_POINTER));
        hr = immediate_->QueryInterface(__uuidof(ID3D11DeviceContext4), reinterpret_cast<void**>(&immediate4_));
        if (FAILED(hr) || !immediate4_)
            return failed("the host's immediate context's QueryInterface(ID3D11DeviceContext4) gave " +
                          hresultText(hr));
        libraryValue_ = fences_.libraryValue();
        return done();
    }

    Recipe recipe_;
    bool fencesAsked_ = false;
    bool fencesOffered_ = false;
    LentFences fences_;
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* immediate_ = nullptr;
    ID3D11DeviceContext4* immediate4_ = nullptr;
    ID3D11Fence* hostSideHost_ = nullptr;
    ID3D11Fence* hostSideLibrary_ = nullptr;
    uint64_t hostValue_ = 0;
    uint64_t libraryValue_ = 0;
    ID3D11Texture2D* texture_ = nullptr;
};

// The library's side of the fence recipe where no other device can open a
// fence: the host's writes are made on the lent device itself, its own
// fence signalled there, and its wait for the library's value queued there,
// so that every call presentAfter makes runs with the values a host gives.
class LentDeviceFenceHost : public SharingHost {
public:
    ~LentDeviceFenceHost() override
    {
        close();
        finish();
    }

    Step prepare(jlong context) override
    {
        Step step = fences_.make(ferrowin.device(context), false);
        if (step.kind != Step::Done)
            return step;
        ID3D11DeviceContext* immediate = nullptr;
        ferrowin.device(context)->GetImmediateContext(&immediate);
        const HRESULT hr =
            immediate->QueryInterface(__uuidof(ID3D11DeviceContext4), reinterpret_cast<void**>(&immediate_));
        release(immediate);
        if (FAILED(hr) || !immediate_)
            return failed("QueryInterface(ID3D11DeviceContext4) on the lent immediate context gave " +
                          hresultText(hr));
        libraryValue_ = fences_.libraryValue();
        return done();
    }

    Step open(jlong context) override
    {
        texture_ = ferrowin.interopTexture(context);
        return texture_ ? done() : failed("nGetInteropTexture returned 0");
    }

    Step render(const SharePicture& picture) override
    {
        HRESULT hr = immediate_->Wait(fences_.libraryFence(), libraryValue_);
        if (FAILED(hr))
            return failed("ID3D11DeviceContext4::Wait(library fence, " + std::to_string(libraryValue_) +
                          ") gave " + hresultText(hr));
        const std::vector<uint8_t> rows = textureRows(picture);
        immediate_->UpdateSubresource(texture_, 0, nullptr, rows.data(), static_cast<UINT>(picture.width) * 4, 0);
        hr = immediate_->Signal(fences_.hostFence(), ++hostValue_);
        immediate_->Flush();
        if (FAILED(hr))
            return failed("ID3D11DeviceContext4::Signal(host fence, " + std::to_string(hostValue_) + ") gave " +
                          hresultText(hr));
        return done();
    }

    Step present(jlong context) override { return fences_.presentAfter(context, hostValue_, &libraryValue_); }

    // With one queue for both sides a signal left unflushed would still come
    // before the host's next wait; so every few frames the library's value
    // must come on its own, with nothing submitted after presentAfter.
    Step afterPresent(jlong) override
    {
        if (++frames_ % kFlushCheckEvery != 0)
            return done();
        return fences_.libraryValueArrives("the library's fence, with nothing submitted after presentAfter");
    }

    Step close() override
    {
        Step step = done();
        if (texture_ && fences_.made())
            step = fences_.libraryValueArrives("the library's fence");
        texture_ = nullptr;
        return step;
    }

    Step finish() override
    {
        release(immediate_);
        fences_.release();
        return done();
    }

private:
    LentFences fences_;
    ID3D11DeviceContext4* immediate_ = nullptr;
    ID3D11Texture2D* texture_ = nullptr;
    uint64_t hostValue_ = 0;
    uint64_t libraryValue_ = 0;
    int frames_ = 0;
    static const int kFlushCheckEvery = 10;
};

} // namespace

void checkSharingSecondDevice()
{
    std::vector<PathVerdict> recipes;
    // The CPU-wait recipe runs only where the fences were asked for and not offered.
    bool cpuWaits = false;
    {
        SecondDeviceHost host(Recipe::Fence);
        recipes.push_back(runSharingPath(kFencePath, host, kPath));
        cpuWaits = host.fencesAsked() && !host.fencesOffered();
    }
    if (cpuWaits) {
        note("%s: the lent device offers no shared fences, so the host waits on the CPU for each side's work",
             kPath);
        SecondDeviceHost host(Recipe::CpuWaits);
        recipes.push_back(runSharingPath(kCpuPath, host, kPath));
        LentDeviceFenceHost librarySide;
        runSharingPath(kLibrarySidePath, librarySide);
    }
    recordPathOfRecipes(kPath, recipes);
}
