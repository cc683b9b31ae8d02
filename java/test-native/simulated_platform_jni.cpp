// Native half of qev.tolvek.Kestrane.util.testing.SimulatedPlatform: lets the
// JVM tests steer and inspect the simulated platform that libferrowin.so runs
// on. It links the same shared libsimplatform.so, so both libraries see one
// platform state inside the JVM process.
//
// Every JNI call that may throw is checked before the next one: the suite runs
// under -Xcheck:jni and fails on any warning, this library's included.
#include <jni.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "sim_control.h"

namespace {

const void* pointerOf(jlong value)
{
    return reinterpret_cast<const void*>(static_cast<intptr_t>(value));
}

// A Java string as the platform's std::string, false with an exception
// pending when there is none to be had.
bool toStdString(JNIEnv* env, jstring text, std::string* out)
{
    if (!text) {
        jclass npe = env->FindClass("java/lang/NullPointerException");
        if (npe)
            env->ThrowNew(npe, "null string passed to SimulatedPlatform");
        return false;
    }
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars)
        return false;
    out->assign(chars);
    env->ReleaseStringUTFChars(text, chars);
    return true;
}

// A Java string's UTF-16 as the platform's text, false with an exception
// pending when there is none to be had.
bool toUtf16(JNIEnv* env, jstring text, std::u16string* out)
{
    if (!text) {
        jclass npe = env->FindClass("java/lang/NullPointerException");
        if (npe)
            env->ThrowNew(npe, "null string passed to SimulatedPlatform");
        return false;
    }
    const jsize length = env->GetStringLength(text);
    out->assign(static_cast<size_t>(length), u'\0');
    if (length)
        env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(&(*out)[0]));
    return !env->ExceptionCheck();
}

jstring toJava(JNIEnv* env, const std::string& text)
{
    return env->NewStringUTF(text.c_str());
}

jobjectArray toJava(JNIEnv* env, const std::vector<std::string>& texts)
{
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass)
        return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (!array)
        return nullptr;
    for (size_t i = 0; i < texts.size(); ++i) {
        // One element's reference at a time, however long the log grows.
        jstring element = toJava(env, texts[i]);
        if (!element)
            return nullptr;
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        env->DeleteLocalRef(element);
        if (env->ExceptionCheck())
            return nullptr;
    }
    return array;
}

} // namespace

extern "C" {

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_reset(JNIEnv*, jclass)
{
    sim::reset();
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_injectResult(JNIEnv* env, jclass,
                                                                                            jstring name, jint nth,
                                                                                            jint hresult)
{
    std::string callName;
    if (toStdString(env, name, &callName))
        sim::injectResult(callName, nth, static_cast<HRESULT>(hresult));
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_injectNullOutput(JNIEnv* env, jclass,
                                                                                                jstring name,
                                                                                                jint nth)
{
    std::string callName;
    if (toStdString(env, name, &callName))
        sim::injectNullOutput(callName, nth);
}

// Raw bytes rather than a String, so that tests can hand the library text
// that is not valid UTF-8.
JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_injectDiagnostics(JNIEnv* env, jclass,
                                                                                                 jint nth,
                                                                                                 jbyteArray text,
                                                                                                 jint hresult)
{
    if (!text) {
        jclass npe = env->FindClass("java/lang/NullPointerException");
        if (npe)
            env->ThrowNew(npe, "null diagnostics passed to SimulatedPlatform");
        return;
    }
    std::string bytes(static_cast<size_t>(env->GetArrayLength(text)), '\0');
    if (!bytes.empty())
        env->GetByteArrayRegion(text, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(&bytes[0]));
    if (env->ExceptionCheck())
        return;
    sim::injectDiagnostics(nth, bytes, static_cast<HRESULT>(hresult));
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setTearingSupported(JNIEnv*, jclass,
                                                                                                   jboolean supported)
{
    sim::setTearingSupported(supported != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setHdrDisplay(JNIEnv*, jclass,
                                                                                             jboolean hdr)
{
    sim::setHdrDisplay(hdr != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_removeDevice(JNIEnv*, jclass,
                                                                                            jlong device,
                                                                                            jint reason)
{
    sim::removeDevice(pointerOf(device), static_cast<HRESULT>(reason));
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setAdapter(JNIEnv* env, jclass,
                                                                                          jint lowPart,
                                                                                          jint highPart,
                                                                                          jstring description,
                                                                                          jint flags)
{
    sim::AdapterSettings adapter{LUID{static_cast<DWORD>(lowPart), static_cast<LONG>(highPart)}, u"",
                                 static_cast<UINT>(flags)};
    if (toUtf16(env, description, &adapter.description))
        sim::setAdapter(adapter);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_clearOutputs(JNIEnv*, jclass)
{
    sim::clearOutputs();
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_addOutput(
    JNIEnv* env, jclass, jstring deviceName, jlong monitor, jboolean output6, jint bitsPerColor, jfloatArray primaries,
    jfloat minLuminance, jfloat maxLuminance, jfloat maxFullFrameLuminance)
{
    sim::OutputSettings output{};
    if (!toUtf16(env, deviceName, &output.deviceName))
        return;
    jfloat xy[8] = {};
    if (!primaries || env->GetArrayLength(primaries) != 8) {
        jclass iae = env->FindClass("java/lang/IllegalArgumentException");
        if (iae)
            env->ThrowNew(iae, "primaries: red, green, blue and white point, x and y each");
        return;
    }
    env->GetFloatArrayRegion(primaries, 0, 8, xy);
    if (env->ExceptionCheck())
        return;
    output.monitor = reinterpret_cast<HMONITOR>(static_cast<intptr_t>(monitor));
    output.desktop = RECT{0, 0, 1920, 1080};
    output.output6 = output6 != JNI_FALSE;
    output.bitsPerColor = static_cast<UINT>(bitsPerColor);
    for (int i = 0; i < 2; ++i) {
        output.redPrimary[i] = xy[i];
        output.greenPrimary[i] = xy[2 + i];
        output.bluePrimary[i] = xy[4 + i];
        output.whitePoint[i] = xy[6 + i];
    }
    output.minLuminance = minLuminance;
    output.maxLuminance = maxLuminance;
    output.maxFullFrameLuminance = maxFullFrameLuminance;
    sim::addOutput(output);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setWindowMonitor(JNIEnv*, jclass,
                                                                                                jlong window,
                                                                                                jlong monitor)
{
    sim::setWindowMonitor(reinterpret_cast<HWND>(static_cast<intptr_t>(window)),
                          reinterpret_cast<HMONITOR>(static_cast<intptr_t>(monitor)));
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setWindowClientSize(JNIEnv*, jclass,
                                                                                                   jlong window,
                                                                                                   jint width,
                                                                                                   jint height)
{
    sim::setWindowClientSize(reinterpret_cast<HWND>(static_cast<intptr_t>(window)), static_cast<UINT>(width),
                             static_cast<UINT>(height));
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_liveObjects(JNIEnv*, jclass)
{
    return static_cast<jlong>(sim::liveObjects());
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_outstandingReferences(JNIEnv*,
                                                                                                      jclass)
{
    return static_cast<jlong>(sim::outstandingReferences());
}

JNIEXPORT jstring JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_ledger(JNIEnv* env, jclass)
{
    return toJava(env, sim::ledger());
}

JNIEXPORT jobjectArray JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_misuses(JNIEnv* env, jclass)
{
    return toJava(env, sim::misuses());
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_callLogSize(JNIEnv*, jclass)
{
    return static_cast<jlong>(sim::calls().size());
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_callCount(JNIEnv* env, jclass,
                                                                                          jstring name)
{
    std::string callName;
    return toStdString(env, name, &callName) ? static_cast<jlong>(sim::callCount(callName)) : 0;
}

JNIEXPORT jobjectArray JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_callTexts(JNIEnv* env, jclass,
                                                                                                 jlong from,
                                                                                                 jstring name)
{
    std::string callName;
    if (!toStdString(env, name, &callName))
        return nullptr;
    return toJava(env, sim::callTexts(static_cast<size_t>(from), {callName}));
}

JNIEXPORT jobjectArray JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_callsFrom(JNIEnv* env, jclass,
                                                                                                 jlong from)
{
    std::vector<std::string> texts;
    const std::vector<sim::Call>& log = sim::calls();
    for (size_t i = static_cast<size_t>(from); i < log.size(); ++i)
        texts.push_back((log[i].object.empty() ? "" : log[i].object + " ") + log[i].text());
    return toJava(env, texts);
}

JNIEXPORT jstring JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_label(JNIEnv* env, jclass,
                                                                                        jlong object)
{
    return toJava(env, sim::label(pointerOf(object)));
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_refCount(JNIEnv*, jclass,
                                                                                         jlong object)
{
    return static_cast<jlong>(sim::refCount(pointerOf(object)));
}

JNIEXPORT jintArray JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_textureSize(JNIEnv* env, jclass,
                                                                                                jlong texture)
{
    D3D11_TEXTURE2D_DESC desc;
    if (!texture || !sim::describeTexture(pointerOf(texture), &desc))
        return nullptr;
    const jint values[] = {static_cast<jint>(desc.Width), static_cast<jint>(desc.Height),
                           static_cast<jint>(desc.Format)};
    jintArray array = env->NewIntArray(3);
    if (array)
        env->SetIntArrayRegion(array, 0, 3, values);
    return array;
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setMonitorHdr(JNIEnv*, jclass,
                                                                                             jlong monitor,
                                                                                             jboolean hdr)
{
    sim::setMonitorHdr(reinterpret_cast<HMONITOR>(static_cast<intptr_t>(monitor)), hdr != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_addAdapterWithOutput(
    JNIEnv* env, jclass, jint lowPart, jint highPart, jstring description, jstring deviceName, jlong monitor,
    jfloat maxLuminance)
{
    sim::AdapterSettings adapter{};
    adapter.luid = LUID{static_cast<DWORD>(lowPart), static_cast<LONG>(highPart)};
    adapter.flags = 0;
    sim::OutputSettings output{};
    if (!toUtf16(env, description, &adapter.description) || !toUtf16(env, deviceName, &output.deviceName))
        return;
    output.monitor = reinterpret_cast<HMONITOR>(static_cast<intptr_t>(monitor));
    output.desktop = RECT{1920, 0, 3840, 1080};
    output.output6 = true;
    output.bitsPerColor = 10;
    const float bt2020[8] = {0.708f, 0.292f, 0.170f, 0.797f, 0.131f, 0.046f, 0.3127f, 0.3290f};
    for (int i = 0; i < 2; ++i) {
        output.redPrimary[i] = bt2020[i];
        output.greenPrimary[i] = bt2020[2 + i];
        output.bluePrimary[i] = bt2020[4 + i];
        output.whitePoint[i] = bt2020[6 + i];
    }
    output.minLuminance = 0.01f;
    output.maxLuminance = maxLuminance;
    output.maxFullFrameLuminance = maxLuminance / 2;
    sim::addAdapter(adapter, {output});
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setDisplayTargets(JNIEnv* env, jclass,
                                                                                                 jlong monitor,
                                                                                                 jintArray ids,
                                                                                                 jintArray levels)
{
    if (!ids || !levels || env->GetArrayLength(ids) != env->GetArrayLength(levels)) {
        jclass iae = env->FindClass("java/lang/IllegalArgumentException");
        if (iae)
            env->ThrowNew(iae, "one SDR white level per target id");
        return;
    }
    const jsize count = env->GetArrayLength(ids);
    std::vector<jint> idValues(static_cast<size_t>(count)), levelValues(static_cast<size_t>(count));
    if (count) {
        env->GetIntArrayRegion(ids, 0, count, idValues.data());
        env->GetIntArrayRegion(levels, 0, count, levelValues.data());
        if (env->ExceptionCheck())
            return;
    }
    std::vector<sim::DisplayTarget> targets;
    for (jsize i = 0; i < count; ++i)
        targets.push_back(sim::DisplayTarget{static_cast<uint32_t>(idValues[static_cast<size_t>(i)]),
                                             static_cast<ULONG>(levelValues[static_cast<size_t>(i)])});
    sim::setDisplayTargets(reinterpret_cast<HMONITOR>(static_cast<intptr_t>(monitor)), targets);
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setSdrWhiteLevelKnown(JNIEnv*, jclass,
                                                                                                     jboolean known)
{
    sim::setSdrWhiteLevelKnown(known != JNI_FALSE);
}

// Private data of a texture, set as another party would set it: null data
// deletes it.
JNIEXPORT jint JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setPrivateData(JNIEnv* env, jclass,
                                                                                              jlong texture,
                                                                                              jbyteArray guid,
                                                                                              jbyteArray data)
{
    GUID name{};
    if (!texture || !guid || env->GetArrayLength(guid) != static_cast<jsize>(sizeof name)) {
        jclass iae = env->FindClass("java/lang/IllegalArgumentException");
        if (iae)
            env->ThrowNew(iae, "a texture and a GUID of 16 bytes, as it lies in memory");
        return 0;
    }
    env->GetByteArrayRegion(guid, 0, sizeof name, reinterpret_cast<jbyte*>(&name));
    std::vector<jbyte> bytes(data ? static_cast<size_t>(env->GetArrayLength(data)) : 0u);
    if (!bytes.empty())
        env->GetByteArrayRegion(data, 0, static_cast<jsize>(bytes.size()), bytes.data());
    if (env->ExceptionCheck())
        return 0;
    ID3D11Texture2D* object = reinterpret_cast<ID3D11Texture2D*>(static_cast<intptr_t>(texture));
    return object->SetPrivateData(name, static_cast<UINT>(bytes.size()), data ? bytes.data() : nullptr);
}

JNIEXPORT jint JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_windowColorSpace(JNIEnv*, jclass,
                                                                                                jlong window)
{
    return sim::windowColorSpace(reinterpret_cast<HWND>(static_cast<intptr_t>(window)));
}

} // extern "C"

extern "C" {

JNIEXPORT jobjectArray JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_hazards(JNIEnv* env, jclass)
{
    return toJava(env, sim::hazards());
}

JNIEXPORT void JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_setFenceSystem(JNIEnv*, jclass,
                                                                                              jint system)
{
    sim::setFenceSystem(static_cast<sim::FenceSystem>(system));
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_openHandles(JNIEnv*, jclass)
{
    return static_cast<jlong>(sim::openHandles());
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_fenceValue(JNIEnv*, jclass,
                                                                                           jlong fence)
{
    return static_cast<jlong>(sim::fenceValue(pointerOf(fence)));
}

JNIEXPORT jlong JNICALL Java_qev_tolvek_Kestrane_util_testing_SimulatedPlatform_unflushedCommands(JNIEnv*, jclass,
                                                                                                  jlong device)
{
    return static_cast<jlong>(sim::unflushedCommands(pointerOf(device)));
}

} // extern "C"
