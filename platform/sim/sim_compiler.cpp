#include "sim_objects.h"

#include <string.h>

namespace sim {

Blob::Blob(const char* kind, const std::string& bytes) : Object(Type::Blob, kind), bytes(bytes)
{
    registerInterface(static_cast<ID3D10Blob*>(this));
}

void* Blob::interfaceFor(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_ID3D10Blob ? static_cast<ID3D10Blob*>(this) : nullptr;
}

LPVOID Blob::GetBufferPointer()
{
    CallScope call("ID3D10Blob::GetBufferPointer", this, [&] { return std::string(""); }, false);
    return &bytes[0];
}

SIZE_T Blob::GetBufferSize()
{
    CallScope call("ID3D10Blob::GetBufferSize", this, [&] { return std::string(""); }, false);
    return bytes.size();
}

namespace {

bool isKnownTarget(const std::string& target)
{
    return target == "vs_5_0" || target == "ps_5_0" || target == "vs_4_0" || target == "ps_4_0";
}

// Message blobs carry their terminating NUL, as the real compiler's do.
Blob* messageBlob(const std::string& text)
{
    return new Blob("Diagnostics", std::string(text.c_str(), text.size() + 1));
}

bool takeDiagnostics(Diagnostics* taken)
{
    std::vector<Diagnostics>& pending = state().diagnostics;
    bool found = false;
    for (auto it = pending.begin(); it != pending.end();) {
        if (--it->remaining == 0) {
            if (!found)
                *taken = *it;
            found = true;
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    return found;
}

} // namespace

} // namespace sim

using namespace sim;

HRESULT WINAPI D3DCompile(LPCVOID srcData, SIZE_T srcDataSize, LPCSTR sourceName, const D3D_SHADER_MACRO* defines,
                          ID3DInclude* include, LPCSTR entrypoint, LPCSTR target, UINT flags1, UINT flags2,
                          ID3DBlob** code, ID3DBlob** errorMsgs)
{
    CallScope call("D3DCompile", nullptr, [&] { return std::string(format("%s, %zu, %s, %s, %s, %s, %s, 0x%X, 0x%X, %s, %s", srcData ? "source" : "null", srcDataSize,
                          sourceName ? sourceName : "null", defines ? "defines" : "null",
                          include ? "include" : "null", entrypoint ? entrypoint : "null", target ? target : "null",
                          flags1, flags2, code ? "out" : "null", errorMsgs ? "out" : "null")); });
    if (code)
        *code = nullptr;
    if (errorMsgs)
        *errorMsgs = nullptr;

    Diagnostics diagnostics;
    if (takeDiagnostics(&diagnostics)) {
        if (errorMsgs)
            *errorMsgs = messageBlob(diagnostics.text);
        if (diagnostics.hr < 0)
            return call.done(diagnostics.hr);
    } else if (call.failed()) {
        return call.done(call.injected());
    }

    if (!srcData || srcDataSize == 0 || !entrypoint || !target || !code)
        return call.done(E_INVALIDARG);
    const std::string source(static_cast<const char*>(srcData), srcDataSize);
    std::string failure;
    if (!isKnownTarget(target))
        failure = format("error X3523: Invalid target '%s'", target);
    else if (source.find(std::string(entrypoint) + "(") == std::string::npos)
        failure = format("error X3501: '%s': entrypoint not found", entrypoint);
    if (!failure.empty()) {
        if (errorMsgs && !*errorMsgs)
            *errorMsgs = messageBlob(failure);
        return call.done(E_FAIL);
    }
    *code = new Blob(target[0] == 'v' ? "VertexCode" : target[0] == 'p' ? "PixelCode" : "Code",
                     format("SIMDXBC:%s:%s", target, entrypoint));
    return call.succeed();
}
