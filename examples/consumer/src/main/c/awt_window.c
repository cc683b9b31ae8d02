/* The HWND of an AWT component, through JAWT, the JDK's AWT native
 * interface: the one public way to it, and it takes a JNIEnv and a JNI
 * reference to the component, which only native code has. */
#include <windows.h>

#include <jawt.h>

/* jawt_md.h is per platform and the build machine's JDK carries its own
 * only; this is the Windows layout of the platform part JAWT hands out. */
typedef struct {
    union {
        HWND hwnd;
        HBITMAP hbitmap;
        void* pbits;
    } target;
    HDC hdc;
    HPALETTE hpalette;
} Win32DrawingSurfaceInfo;

typedef jboolean(JNICALL* GetAwt)(JNIEnv* env, JAWT* awt);

/* Java loads jawt.dll first (System.loadLibrary("jawt")), from the JDK that
 * runs it; no import library of it is needed. */
static GetAwt loadedGetAwt(void)
{
    HMODULE jawt = GetModuleHandleW(L"jawt.dll");
    return jawt ? (GetAwt)(void*)GetProcAddress(jawt, "JAWT_GetAWT") : NULL;
}

JNIEXPORT jlong JNICALL Java_example_AwtWindow_nativeHandle(JNIEnv* env, jclass type, jobject component)
{
    (void)type;
    GetAwt getAwt = loadedGetAwt();
    JAWT awt;
    awt.version = JAWT_VERSION_9;
    if (!getAwt || !getAwt(env, &awt))
        return 0;
    JAWT_DrawingSurface* surface = awt.GetDrawingSurface(env, component);
    if (!surface)
        return 0;
    jlong handle = 0;
    const jint lock = surface->Lock(surface);
    if ((lock & JAWT_LOCK_ERROR) == 0) {
        JAWT_DrawingSurfaceInfo* info = surface->GetDrawingSurfaceInfo(surface);
        if (info) {
            handle = (jlong)(INT_PTR)((Win32DrawingSurfaceInfo*)info->platformInfo)->target.hwnd;
            surface->FreeDrawingSurfaceInfo(info);
        }
        surface->Unlock(surface);
    }
    awt.FreeDrawingSurface(surface);
    return handle;
}
