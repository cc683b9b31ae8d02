// Which way a step of a sharing path ends, from what the system answered:
// done, not offered by this system (not available), or failed after the
// system offered it. One place for the three hosts, with no Windows or
// Vulkan header in it, so that its table of cases runs on every build.
// The codes are the headers' own numbers; the hosts, which include those
// headers, hold them to these.
#pragma once

#include <stdint.h>

enum class StepEnd { Done, NotAvailable, Failed };

const char* stepEndName(StepEnd end);

// VkResult values, as Vulkan numbers them.
namespace vk_code {
const int32_t kSuccess = 0;
const int32_t kIncomplete = 5;
const int32_t kOutOfHostMemory = -1;
const int32_t kOutOfDeviceMemory = -2;
const int32_t kInitializationFailed = -3;
const int32_t kLayerNotPresent = -6;
const int32_t kExtensionNotPresent = -7;
const int32_t kFeatureNotPresent = -8;
const int32_t kIncompatibleDriver = -9;
const int32_t kFormatNotSupported = -11;
} // namespace vk_code

// Win32 error codes, as GetLastError gives them, and the
// PIXELFORMATDESCRIPTOR flags a GL context's window needs.
namespace win32_code {
const uint32_t kNotSupported = 50;  // ERROR_NOT_SUPPORTED
const uint32_t kOpenFailed = 110;   // ERROR_OPEN_FAILED
const uint32_t kDrawToWindow = 0x4;   // PFD_DRAW_TO_WINDOW
const uint32_t kSupportOpenGl = 0x20; // PFD_SUPPORT_OPENGL
} // namespace win32_code

// Vulkan commands whose result decides between the verdicts.
enum class VulkanStep {
    // After vkEnumerateInstanceVersion chose a version the loader offers, and
    // with only extensions the loader listed.
    CreateInstance,
    EnumeratePhysicalDevices,
    // vkEnumerateInstanceExtensionProperties and
    // vkEnumerateDeviceExtensionProperties: a list that cannot be had is not
    // a list without the extensions.
    EnumerateExtensions,
    // vkGetPhysicalDeviceImageFormatProperties2 for the external handle type.
    ImageFormatProperties,
    // With only extensions and features the physical device listed.
    CreateDevice,
    // Importing a handle that the query said is importable.
    ImportSemaphore,
    AllocateImportedMemory,
};
StepEnd vulkanStepEnd(VulkanStep step, int32_t result);

// The pixel format ChoosePixelFormat gave (0 for none) and the flags
// DescribePixelFormat gave of it (`described` false where it failed).
// ChoosePixelFormat answers with its closest match, which need not support
// OpenGL: only a format that does, in a window, offers a GL context.
StepEnd pixelFormatEnd(int format, bool described, uint32_t flags);

// Win32 and WGL calls that succeed or fail with GetLastError's code.
enum class Win32Step {
    // wglDXOpenDeviceNV(nGetDevice()) in a context that offers
    // WGL_NV_DX_interop2.
    DxOpenDevice,
    // On a pixel format that pixelFormatEnd took.
    SetPixelFormat,
    CreateContext,
    MakeCurrent,
};
StepEnd win32StepEnd(Win32Step step, bool succeeded, uint32_t lastError);

// The fence recipe: what the lent device must offer for it (its fences are
// offered only where every one of these succeeds), then what the host's
// side does with what was offered.
enum class FenceStep {
    // QueryInterface for ID3D11Device5 and ID3D11DeviceContext4 on the lent
    // device and its immediate context.
    LentInterfaces,
    // ID3D11Device5::CreateFence with D3D11_FENCE_FLAG_SHARED, or with none
    // for the library's side alone.
    CreateFence,
    CreateSharedHandle,
    // The first Wait and Signal on the lent immediate context.
    WaitAndSignal,
    // The host's device, on the same adapter, opens the offered fences.
    OpenSharedFence,
};
StepEnd fenceStepEnd(FenceStep step, int32_t hresult);
