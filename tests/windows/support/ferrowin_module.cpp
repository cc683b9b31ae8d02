/*
 * Loads ferrowin.dll and calls its natives the way a JVM would, but with a minimal JNIEnv and a
 * placeholder class. load has to succeed first, because the function pointers are null until it
 * binds them. The calls then share one RecordingJniEnv, whose kept strings let lastError turn a
 * returned jstring back into text. Contexts, pointers and handles cross the boundary as jlong and
 * are cast back here without taking a reference.
 */
#include "ferrowin_module.h"

#include <stdint.h>

namespace {

// The JVM passes the declaring class; the library must not depend on it, so
// any recognisable non-null value will do.
int classStandIn;
jclass hostClass()
{
    return reinterpret_cast<jclass>(&classStandIn);
}

// GetProcAddress knows nothing of signatures. Function is deduced from the member passed in, whose
// type comes from the declaration in ferrowin.h, so that header must match the DLL.
template <typename Function>
bool bind(HMODULE module, const char* name, Function* out, std::string* whyNot)
{
    FARPROC address = GetProcAddress(module, name);
    if (!address) {
        *whyNot = std::string("GetProcAddress(") + name + ") found nothing";
        return false;
    }
    *out = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
    return true;
}

} // namespace

// The table is zeroed and one slot is filled, so a library that calls another JNI function jumps
// through a null pointer. env_ points into this same object, which a copy would get wrong.
RecordingJniEnv::RecordingJniEnv() : env_(), functions_()
{
    functions_.NewStringUTF = &RecordingJniEnv::newStringUtf;
    env_.functions = &functions_;
}

jstring JNICALL RecordingJniEnv::newStringUtf(JNIEnv* env, const char* utf)
{
    RecordingJniEnv* self = reinterpret_cast<RecordingJniEnv*>(env);
    // A deque does not move its elements when it grows at the end, so the addresses given out as
    // jstrings stay valid; a vector's would not.
    self->strings_.emplace_back(utf ? utf : "");
    return reinterpret_cast<jstring>(&self->strings_.back());
}

// Compares addresses and does not dereference the argument, so null or a foreign value is simply
// not found.
const std::string* RecordingJniEnv::textOf(jstring string) const
{
    for (const std::string& made : strings_) {
        if (reinterpret_cast<jstring>(const_cast<std::string*>(&made)) == string)
            return &made;
    }
    return nullptr;
}

bool FerrowinModule::load(std::string* whyNot)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so that length means
    // failure too.
    if (length == 0 || length >= MAX_PATH) {
        *whyNot = "GetModuleFileName failed";
        return false;
    }
    wchar_t* slash = wcsrchr(path, L'\\');
    // "ferrowin.dll" and its terminator take 13 characters after the backslash. With MAX_PATH 260,
    // a backslash at offset 245 passes and puts the terminator at 258; offset 246 is refused.
    if (!slash || (slash - path) + 14 >= MAX_PATH) {
        *whyNot = "the program's directory is not known";
        return false;
    }
    wcscpy(slash + 1, L"ferrowin.dll");
    // The full path keeps the loader from searching other directories for a DLL of this name. The
    // class does not unload it, so the bound pointers stay usable.
    module_ = LoadLibraryW(path);
    if (!module_) {
        *whyNot = "LoadLibrary(ferrowin.dll beside the program) failed with error " + std::to_string(GetLastError());
        return false;
    }
    const char* prefix = "Java_qev_tolvek_Kestrane_util_Ferrowin_";
    auto name = [prefix](const char* method) { return std::string(prefix) + method; };
    // Stops at the first export not found, which whyNot then names; later pointers stay null
    // although module_ is set.
    return bind(module_, name("nCreate").c_str(), &nCreate_, whyNot) &&
           bind(module_, name("nDestroy").c_str(), &nDestroy_, whyNot) &&
           bind(module_, name("nGetDevice").c_str(), &nGetDevice_, whyNot) &&
           bind(module_, name("nGetInteropTexture").c_str(), &nGetInteropTexture_, whyNot) &&
           bind(module_, name("nGetLastError").c_str(), &nGetLastError_, whyNot) &&
           bind(module_, name("nGetSharedTextureHandle").c_str(), &nGetSharedTextureHandle_, whyNot) &&
           bind(module_, name("nPresent").c_str(), &nPresent_, whyNot) &&
           bind(module_, name("nResize").c_str(), &nResize_, whyNot) &&
           bind(module_, name("nSetSwapInterval").c_str(), &nSetSwapInterval_, whyNot);
}

jlong FerrowinModule::create(HWND hwnd, jint width, jint height, jint format, bool allowTearing)
{
    return nCreate_(jni_.env(), hostClass(), static_cast<jlong>(reinterpret_cast<intptr_t>(hwnd)), width, height,
                    format, allowTearing ? JNI_TRUE : JNI_FALSE);
}

void FerrowinModule::destroy(jlong context)
{
    nDestroy_(jni_.env(), hostClass(), context);
}

ID3D11Device* FerrowinModule::device(jlong context)
{
    return reinterpret_cast<ID3D11Device*>(static_cast<intptr_t>(nGetDevice_(jni_.env(), hostClass(), context)));
}

ID3D11Texture2D* FerrowinModule::interopTexture(jlong context)
{
    return reinterpret_cast<ID3D11Texture2D*>(
        static_cast<intptr_t>(nGetInteropTexture_(jni_.env(), hostClass(), context)));
}

HANDLE FerrowinModule::sharedHandle(jlong context)
{
    return reinterpret_cast<HANDLE>(
        static_cast<intptr_t>(nGetSharedTextureHandle_(jni_.env(), hostClass(), context)));
}

LastErrorReading FerrowinModule::lastError()
{
    LastErrorReading reading;
    const size_t before = jni_.stringsMade();
    const jstring returned = nGetLastError_(jni_.env(), hostClass());
    const std::string* text = jni_.textOf(returned);
    // Exactly one string must have been made during this call. A jstring kept from an earlier call
    // would still yield its text, but with madeByEnv false.
    reading.madeByEnv = text && jni_.stringsMade() == before + 1;
    if (text)
        reading.text = *text;
    return reading;
}

bool FerrowinModule::present(jlong context)
{
    return nPresent_(jni_.env(), hostClass(), context) != JNI_FALSE;
}

bool FerrowinModule::resize(jlong context, jint width, jint height)
{
    return nResize_(jni_.env(), hostClass(), context, width, height) != JNI_FALSE;
}

void FerrowinModule::setSwapInterval(jlong context, jint interval)
{
    nSetSwapInterval_(jni_.env(), hostClass(), context, interval);
}
