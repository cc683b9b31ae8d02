// A host on a Direct3D 11 device of its own, on the lent device's adapter,
// opening the interop texture through its legacy shared handle.
#include "sections.h"

#include <dxgi.h>

#include <string>
#include <vector>

#include "program.h"
#include "report.h"
#include "share_picture.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

const char kPath[] = "second Direct3D 11 device";

class SecondDeviceHost : public SharingHost {
public:
    ~SecondDeviceHost() override
    {
        close();
        finish();
    }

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
        return done();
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
        if (opened.Width != lent.Width || opened.Height != lent.Height || opened.Format != lent.Format)
            return failed("the opened texture is " +
                          sizeText(static_cast<int>(opened.Width), static_cast<int>(opened.Height)) + " in format " +
                          std::to_string(opened.Format) + ", the interop texture " +
                          sizeText(static_cast<int>(lent.Width), static_cast<int>(lent.Height)) + " in format " +
                          std::to_string(lent.Format));
        return done();
    }

    // There is no keyed mutex: the host's own device must have carried out
    // the writes before nPresent submits the library's read.
    Step render(const SharePicture& picture) override
    {
        const std::vector<uint8_t> rows = textureRows(picture);
        immediate_->UpdateSubresource(texture_, 0, nullptr, rows.data(), static_cast<UINT>(picture.width) * 4, 0);
        return waitForDevice(device_, "the host's device");
    }

    // The library's draw was submitted on the lent device; its completion is
    // what keeps the host's next write from overtaking it.
    Step afterPresent(jlong context) override { return waitForDevice(ferrowin.device(context), "the lent device"); }

    void close() override { release(texture_); }

    void finish() override
    {
        if (immediate_)
            immediate_->ClearState();
        release(immediate_);
        release(device_);
    }

private:
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* immediate_ = nullptr;
    ID3D11Texture2D* texture_ = nullptr;
};

} // namespace

void checkSharingSecondDevice()
{
    SecondDeviceHost host;
    runSharingPath(kPath, host);
}
