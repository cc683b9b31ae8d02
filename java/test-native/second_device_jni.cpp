// Native half of qev.tolvek.Kestrane.util.testing.SecondDevice: the host's own
// Direct3D 11 device on the simulated platform, which opens the library's
// shared texture and fences and orders its writes against the library's
// draw, as a host on a second device does on Windows.
#include <jni.h>

#include <stdint.h>

#include <d3d11.h>

namespace {

template <typename T>
T* pointerTo(jlong value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

jlong toJava(const void* pointer)
{
    return static_cast<jlong>(reinterpret_cast<intptr_t>(pointer));
}

// The device's immediate context, for one call; the reference is given back
// at once, since the device keeps its context.
ID3D11DeviceContext* contextOf(jlong device)
{
    ID3D11DeviceContext* context = nullptr;
    pointerTo<ID3D11Device>(device)->GetImmediateContext(&context);
    if (context)
        context->Release();
    return context;
}

ID3D11DeviceContext4* context4Of(jlong device)
{
    ID3D11DeviceContext4* context4 = nullptr;
    if (FAILED(contextOf(device)->QueryInterface(IID_ID3D11DeviceContext4, reinterpret_cast<void**>(&context4))))
        return nullptr;
    context4->Release();
    return context4;
}

} // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_createDevice(JNIEnv*, jclass)
{
    ID3D11Device* device = nullptr;
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION, &device,
                                 nullptr, nullptr)))
        return 0;
    return toJava(device);
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_openSharedResource(JNIEnv*, jclass,
                                                                                             jlong device,
                                                                                             jlong handle)
{
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(pointerTo<ID3D11Device>(device)->OpenSharedResource(pointerTo<void>(handle), IID_ID3D11Texture2D,
                                                                    reinterpret_cast<void**>(&texture))))
        return 0;
    return toJava(texture);
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_createRenderTargetView(JNIEnv*, jclass,
                                                                                                 jlong device,
                                                                                                 jlong texture)
{
    ID3D11RenderTargetView* view = nullptr;
    if (FAILED(pointerTo<ID3D11Device>(device)->CreateRenderTargetView(pointerTo<ID3D11Texture2D>(texture), nullptr,
                                                                        &view)))
        return 0;
    return toJava(view);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_clearRenderTargetView(JNIEnv*, jclass,
                                                                                               jlong device,
                                                                                               jlong view)
{
    const FLOAT colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    contextOf(device)->ClearRenderTargetView(pointerTo<ID3D11RenderTargetView>(view), colour);
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_openSharedFence(JNIEnv*, jclass,
                                                                                          jlong device,
                                                                                          jlong handle)
{
    ID3D11Device5* device5 = nullptr;
    if (FAILED(pointerTo<ID3D11Device>(device)->QueryInterface(IID_ID3D11Device5, reinterpret_cast<void**>(&device5))))
        return 0;
    ID3D11Fence* fence = nullptr;
    const HRESULT opened = device5->OpenSharedFence(pointerTo<void>(handle), IID_ID3D11Fence,
                                                    reinterpret_cast<void**>(&fence));
    device5->Release();
    return SUCCEEDED(opened) ? toJava(fence) : 0;
}

JNIEXPORT jint JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_signal(JNIEnv*, jclass, jlong device,
                                                                                jlong fence, jlong value)
{
    ID3D11DeviceContext4* context4 = context4Of(device);
    return context4 ? context4->Signal(pointerTo<ID3D11Fence>(fence), static_cast<UINT64>(value)) : E_NOINTERFACE;
}

JNIEXPORT jint JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_gpuWait(JNIEnv*, jclass, jlong device,
                                                                                 jlong fence, jlong value)
{
    ID3D11DeviceContext4* context4 = context4Of(device);
    return context4 ? context4->Wait(pointerTo<ID3D11Fence>(fence), static_cast<UINT64>(value)) : E_NOINTERFACE;
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_flush(JNIEnv*, jclass, jlong device)
{
    contextOf(device)->Flush();
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_completedValue(JNIEnv*, jclass,
                                                                                         jlong fence)
{
    return static_cast<jlong>(pointerTo<ID3D11Fence>(fence)->GetCompletedValue());
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_createEventQuery(JNIEnv*, jclass,
                                                                                           jlong device)
{
    const D3D11_QUERY_DESC desc = {D3D11_QUERY_EVENT, 0};
    ID3D11Query* query = nullptr;
    if (FAILED(pointerTo<ID3D11Device>(device)->CreateQuery(&desc, &query)))
        return 0;
    return toJava(query);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_end(JNIEnv*, jclass, jlong device,
                                                                             jlong query)
{
    contextOf(device)->End(pointerTo<ID3D11Query>(query));
}

JNIEXPORT jint JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_getData(JNIEnv*, jclass, jlong device,
                                                                                 jlong query, jint flags)
{
    BOOL done = FALSE;
    return contextOf(device)->GetData(pointerTo<ID3D11Query>(query), &done, sizeof done, static_cast<UINT>(flags));
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_releaseObject(JNIEnv*, jclass, jlong object)
{
    return static_cast<jlong>(pointerTo<IUnknown>(object)->Release());
}

JNIEXPORT jboolean JNICALL Java_qev_tolvek_Kestrane_util_testing_SecondDevice_closeHandle(JNIEnv*, jclass,
                                                                                         jlong handle)
{
    return CloseHandle(pointerTo<void>(handle)) ? JNI_TRUE : JNI_FALSE;
}

} // extern "C"
