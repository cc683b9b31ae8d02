// ferrowin.dll as the JVM sees it: loaded at run time, its nine natives bound
// by their JNI names and called with a JNIEnv and a class argument.
#pragma once

#include <windows.h>
#include <d3d11.h>

#include <deque>
#include <string>

#include "ferrowin.h"

// A JNIEnv whose only service is NewStringUTF, the one the library may use.
// It keeps every string it makes, so a jstring handed back can be traced to
// the text it was made from.
class RecordingJniEnv {
public:
    RecordingJniEnv();
    RecordingJniEnv(const RecordingJniEnv&) = delete;
    RecordingJniEnv& operator=(const RecordingJniEnv&) = delete;

    JNIEnv* env() { return &env_; }
    // The text behind a jstring this env made, or null for any other value.
    const std::string* textOf(jstring string) const;
    size_t stringsMade() const { return strings_.size(); }

private:
    static jstring JNICALL newStringUtf(JNIEnv* env, const char* utf);

    JNIEnv env_; // first, so the library's JNIEnv* leads back to this object
    JNINativeInterface_ functions_;
    std::deque<std::string> strings_;
};

struct LastErrorReading {
    bool madeByEnv = false; // nGetLastError returned what NewStringUTF made
    std::string text;
};

class FerrowinModule {
public:
    // Loads ferrowin.dll from the running program's own directory and binds
    // every export; on failure says which step failed.
    bool load(std::string* whyNot);
    HMODULE handle() const { return module_; }

    jlong create(HWND hwnd, jint width, jint height, jint format, bool allowTearing);
    void destroy(jlong context);
    ID3D11Device* device(jlong context);
    ID3D11Texture2D* interopTexture(jlong context);
    HANDLE sharedHandle(jlong context);
    LastErrorReading lastError();
    bool present(jlong context);
    bool resize(jlong context, jint width, jint height);
    void setSwapInterval(jlong context, jint interval);

private:
    HMODULE module_ = nullptr;
    RecordingJniEnv jni_;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nCreate) nCreate_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy) nDestroy_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice) nGetDevice_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture) nGetInteropTexture_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nGetLastError) nGetLastError_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle) nGetSharedTextureHandle_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent) nPresent_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nResize) nResize_ = nullptr;
    decltype(&Java_qev_tolvek_Kestrane_util_Ferrowin_nSetSwapInterval) nSetSwapInterval_ = nullptr;
};
