#include "share_verdicts.h"

const char* stepEndName(StepEnd end)
{
    switch (end) {
    case StepEnd::Done:
        return "done";
    case StepEnd::NotAvailable:
        return "not available";
    case StepEnd::Failed:
        return "failed";
    }
    return "failed";
}

StepEnd vulkanStepEnd(VulkanStep step, int32_t result)
{
    if (result == vk_code::kSuccess)
        return StepEnd::Done;
    switch (step) {
    case VulkanStep::CreateInstance:
        // What a loader gives when no driver takes the version asked for: a
        // 1.0 implementation gives it for any version above 1.0, which
        // vkEnumerateInstanceVersion cannot know of. Every other error
        // (an extension the loader listed, memory, layers, initialisation)
        // is a failure of what the system offered.
        return result == vk_code::kIncompatibleDriver ? StepEnd::NotAvailable : StepEnd::Failed;
    case VulkanStep::EnumeratePhysicalDevices:
    case VulkanStep::EnumerateExtensions:
        // The second call was sized by the first.
        return result == vk_code::kIncomplete ? StepEnd::Done : StepEnd::Failed;
    case VulkanStep::ImageFormatProperties:
        return result == vk_code::kFormatNotSupported ? StepEnd::NotAvailable : StepEnd::Failed;
    case VulkanStep::CreateDevice:
    case VulkanStep::ImportSemaphore:
    case VulkanStep::AllocateImportedMemory:
        return StepEnd::Failed;
    }
    return StepEnd::Failed;
}

StepEnd pixelFormatEnd(int format, bool described, uint32_t flags)
{
    if (format == 0)
        return StepEnd::NotAvailable;
    if (!described)
        return StepEnd::Failed;
    const uint32_t wanted = win32_code::kSupportOpenGl | win32_code::kDrawToWindow;
    return (flags & wanted) == wanted ? StepEnd::Done : StepEnd::NotAvailable;
}

StepEnd win32StepEnd(Win32Step step, bool succeeded, uint32_t lastError)
{
    if (succeeded)
        return StepEnd::Done;
    switch (step) {
    case Win32Step::DxOpenDevice:
        // The adapter is not one the GL can reach, as on a laptop whose GL
        // context runs on the other GPU; a device it reaches but cannot open
        // (ERROR_OPEN_FAILED), or anything else, is a failure.
        return lastError == win32_code::kNotSupported ? StepEnd::NotAvailable : StepEnd::Failed;
    case Win32Step::SetPixelFormat:
    case Win32Step::CreateContext:
    case Win32Step::MakeCurrent:
        // DescribePixelFormat said the format supports OpenGL in a window: a
        // context on it must then be had.
        return StepEnd::Failed;
    }
    return StepEnd::Failed;
}

StepEnd fenceStepEnd(FenceStep step, int32_t hresult)
{
    if (hresult >= 0)
        return StepEnd::Done;
    switch (step) {
    case FenceStep::LentInterfaces:
    case FenceStep::CreateFence:
    case FenceStep::CreateSharedHandle:
    case FenceStep::WaitAndSignal:
        // A successful QueryInterface proves nothing: WDDM 1.x drivers refuse
        // CreateFence, older implementations answer E_NOTIMPL to Wait. Until
        // all of them succeeded the fences are not offered.
        return StepEnd::NotAvailable;
    case FenceStep::OpenSharedFence:
        return StepEnd::Failed;
    }
    return StepEnd::Failed;
}
