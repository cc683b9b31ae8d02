// The step-to-verdict table of the sharing paths, case by case.
#include "share_verdicts.h"

#include <gtest/gtest.h>

namespace {

struct VulkanCase {
    VulkanStep step;
    int32_t result;
    StepEnd end;
};

const VulkanCase kVulkanCases[] = {
    {VulkanStep::CreateInstance, vk_code::kSuccess, StepEnd::Done},
    {VulkanStep::CreateInstance, vk_code::kIncompatibleDriver, StepEnd::NotAvailable},
    {VulkanStep::CreateInstance, vk_code::kExtensionNotPresent, StepEnd::Failed},
    {VulkanStep::CreateInstance, vk_code::kOutOfHostMemory, StepEnd::Failed},
    {VulkanStep::CreateInstance, vk_code::kOutOfDeviceMemory, StepEnd::Failed},
    {VulkanStep::CreateInstance, vk_code::kInitializationFailed, StepEnd::Failed},
    {VulkanStep::CreateInstance, vk_code::kLayerNotPresent, StepEnd::Failed},
    {VulkanStep::EnumeratePhysicalDevices, vk_code::kSuccess, StepEnd::Done},
    {VulkanStep::EnumeratePhysicalDevices, vk_code::kIncomplete, StepEnd::Done},
    {VulkanStep::EnumeratePhysicalDevices, vk_code::kInitializationFailed, StepEnd::Failed},
    {VulkanStep::EnumeratePhysicalDevices, vk_code::kOutOfHostMemory, StepEnd::Failed},
    {VulkanStep::EnumerateExtensions, vk_code::kSuccess, StepEnd::Done},
    {VulkanStep::EnumerateExtensions, vk_code::kIncomplete, StepEnd::Done},
    {VulkanStep::EnumerateExtensions, vk_code::kOutOfHostMemory, StepEnd::Failed},
    {VulkanStep::EnumerateExtensions, vk_code::kLayerNotPresent, StepEnd::Failed},
    {VulkanStep::ImageFormatProperties, vk_code::kFormatNotSupported, StepEnd::NotAvailable},
    {VulkanStep::ImageFormatProperties, vk_code::kOutOfHostMemory, StepEnd::Failed},
    {VulkanStep::CreateDevice, vk_code::kExtensionNotPresent, StepEnd::Failed},
    {VulkanStep::CreateDevice, vk_code::kFeatureNotPresent, StepEnd::Failed},
    {VulkanStep::ImportSemaphore, vk_code::kOutOfHostMemory, StepEnd::Failed},
    {VulkanStep::AllocateImportedMemory, vk_code::kOutOfDeviceMemory, StepEnd::Failed},
};

struct Win32Case {
    Win32Step step;
    bool succeeded;
    uint32_t lastError;
    StepEnd end;
};

const Win32Case kWin32Cases[] = {
    {Win32Step::DxOpenDevice, true, 0, StepEnd::Done},
    {Win32Step::DxOpenDevice, false, win32_code::kNotSupported, StepEnd::NotAvailable},
    {Win32Step::DxOpenDevice, false, win32_code::kOpenFailed, StepEnd::Failed},
    {Win32Step::DxOpenDevice, false, 0, StepEnd::Failed},
    {Win32Step::SetPixelFormat, false, 0, StepEnd::Failed},
    {Win32Step::SetPixelFormat, false, win32_code::kNotSupported, StepEnd::Failed},
    {Win32Step::CreateContext, false, 0, StepEnd::Failed},
    {Win32Step::MakeCurrent, false, 0, StepEnd::Failed},
    {Win32Step::MakeCurrent, true, 0, StepEnd::Done},
};

struct PixelFormatCase {
    int format;
    bool described;
    uint32_t flags;
    StepEnd end;
};

const uint32_t kGlWindow = win32_code::kSupportOpenGl | win32_code::kDrawToWindow;

const PixelFormatCase kPixelFormatCases[] = {
    {0, false, 0, StepEnd::NotAvailable},
    {7, true, kGlWindow, StepEnd::Done},
    {7, true, kGlWindow | 0x1, StepEnd::Done},
    // ChoosePixelFormat's closest match without OpenGL, or not for a window.
    {7, true, win32_code::kDrawToWindow, StepEnd::NotAvailable},
    {7, true, win32_code::kSupportOpenGl, StepEnd::NotAvailable},
    {7, false, 0, StepEnd::Failed},
};

// HRESULTs as Windows numbers them: E_NOINTERFACE, E_NOTIMPL, E_INVALIDARG,
// DXGI_ERROR_UNSUPPORTED.
const int32_t kNoInterface = static_cast<int32_t>(0x80004002u);
const int32_t kNotImplemented = static_cast<int32_t>(0x80004001u);
const int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
const int32_t kUnsupported = static_cast<int32_t>(0x887A0004u);

struct FenceCase {
    FenceStep step;
    int32_t hresult;
    StepEnd end;
};

const FenceCase kFenceCases[] = {
    {FenceStep::LentInterfaces, 0, StepEnd::Done},
    {FenceStep::LentInterfaces, kNoInterface, StepEnd::NotAvailable},
    {FenceStep::CreateFence, kUnsupported, StepEnd::NotAvailable},
    {FenceStep::CreateFence, kInvalidArgument, StepEnd::NotAvailable},
    {FenceStep::CreateSharedHandle, kInvalidArgument, StepEnd::NotAvailable},
    {FenceStep::WaitAndSignal, kNotImplemented, StepEnd::NotAvailable},
    {FenceStep::WaitAndSignal, 1, StepEnd::Done},
    {FenceStep::OpenSharedFence, kInvalidArgument, StepEnd::Failed},
    {FenceStep::OpenSharedFence, kNotImplemented, StepEnd::Failed},
    {FenceStep::OpenSharedFence, 0, StepEnd::Done},
};

TEST(SharingVerdicts, VulkanSteps)
{
    for (const VulkanCase& row : kVulkanCases)
        EXPECT_EQ(stepEndName(vulkanStepEnd(row.step, row.result)), stepEndName(row.end))
            << "Vulkan step " << static_cast<int>(row.step) << ", VkResult " << row.result;
}

TEST(SharingVerdicts, Win32Steps)
{
    for (const Win32Case& row : kWin32Cases)
        EXPECT_EQ(stepEndName(win32StepEnd(row.step, row.succeeded, row.lastError)), stepEndName(row.end))
            << "Win32 step " << static_cast<int>(row.step) << (row.succeeded ? ", succeeded" : ", failed")
            << ", GetLastError " << row.lastError;
}

TEST(SharingVerdicts, PixelFormats)
{
    for (const PixelFormatCase& row : kPixelFormatCases)
        EXPECT_EQ(stepEndName(pixelFormatEnd(row.format, row.described, row.flags)), stepEndName(row.end))
            << "pixel format " << row.format << (row.described ? ", described" : ", not described")
            << ", flags 0x" << std::hex << row.flags;
}

TEST(SharingVerdicts, FenceSteps)
{
    for (const FenceCase& row : kFenceCases)
        EXPECT_EQ(stepEndName(fenceStepEnd(row.step, row.hresult)), stepEndName(row.end))
            << "fence step " << static_cast<int>(row.step) << ", HRESULT 0x" << std::hex
            << static_cast<uint32_t>(row.hresult);
}

} // namespace
