#include "sections.h"

#include <d3dcompiler.h>
#include <string.h>

#include <string>

#include "expectations.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

// The same bands as the CPU host's picture, drawn by the GPU: SV_Position
// gives the texel's column and row, whole numbers plus one half.
const char kShaders[] = R"(
cbuffer FrameConstants : register(b0) {
    float4 levels;
    uint width;
    uint height;
    uint generation;
    uint unused;
};

// One triangle over the whole target, clockwise as the default rasterizer
// state wants.
float4 vertexMain(uint id : SV_VertexID) : SV_Position {
    float2 corner = float2(id & 2, (id << 1) & 2);
    return float4(corner * 2.0 - 1.0, 0.0, 1.0);
}

float4 pixelMain(float4 position : SV_Position) : SV_Target {
    uint column = (uint)position.x;
    uint row = (uint)position.y;
    return float4(levels[column * 4 / width], levels[row * 4 / height], levels[generation % 4], 1.0);
}
)";

struct FrameConstants {
    float levels[4];
    UINT width, height, generation, unused;
};

ID3DBlob* compile(const char* entry, const char* target, std::string* whyNot)
{
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT hr = D3DCompile(kShaders, strlen(kShaders), "gpu_host", nullptr, nullptr, entry, target, 0, 0,
                                  &code, &errors);
    if (FAILED(hr)) {
        *whyNot = std::string("D3DCompile of ") + entry + " failed: " + hresultText(hr) +
                  (errors ? ": " + std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                               errors->GetBufferSize())
                          : std::string());
        release(code);
    }
    release(errors);
    return code;
}

// A Direct3D 11 host rendering its frames on the device the library lends,
// on its immediate context, into a render target view of the interop texture.
class GpuHost {
public:
    ~GpuHost()
    {
        release(view_);
        release(constants_);
        release(pixelShader_);
        release(vertexShader_);
        release(immediate_);
    }

    bool open(ID3D11Device* device, std::string* whyNot)
    {
        device_ = device;
        device->GetImmediateContext(&immediate_);
        ID3DBlob* vertexCode = compile("vertexMain", "vs_4_0", whyNot);
        ID3DBlob* pixelCode = vertexCode ? compile("pixelMain", "ps_4_0", whyNot) : nullptr;
        HRESULT hr = E_FAIL;
        if (pixelCode) {
            hr = device->CreateVertexShader(vertexCode->GetBufferPointer(), vertexCode->GetBufferSize(), nullptr,
                                            &vertexShader_);
            if (SUCCEEDED(hr))
                hr = device->CreatePixelShader(pixelCode->GetBufferPointer(), pixelCode->GetBufferSize(), nullptr,
                                               &pixelShader_);
            const D3D11_BUFFER_DESC desc = {sizeof(FrameConstants), D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER,
                                            0, 0, 0};
            if (SUCCEEDED(hr))
                hr = device->CreateBuffer(&desc, nullptr, &constants_);
            if (FAILED(hr))
                *whyNot = "the host's shaders or constant buffer could not be made: " + hresultText(hr);
        }
        release(vertexCode);
        release(pixelCode);
        return SUCCEEDED(hr);
    }

    // Draws a new frame into the texture the context lends now, making a new
    // view whenever that texture changed.
    bool draw(jlong context, Frame* frame, std::string* whyNot)
    {
        ID3D11Texture2D* texture = ferrowin.interopTexture(context);
        if (!texture) {
            *whyNot = "nGetInteropTexture returned 0";
            return false;
        }
        if (texture != viewed_) {
            release(view_);
            viewed_ = texture;
            const HRESULT hr = device_->CreateRenderTargetView(texture, nullptr, &view_);
            if (FAILED(hr)) {
                *whyNot = "CreateRenderTargetView of the interop texture failed: " + hresultText(hr);
                return false;
            }
            ++viewsMade_;
        }
        D3D11_TEXTURE2D_DESC desc;
        texture->GetDesc(&desc);
        frame->width = static_cast<int>(desc.Width);
        frame->height = static_cast<int>(desc.Height);
        frame->generation = nextGeneration();
        frame->format = desc.Format;
        FrameConstants constants = {{kBandLevels[0], kBandLevels[1], kBandLevels[2], kBandLevels[3]},
                                    desc.Width,
                                    desc.Height,
                                    static_cast<UINT>(frame->generation),
                                    0};
        immediate_->UpdateSubresource(constants_, 0, nullptr, &constants, 0, 0);

        const D3D11_VIEWPORT viewport = {0.0f, 0.0f, static_cast<FLOAT>(desc.Width),
                                         static_cast<FLOAT>(desc.Height), 0.0f, 1.0f};
        immediate_->OMSetRenderTargets(1, &view_, nullptr);
        immediate_->RSSetViewports(1, &viewport);
        immediate_->IASetInputLayout(nullptr);
        immediate_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        immediate_->VSSetShader(vertexShader_, nullptr, 0);
        immediate_->PSSetShader(pixelShader_, nullptr, 0);
        immediate_->PSSetConstantBuffers(0, 1, &constants_);
        immediate_->Draw(3, 0);
        return true;
    }

    int viewsMade() const { return viewsMade_; }

    // Whether anything is still bound as an input in pixel-shader slot 0,
    // where the blit reads the texture.
    bool textureViewStillBound() const
    {
        ID3D11ShaderResourceView* bound = nullptr;
        immediate_->PSGetShaderResources(0, 1, &bound);
        const bool stillBound = bound != nullptr;
        release(bound);
        return stillBound;
    }

private:
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* immediate_ = nullptr;
    ID3D11VertexShader* vertexShader_ = nullptr;
    ID3D11PixelShader* pixelShader_ = nullptr;
    ID3D11Buffer* constants_ = nullptr;
    ID3D11Texture2D* viewed_ = nullptr;
    ID3D11RenderTargetView* view_ = nullptr;
    int viewsMade_ = 0;
};

// Draws and presents `frames` frames one after another, each read back.
std::string drawnFramesMismatch(GpuHost& host, const HostWindow& window, jlong context, int frames)
{
    for (int index = 0; index < frames; ++index) {
        Frame frame;
        std::string why;
        if (!host.draw(context, &frame, &why))
            return why;
        if (!ferrowin.present(context))
            return "nPresent of drawn frame " + std::to_string(index + 1) + " returned false";
        if (host.textureViewStillBound())
            return "after nPresent of drawn frame " + std::to_string(index + 1) +
                   " a view is still bound in pixel-shader slot 0, as an input of the texture the host renders into next";
        why = windowMismatch(window, ferrowin.device(context), frame);
        if (!why.empty())
            return "drawn frame " + std::to_string(index + 1) + ": " + why;
    }
    return std::string();
}

} // namespace

// The host binds the texture as its render target for every frame after the
// first, straight after the library's draw read it: the draw must have let go
// of it as an input, or the runtime unbinds it then and its debug layer warns.
void checkGpuHost()
{
    for (const FormatCase& format : kFormats) {
        const std::string name = std::string("a host drawing with the GPU, format ") + format.name;
        currentStep = name;
        TestWindow window(L"ferrowin GPU host", kMainSpot, 320, 240);
        library_watch::Opened opened;
        const jlong context = createOrFail(name, window.hwnd(), 160, 120, format.format, false, &opened);
        if (!context)
            continue;
        std::string wrong;
        {
            GpuHost host;
            if (host.open(ferrowin.device(context), &wrong)) {
                wrong = drawnFramesMismatch(host, window, context, 3);
                check(wrong.empty(),
                      name + ": three frames drawn one after another into the same texture show, and nPresent "
                             "leaves no view of it bound as an input",
                      wrong);
                currentStep = name + ": after nResize";
                if (!ferrowin.resize(context, 240, 100))
                    wrong = "nResize(240 x 100) returned false";
                else
                    wrong = drawnFramesMismatch(host, window, context, 2);
                if (wrong.empty() && host.viewsMade() != 2)
                    wrong = std::to_string(host.viewsMade()) + " views made, expected 2";
                check(wrong.empty(), name + ": after nResize the host's new view of the new texture draws too",
                      wrong);
            } else {
                check(false, name + ": the host's shaders compile and are made on the lent device", wrong);
            }
        }
        checkDestroyLeavesNothing(context, opened,
                                  name + ": once the host let go of its objects, nDestroy leaves nothing");
    }
}
