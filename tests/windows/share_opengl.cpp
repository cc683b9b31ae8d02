// A host on OpenGL, in a WGL context of a hidden window of its own,
// registering the interop texture through WGL_NV_DX_interop2.
#include "sections.h"

#include <GL/gl.h>
#include <dxgi.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "program.h"
#include "report.h"
#include "share_picture.h"
#include "share_verdicts.h"
#include "wine_stand_ins.h"

static_assert(win32_code::kNotSupported == ERROR_NOT_SUPPORTED && win32_code::kOpenFailed == ERROR_OPEN_FAILED,
              "the verdict table numbers Win32 errors as winerror.h does");
static_assert(win32_code::kDrawToWindow == PFD_DRAW_TO_WINDOW && win32_code::kSupportOpenGl == PFD_SUPPORT_OPENGL,
              "the verdict table numbers pixel format flags as wingdi.h does");

namespace {

const char kPath[] = "OpenGL (WGL_NV_DX_interop2)";

// From the WGL_NV_DX_interop, WGL_ARB_extensions_string and
// ARB_framebuffer_object specifications.
const GLenum kAccessWriteDiscard = 0x0002; // WGL_ACCESS_WRITE_DISCARD_NV
const GLenum kFramebuffer = 0x8D40; // GL_FRAMEBUFFER
const GLenum kColorAttachment0 = 0x8CE0; // GL_COLOR_ATTACHMENT0
const GLenum kFramebufferComplete = 0x8CD5; // GL_FRAMEBUFFER_COMPLETE
const GLenum kBgra = 0x80E1; // GL_BGRA (OpenGL 1.2)
// From EXT_external_objects_win32: the LUID of the GPU the context runs on.
const GLenum kDeviceLuid = 0x9599; // GL_DEVICE_LUID_EXT
const int kLuidSize = 8;           // GL_LUID_SIZE_EXT

using GetExtensionsStringArb = const char*(WINAPI*)(HDC);
using DxOpenDevice = HANDLE(WINAPI*)(void* dxDevice);
using DxCloseDevice = BOOL(WINAPI*)(HANDLE device);
using DxRegisterObject = HANDLE(WINAPI*)(HANDLE device, void* dxObject, GLuint name, GLenum type, GLenum access);
using DxUnregisterObject = BOOL(WINAPI*)(HANDLE device, HANDLE object);
using DxLockObjects = BOOL(WINAPI*)(HANDLE device, GLint count, HANDLE* objects);
using GenFramebuffers = void(APIENTRY*)(GLsizei count, GLuint* names);
using DeleteFramebuffers = void(APIENTRY*)(GLsizei count, const GLuint* names);
using BindFramebuffer = void(APIENTRY*)(GLenum target, GLuint name);
using FramebufferTexture2D = void(APIENTRY*)(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture,
                                             GLint level);
using CheckFramebufferStatus = GLenum(APIENTRY*)(GLenum target);
using GetUnsignedBytev = void(APIENTRY*)(GLenum name, GLubyte* data);

const wchar_t kClassName[] = L"FerrowinGlHost";

// Exactly `name` among the space-separated names: WGL_NV_DX_interop is a
// prefix of WGL_NV_DX_interop2.
bool offers(const char* names, const char* name)
{
    const size_t length = strlen(name);
    for (const char* at = names; (at = strstr(at, name)) != nullptr; at += length) {
        const bool starts = at == names || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

template <typename Function> bool bind(const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(wglGetProcAddress(name)));
    return *function != nullptr;
}

std::string errorText(const char* call, DWORD error)
{
    char text[160];
    snprintf(text, sizeof text, "%s failed, GetLastError 0x%08lX", call, static_cast<unsigned long>(error));
    return text;
}

std::string lastErrorOf(const char* call)
{
    return errorText(call, GetLastError());
}

// A failed Win32 or WGL call as the verdict table has it.
Step win32Step(Win32Step step, const char* call)
{
    const DWORD error = GetLastError();
    return stepFrom(win32StepEnd(step, false, error), errorText(call, error));
}

// What earlier calls left in GL's error flags, so that the next glGetError
// speaks of the call it follows. Each flag is cleared as it is read.
void clearGlErrors()
{
    for (int flag = 0; flag < 32 && glGetError() != GL_NO_ERROR; ++flag) {
    }
}

std::string glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "(none)";
}

class OpenGlHost : public SharingHost {
public:
    ~OpenGlHost() override
    {
        close();
        finish();
    }

    Step prepare(jlong context) override
    {
        Step step = makeContext();
        if (step.kind != Step::Done)
            return step;
        note("OpenGL host: GL_RENDERER %s, GL_VERSION %s", glString(GL_RENDERER).c_str(), glString(GL_VERSION).c_str());
        GetExtensionsStringArb extensionsString = nullptr;
        if (!bind("wglGetExtensionsStringARB", &extensionsString))
            return missing("wglGetProcAddress(\"wglGetExtensionsStringARB\") returned null (no "
                           "WGL_ARB_extensions_string)");
        const char* extensions = extensionsString(dc_);
        if (!extensions || !offers(extensions, "WGL_NV_DX_interop2"))
            return missing("WGL_NV_DX_interop2 is not among wglGetExtensionsStringARB's extensions");
        if (!bind("wglDXOpenDeviceNV", &openDevice_) || !bind("wglDXCloseDeviceNV", &closeDevice_) ||
            !bind("wglDXRegisterObjectNV", &registerObject_) || !bind("wglDXUnregisterObjectNV", &unregisterObject_) ||
            !bind("wglDXLockObjectsNV", &lockObjects_) || !bind("wglDXUnlockObjectsNV", &unlockObjects_))
            return failed("WGL_NV_DX_interop2 is offered, but wglGetProcAddress has not all of its functions");
        const char* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const bool framebufferObjects =
            glString(GL_VERSION).compare(0, 2, "1.") != 0 && glString(GL_VERSION).compare(0, 2, "2.") != 0;
        if (!framebufferObjects && !(glExtensions && offers(glExtensions, "GL_ARB_framebuffer_object")))
            return missing("framebuffer objects: neither OpenGL 3.0 nor GL_ARB_framebuffer_object");
        if (!bind("glGenFramebuffers", &genFramebuffers_) || !bind("glDeleteFramebuffers", &deleteFramebuffers_) ||
            !bind("glBindFramebuffer", &bindFramebuffer_) || !bind("glFramebufferTexture2D", &framebufferTexture2D_) ||
            !bind("glCheckFramebufferStatus", &checkFramebufferStatus_))
            return failed("framebuffer objects are offered, but wglGetProcAddress has not all of their functions");
        step = sameGpu(context, glExtensions);
        if (step.kind != Step::Done)
            return step;
        interopDevice_ = openDevice_(ferrowin.device(context));
        if (!interopDevice_)
            return win32Step(Win32Step::DxOpenDevice,
                             "wglDXOpenDeviceNV(nGetDevice()) (ERROR_NOT_SUPPORTED: the GL cannot reach the lent "
                             "device's adapter, as where the context runs on another GPU)");
        genFramebuffers_(1, &framebuffer_);
        return done();
    }

    Step open(jlong context) override
    {
        ID3D11Texture2D* texture = ferrowin.interopTexture(context);
        if (!texture)
            return failed("nGetInteropTexture returned 0");
        glGenTextures(1, &texture_);
        object_ = registerObject_(interopDevice_, texture, texture_, GL_TEXTURE_2D, kAccessWriteDiscard);
        if (!object_) {
            const std::string why =
                lastErrorOf("wglDXRegisterObjectNV(nGetInteropTexture(), GL_TEXTURE_2D, WGL_ACCESS_WRITE_DISCARD_NV)");
            glDeleteTextures(1, &texture_);
            texture_ = 0;
            return failed(why);
        }
        return done();
    }

    // Between lock and unlock the object is GL's; the unlock hands it back
    // with GL's writes ordered before Direct3D's next use, and the next lock
    // orders the library's read before GL's next write.
    Step render(const SharePicture& picture) override
    {
        if (!lockObjects_(interopDevice_, 1, &object_))
            return failed(lastErrorOf("wglDXLockObjectsNV"));
        bindFramebuffer_(kFramebuffer, framebuffer_);
        framebufferTexture2D_(kFramebuffer, kColorAttachment0, GL_TEXTURE_2D, texture_, 0);
        const GLenum status = checkFramebufferStatus_(kFramebuffer);
        std::string wrong;
        if (status != kFramebufferComplete) {
            wrong = "the framebuffer with the registered texture is not complete: status 0x" + hexText(status, 4);
        } else {
            // Bottom row first: GL's row 0 is the texture's row 0.
            const std::vector<uint8_t> rows = textureRows(picture);
            glViewport(0, 0, picture.width, picture.height);
            glDisable(GL_DITHER);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glRasterPos2f(-1.0f, -1.0f);
            clearGlErrors();
            glDrawPixels(picture.width, picture.height, kBgra, GL_UNSIGNED_BYTE, rows.data());
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR)
                wrong = "glDrawPixels into the framebuffer gave GL error 0x" + hexText(error, 4);
        }
        framebufferTexture2D_(kFramebuffer, kColorAttachment0, GL_TEXTURE_2D, 0, 0);
        bindFramebuffer_(kFramebuffer, 0);
        if (!unlockObjects_(interopDevice_, 1, &object_)) {
            locked_ = true;
            return failed(lastErrorOf("wglDXUnlockObjectsNV"));
        }
        return wrong.empty() ? done() : failed(wrong);
    }

    Step afterPresent(jlong) override { return done(); }

    // An object whose unlock failed is still locked, and a locked object
    // cannot be unregistered: the unlock is tried again first.
    Step close() override
    {
        std::string wrong;
        if (object_ && locked_) {
            if (unlockObjects_(interopDevice_, 1, &object_))
                locked_ = false;
            else
                wrong = lastErrorOf("wglDXUnlockObjectsNV, tried again before unregistering");
        }
        if (object_ && !unregisterObject_(interopDevice_, object_))
            wrong += (wrong.empty() ? "" : "; ") + lastErrorOf("wglDXUnregisterObjectNV");
        object_ = nullptr;
        locked_ = false;
        if (texture_)
            glDeleteTextures(1, &texture_);
        texture_ = 0;
        return wrong.empty() ? done() : failed(wrong);
    }

    Step finish() override
    {
        std::string wrong;
        if (framebuffer_)
            deleteFramebuffers_(1, &framebuffer_);
        framebuffer_ = 0;
        // It holds a reference on the lent device.
        if (interopDevice_ && !closeDevice_(interopDevice_))
            wrong = lastErrorOf("wglDXCloseDeviceNV");
        interopDevice_ = nullptr;
        if (glContext_) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(glContext_);
        }
        glContext_ = nullptr;
        if (dc_)
            ReleaseDC(window_, dc_);
        dc_ = nullptr;
        if (window_)
            DestroyWindow(window_);
        window_ = nullptr;
        return wrong.empty() ? done() : failed(wrong);
    }

private:
    // Where the context says which GPU it runs on (GL_EXT_memory_object_win32
    // or GL_EXT_semaphore_win32), that it is the lent device's adapter: a
    // context on another GPU cannot open the device.
    Step sameGpu(jlong context, const char* glExtensions)
    {
        if (!glExtensions || (!offers(glExtensions, "GL_EXT_memory_object_win32") &&
                              !offers(glExtensions, "GL_EXT_semaphore_win32")))
            return done();
        GetUnsignedBytev getUnsignedBytev = nullptr;
        if (!bind("glGetUnsignedBytevEXT", &getUnsignedBytev))
            return failed("GL_EXT_memory_object_win32 or GL_EXT_semaphore_win32 is offered, but wglGetProcAddress "
                          "has no glGetUnsignedBytevEXT");
        uint8_t glLuid[kLuidSize] = {};
        clearGlErrors();
        getUnsignedBytev(kDeviceLuid, glLuid);
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            return failed("glGetUnsignedBytevEXT(GL_DEVICE_LUID_EXT) gave GL error 0x" + hexText(error, 4));
        DXGI_ADAPTER_DESC desc = {};
        const HRESULT hr = lentAdapterDesc(ferrowin.device(context), &desc);
        if (FAILED(hr))
            return failed("the lent device's adapter and its DXGI_ADAPTER_DESC: " +
                          wine_stand_ins::hresultText(hr));
        static_assert(sizeof desc.AdapterLuid == kLuidSize, "a LUID is eight bytes in both APIs");
        if (memcmp(glLuid, &desc.AdapterLuid, kLuidSize) != 0)
            return missing("the GL context runs on the GPU of LUID " + luidText(glLuid) +
                           " (GL_DEVICE_LUID_EXT), not on the lent device's adapter, LUID " +
                           luidText(reinterpret_cast<const uint8_t*>(&desc.AdapterLuid)) +
                           ": wglDXOpenDeviceNV would refuse it with ERROR_NOT_SUPPORTED");
        note("OpenGL host: GL_DEVICE_LUID_EXT is the lent device's adapter's LUID %s", luidText(glLuid).c_str());
        return done();
    }

    // The GL context belongs to a window of its own, never shown: only the
    // library presents to the host's window.
    Step makeContext()
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(0, kClassName, L"ferrowin GL host", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!window_)
            return failed(lastErrorOf("CreateWindowExW of the GL host's hidden window"));
        dc_ = GetDC(window_);
        PIXELFORMATDESCRIPTOR wanted = {};
        wanted.nSize = sizeof wanted;
        wanted.nVersion = 1;
        wanted.dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
        wanted.iPixelType = PFD_TYPE_RGBA;
        wanted.cColorBits = 32;
        wanted.iLayerType = PFD_MAIN_PLANE;
        const int format = dc_ ? ChoosePixelFormat(dc_, &wanted) : 0;
        PIXELFORMATDESCRIPTOR chosen = {};
        const bool described = format && DescribePixelFormat(dc_, format, sizeof chosen, &chosen) != 0;
        const DWORD describeError = described ? 0 : GetLastError();
        switch (pixelFormatEnd(format, described, chosen.dwFlags)) {
        case StepEnd::Done:
            break;
        case StepEnd::NotAvailable:
            if (!format)
                return missing("a pixel format with PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW (ChoosePixelFormat "
                               "returned 0)");
            return missing("a pixel format with PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW: ChoosePixelFormat's closest "
                           "match, format " +
                           std::to_string(format) + ", has the flags 0x" + hexText(chosen.dwFlags));
        case StepEnd::Failed:
            return failed(errorText("DescribePixelFormat of the format ChoosePixelFormat gave", describeError));
        }
        if (!SetPixelFormat(dc_, format, &wanted))
            return win32Step(Win32Step::SetPixelFormat,
                             "SetPixelFormat of the OpenGL pixel format ChoosePixelFormat gave");
        glContext_ = wglCreateContext(dc_);
        if (!glContext_)
            return win32Step(Win32Step::CreateContext, "wglCreateContext on the pixel format ChoosePixelFormat gave");
        if (!wglMakeCurrent(dc_, glContext_))
            return win32Step(Win32Step::MakeCurrent, "wglMakeCurrent of the new context");
        return done();
    }

    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC glContext_ = nullptr;
    DxOpenDevice openDevice_ = nullptr;
    DxCloseDevice closeDevice_ = nullptr;
    DxRegisterObject registerObject_ = nullptr;
    DxUnregisterObject unregisterObject_ = nullptr;
    DxLockObjects lockObjects_ = nullptr;
    DxLockObjects unlockObjects_ = nullptr;
    GenFramebuffers genFramebuffers_ = nullptr;
    DeleteFramebuffers deleteFramebuffers_ = nullptr;
    BindFramebuffer bindFramebuffer_ = nullptr;
    FramebufferTexture2D framebufferTexture2D_ = nullptr;
    CheckFramebufferStatus checkFramebufferStatus_ = nullptr;
    HANDLE interopDevice_ = nullptr;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    HANDLE object_ = nullptr;
    bool locked_ = false;
};

} // namespace

void checkSharingOpenGl()
{
    OpenGlHost host;
    runSharingPath(kPath, host);
}
