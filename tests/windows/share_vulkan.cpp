// A host on Vulkan, importing the interop texture's legacy shared handle
// (VK_KHR_external_memory_win32, handle type D3D11_TEXTURE_KMT) into an
// image of its own, on the physical device of the lent device's adapter.
// vulkan-1.dll is loaded at run time and every command comes through
// vkGetInstanceProcAddr and vkGetDeviceProcAddr, as a Java host's binding
// would, so that the program runs where there is no Vulkan at all.
// Where the lent device offers shared fences and the physical device can
// import them as timeline semaphores, the frames are ordered on the GPU
// (the fence recipe); elsewhere the host waits on the CPU for each side.
#include "sections.h"

#define VK_NO_PROTOTYPES
#define VK_USE_PLATFORM_WIN32_KHR
#include <vulkan/vulkan.h>

#include <dxgi.h>
#include <string.h>

#include <string>
#include <vector>

#include "program.h"
#include "report.h"
#include "share_fences.h"
#include "share_picture.h"
#include "share_verdicts.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

const char kPath[] = "Vulkan";
const char kFencePath[] = "Vulkan, fence recipe";
const char kCpuPath[] = "Vulkan, CPU-wait recipe";
const VkExternalSemaphoreHandleTypeFlagBits kFenceHandleType = VK_EXTERNAL_SEMAPHORE_HANDLE_TYPE_D3D11_FENCE_BIT;
// Frames the host may have in flight: each has its own staging region,
// command buffer and fence, waited for only when the slot comes round again.
const int kSlots = 3;

static_assert(vk_code::kSuccess == VK_SUCCESS && vk_code::kIncomplete == VK_INCOMPLETE &&
                  vk_code::kOutOfHostMemory == VK_ERROR_OUT_OF_HOST_MEMORY &&
                  vk_code::kOutOfDeviceMemory == VK_ERROR_OUT_OF_DEVICE_MEMORY &&
                  vk_code::kInitializationFailed == VK_ERROR_INITIALIZATION_FAILED &&
                  vk_code::kLayerNotPresent == VK_ERROR_LAYER_NOT_PRESENT &&
                  vk_code::kExtensionNotPresent == VK_ERROR_EXTENSION_NOT_PRESENT &&
                  vk_code::kFeatureNotPresent == VK_ERROR_FEATURE_NOT_PRESENT &&
                  vk_code::kIncompatibleDriver == VK_ERROR_INCOMPATIBLE_DRIVER &&
                  vk_code::kFormatNotSupported == VK_ERROR_FORMAT_NOT_SUPPORTED,
              "the verdict table numbers VkResult as the Vulkan headers do");

enum class Recipe { Fence, CpuWaits };
const VkFormat kFormat = VK_FORMAT_B8G8R8A8_UNORM; // DXGI_FORMAT_B8G8R8A8_UNORM, the context's format 87
const VkExternalMemoryHandleTypeFlagBits kHandleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_D3D11_TEXTURE_KMT_BIT;
const uint64_t kFenceTimeout = 10ull * 1000 * 1000 * 1000;

std::string resultText(VkResult result)
{
    return "VkResult " + std::to_string(static_cast<int>(result));
}

// A structure of the type it says it is, every other member zero.
template <typename Structure> Structure typed(VkStructureType type)
{
    Structure structure = {};
    structure.sType = type;
    return structure;
}

uint32_t minorVersion(uint32_t version)
{
    return VK_API_VERSION_MAJOR(version) > 1 ? 99u : VK_API_VERSION_MINOR(version);
}

bool hasExtension(const std::vector<VkExtensionProperties>& extensions, const char* name)
{
    for (const VkExtensionProperties& extension : extensions) {
        if (strcmp(extension.extensionName, name) == 0)
            return true;
    }
    return false;
}

class VulkanHost : public SharingHost {
public:
    explicit VulkanHost(Recipe recipe) : recipe_(recipe) {}
    ~VulkanHost() override
    {
        close();
        finish();
    }

    bool fencesOffered() const { return fencesOffered_; }
    bool fencesAsked() const { return fencesAsked_; }

    Step prepare(jlong context) override
    {
        ID3D11Device* lent = ferrowin.device(context);
        Step step = createInstance();
        if (step.kind == Step::Done)
            step = pickPhysicalDevice(lent);
        if (step.kind == Step::Done && recipe_ == Recipe::Fence)
            step = askFenceImport(lent);
        if (step.kind == Step::Done)
            step = askImageFormat();
        if (step.kind == Step::Done)
            step = createDevice();
        if (step.kind == Step::Done)
            step = createFrameObjects();
        if (step.kind == Step::Done && recipe_ == Recipe::Fence)
            step = importFences();
        return step;
    }

    // The image is made as the texture is: one mip level, one layer, one
    // sample, the same format; anything else is the library's fault.
    Step open(jlong context) override
    {
        const HANDLE handle = ferrowin.sharedHandle(context);
        ID3D11Texture2D* texture = ferrowin.interopTexture(context);
        if (!handle || !texture)
            return failed("the context lends no texture or no shared handle");
        D3D11_TEXTURE2D_DESC desc;
        texture->GetDesc(&desc);
        if (desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM || desc.MipLevels != 1 || desc.ArraySize != 1 ||
            desc.SampleDesc.Count != 1)
            return failed("the interop texture has format " + std::to_string(desc.Format) + ", " +
                          std::to_string(desc.MipLevels) + " mip level(s), " + std::to_string(desc.ArraySize) +
                          " layer(s) and " + std::to_string(desc.SampleDesc.Count) +
                          " sample(s); the image made for it has VK_FORMAT_B8G8R8A8_UNORM (format 87), one of each");
        width_ = desc.Width;
        height_ = desc.Height;
        Step step = ensureStaging(static_cast<VkDeviceSize>(width_) * height_ * 4);
        if (step.kind != Step::Done)
            return step;

        auto external = typed<VkExternalMemoryImageCreateInfo>(VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO);
        external.handleTypes = kHandleType;
        auto imageInfo = typed<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
        imageInfo.pNext = &external;
        imageInfo.imageType = VK_IMAGE_TYPE_2D;
        imageInfo.format = kFormat;
        imageInfo.extent = {width_, height_, 1};
        imageInfo.mipLevels = desc.MipLevels;
        imageInfo.arrayLayers = desc.ArraySize;
        imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
        imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
        imageInfo.usage = kUsage;
        imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        VkResult result = vkCreateImage_(device_, &imageInfo, nullptr, &image_);
        if (result != VK_SUCCESS) {
            image_ = VK_NULL_HANDLE;
            return failed("vkCreateImage with VkExternalMemoryImageCreateInfo(D3D11_TEXTURE_KMT): " +
                          resultText(result));
        }

        auto handleProperties =
            typed<VkMemoryWin32HandlePropertiesKHR>(VK_STRUCTURE_TYPE_MEMORY_WIN32_HANDLE_PROPERTIES_KHR);
        result = vkGetMemoryWin32HandlePropertiesKHR_(device_, kHandleType, handle, &handleProperties);
        if (result != VK_SUCCESS)
            return failed("vkGetMemoryWin32HandlePropertiesKHR(nGetSharedTextureHandle()): " + resultText(result));
        auto dedicatedRequirements = typed<VkMemoryDedicatedRequirements>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_REQUIREMENTS);
        auto requirements = typed<VkMemoryRequirements2>(VK_STRUCTURE_TYPE_MEMORY_REQUIREMENTS_2);
        requirements.pNext = &dedicatedRequirements;
        auto requirementsInfo = typed<VkImageMemoryRequirementsInfo2>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_REQUIREMENTS_INFO_2);
        requirementsInfo.image = image_;
        vkGetImageMemoryRequirements2_(device_, &requirementsInfo, &requirements);
        // Vulkan lets requiresDedicatedAllocation be true for an image of a
        // handle type the format query reported dedicated only, and false
        // everywhere else; it need not be true. The format query's answer is
        // what obliges the import to be dedicated, and it always is.
        if (!saidDedicated_)
            note("Vulkan host: VkMemoryDedicatedRequirements of the image: requiresDedicatedAllocation %s, "
                 "prefersDedicatedAllocation %s; the import is dedicated either way",
                 dedicatedRequirements.requiresDedicatedAllocation ? "true" : "false",
                 dedicatedRequirements.prefersDedicatedAllocation ? "true" : "false");
        saidDedicated_ = true;
        const uint32_t types = handleProperties.memoryTypeBits & requirements.memoryRequirements.memoryTypeBits;
        if (types == 0)
            return failed("no memory type is both the handle's (0x" + hexText(handleProperties.memoryTypeBits) +
                          ") and the image's (0x" + hexText(requirements.memoryRequirements.memoryTypeBits) + ")");
        uint32_t typeIndex = 0;
        while (!(types & (1u << typeIndex)))
            ++typeIndex;

        // The handle holds no reference of its own: the memory is the
        // library's texture for as long as that lives.
        auto dedicated = typed<VkMemoryDedicatedAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO);
        dedicated.image = image_;
        auto import = typed<VkImportMemoryWin32HandleInfoKHR>(VK_STRUCTURE_TYPE_IMPORT_MEMORY_WIN32_HANDLE_INFO_KHR);
        import.pNext = &dedicated;
        import.handleType = kHandleType;
        import.handle = handle;
        auto allocateInfo = typed<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        allocateInfo.pNext = &import;
        allocateInfo.allocationSize = requirements.memoryRequirements.size;
        allocateInfo.memoryTypeIndex = typeIndex;
        result = vkAllocateMemory_(device_, &allocateInfo, nullptr, &imported_);
        if (result != VK_SUCCESS) {
            imported_ = VK_NULL_HANDLE;
            return stepFrom(vulkanStepEnd(VulkanStep::AllocateImportedMemory, result),
                            "vkAllocateMemory with VkImportMemoryWin32HandleInfoKHR(D3D11_TEXTURE_KMT) and "
                            "VkMemoryDedicatedAllocateInfo: " +
                                resultText(result));
        }
        result = vkBindImageMemory_(device_, image_, imported_, 0);
        if (result != VK_SUCCESS)
            return failed("vkBindImageMemory of the imported memory: " + resultText(result));
        return done();
    }

    // Acquired from the external queue family, written, released to it
    // again. With fences, in one submit that waits for the library's last
    // value (the acquire behind the wait) and signals the host's next (the
    // release before the signal); with CPU waits, the submit's fence is
    // waited for, so that the writes are done before nPresent submits the
    // library's read.
    Step render(const SharePicture& picture) override
    {
        const int slot = frame_++ % kSlots;
        if (submitted_[slot]) {
            const VkResult waited = vkWaitForFences_(device_, 1, &fences_[slot], VK_TRUE, kFenceTimeout);
            if (waited != VK_SUCCESS)
                return failed("vkWaitForFences for the host's frame " + std::to_string(kSlots) + " before: " +
                              resultText(waited));
            const VkResult reset = vkResetFences_(device_, 1, &fences_[slot]);
            if (reset != VK_SUCCESS)
                return failed("vkResetFences of the host's frame " + std::to_string(kSlots) + " before: " +
                              resultText(reset));
            submitted_[slot] = false;
        }
        const std::vector<uint8_t> rows = textureRows(picture);
        if (rows.size() > frameSize_)
            return failed("the picture is larger than the staging buffer");
        const VkDeviceSize offset = static_cast<VkDeviceSize>(slot) * frameSize_;
        memcpy(static_cast<uint8_t*>(mapped_) + offset, rows.data(), rows.size());
        if (!stagingCoherent_) {
            auto range = typed<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
            range.memory = stagingMemory_;
            range.size = VK_WHOLE_SIZE;
            vkFlushMappedMemoryRanges_(device_, 1, &range);
        }
        const VkCommandBuffer commands = commands_[slot];
        auto begin = typed<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        VkResult result = vkBeginCommandBuffer_(commands, &begin);
        if (result != VK_SUCCESS)
            return failed("vkBeginCommandBuffer: " + resultText(result));

        // Every texel is written, so what the image held before is not kept.
        // The acquire's first scope is the stage the semaphore wait covers.
        auto acquire = typed<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        acquire.srcAccessMask = 0;
        acquire.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        acquire.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        acquire.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        acquire.srcQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
        acquire.dstQueueFamilyIndex = queueFamily_;
        acquire.image = image_;
        acquire.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        const VkPipelineStageFlags acquireStage =
            recipe_ == Recipe::Fence ? VK_PIPELINE_STAGE_TRANSFER_BIT : VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
        vkCmdPipelineBarrier_(commands, acquireStage, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                              &acquire);

        VkBufferImageCopy region = {};
        region.bufferOffset = offset;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), 1};
        vkCmdCopyBufferToImage_(commands, staging_, image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);

        VkImageMemoryBarrier release = acquire;
        release.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        release.dstAccessMask = 0;
        release.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        release.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        release.srcQueueFamilyIndex = queueFamily_;
        release.dstQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
        vkCmdPipelineBarrier_(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0,
                              nullptr, 0, nullptr, 1, &release);
        result = vkEndCommandBuffer_(commands);
        if (result != VK_SUCCESS)
            return failed("vkEndCommandBuffer: " + resultText(result));

        auto submit = typed<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        auto timeline = typed<VkTimelineSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO);
        const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_TRANSFER_BIT;
        const uint64_t hostValue = hostValue_ + 1;
        if (recipe_ == Recipe::Fence) {
            timeline.waitSemaphoreValueCount = 1;
            timeline.pWaitSemaphoreValues = &libraryValue_;
            timeline.signalSemaphoreValueCount = 1;
            timeline.pSignalSemaphoreValues = &hostValue;
            submit.pNext = &timeline;
            submit.waitSemaphoreCount = 1;
            submit.pWaitSemaphores = &librarySemaphore_;
            submit.pWaitDstStageMask = &waitStage;
            submit.signalSemaphoreCount = 1;
            submit.pSignalSemaphores = &hostSemaphore_;
        }
        result = vkQueueSubmit_(queue_, 1, &submit, fences_[slot]);
        if (result != VK_SUCCESS)
            return failed("vkQueueSubmit: " + resultText(result));
        submitted_[slot] = true;
        hostValue_ = hostValue;
        if (recipe_ == Recipe::Fence)
            return done();
        result = vkWaitForFences_(device_, 1, &fences_[slot], VK_TRUE, kFenceTimeout);
        if (result != VK_SUCCESS)
            return failed("vkWaitForFences after the frame's submit: " + resultText(result));
        result = vkResetFences_(device_, 1, &fences_[slot]);
        if (result != VK_SUCCESS)
            return failed("vkResetFences after the frame's submit: " + resultText(result));
        submitted_[slot] = false;
        return done();
    }

    Step present(jlong context) override
    {
        if (recipe_ == Recipe::CpuWaits)
            return SharingHost::present(context);
        return lentFences_.presentAfter(context, hostValue_, &libraryValue_);
    }

    // The library's draw was submitted on the lent device; with CPU waits
    // its completion is what keeps the next frame's acquire and write from
    // overtaking it.
    Step afterPresent(jlong context) override
    {
        return recipe_ == Recipe::CpuWaits ? waitForDevice(ferrowin.device(context), "the lent device") : done();
    }

    Step close() override
    {
        Step step = done();
        if (image_ && recipe_ == Recipe::Fence && lentFences_.made()) {
            step = lentFences_.libraryValueArrives("the library's fence");
            if (step.kind == Step::Done && librarySemaphore_)
                step = librarySemaphoreReached();
        }
        if (!device_ || !vkDeviceWaitIdle_ || !vkDestroyImage_ || !vkFreeMemory_)
            return step;
        vkDeviceWaitIdle_(device_);
        // The idle device signalled every submitted frame's fence; a submit
        // after the resize takes an unsignalled one only.
        for (int slot = 0; slot < kSlots; ++slot) {
            if (!submitted_[slot])
                continue;
            const VkResult reset = vkResetFences_(device_, 1, &fences_[slot]);
            if (reset != VK_SUCCESS && step.kind == Step::Done)
                step = failed("vkResetFences of a frame's fence once the device was idle: " + resultText(reset));
            submitted_[slot] = false;
        }
        if (image_)
            vkDestroyImage_(device_, image_, nullptr);
        image_ = VK_NULL_HANDLE;
        if (imported_)
            vkFreeMemory_(device_, imported_, nullptr);
        imported_ = VK_NULL_HANDLE;
        return step;
    }

    // Only what was made; a device whose commands could not all be had is
    // let go of with what it has. The fences' handles are the lent side's,
    // which closes them: an importer never does.
    Step finish() override
    {
        if (device_ && vkDestroyDevice_) {
            if (vkDeviceWaitIdle_)
                vkDeviceWaitIdle_(device_);
            for (VkFence& fence : fences_) {
                if (fence && vkDestroyFence_)
                    vkDestroyFence_(device_, fence, nullptr);
                fence = VK_NULL_HANDLE;
            }
            for (VkSemaphore* semaphore : {&hostSemaphore_, &librarySemaphore_}) {
                if (*semaphore && vkDestroySemaphore_)
                    vkDestroySemaphore_(device_, *semaphore, nullptr);
                *semaphore = VK_NULL_HANDLE;
            }
            if (pool_ && vkDestroyCommandPool_)
                vkDestroyCommandPool_(device_, pool_, nullptr);
            if (staging_ && vkDestroyBuffer_)
                vkDestroyBuffer_(device_, staging_, nullptr);
            if (stagingMemory_ && vkFreeMemory_)
                vkFreeMemory_(device_, stagingMemory_, nullptr);
            vkDestroyDevice_(device_, nullptr);
        }
        pool_ = VK_NULL_HANDLE;
        staging_ = VK_NULL_HANDLE;
        stagingMemory_ = VK_NULL_HANDLE;
        device_ = VK_NULL_HANDLE;
        if (instance_ && vkDestroyInstance_)
            vkDestroyInstance_(instance_, nullptr);
        instance_ = VK_NULL_HANDLE;
        if (loader_)
            FreeLibrary(loader_);
        loader_ = nullptr;
        lentFences_.release();
        return done();
    }

    // Whether the adapter's Vulkan device lists the extension DXVK needs to
    // export a semaphore as a D3D11 fence.
    std::string semaphoreExportGap(ID3D11Device* lent)
    {
        saidDevice_ = true;
        Step step = createInstance();
        if (step.kind == Step::Done)
            step = pickPhysicalDevice(lent);
        if (step.kind != Step::Done)
            return "the adapter's Vulkan device, which DXVK makes them on, could not be asked: " + step.text;
        std::vector<VkExtensionProperties> offered;
        step = deviceExtensionsOffered(&offered);
        if (step.kind != Step::Done)
            return "the adapter's Vulkan device, which DXVK makes them on, could not be asked: " + step.text;
        if (!hasExtension(offered, VK_KHR_EXTERNAL_SEMAPHORE_WIN32_EXTENSION_NAME))
            return "DXVK makes shared fences from Vulkan semaphores exported as D3D11 fences, and the adapter's "
                   "Vulkan device has no VK_KHR_external_semaphore_win32, without which DXVK's CreateSharedHandle "
                   "calls a command it never loaded and the process ends";
        return std::string();
    }

private:
    // The host's own wait, on the CPU, for the library's last value, as a
    // Vulkan host makes it before it destroys the image.
    Step librarySemaphoreReached()
    {
        auto wait = typed<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
        wait.semaphoreCount = 1;
        wait.pSemaphores = &librarySemaphore_;
        wait.pValues = &libraryValue_;
        const VkResult result = vkWaitSemaphores_(device_, &wait, kFenceTimeout);
        if (result == VK_SUCCESS)
            return done();
        return failed("vkWaitSemaphores for the library's value " + std::to_string(libraryValue_) +
                      (result == VK_TIMEOUT ? " timed out after 10 s" : ": " + resultText(result)));
    }

    static const VkImageUsageFlags kUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

    template <typename Function> bool instanceCommand(const char* name, Function* function)
    {
        *function = reinterpret_cast<Function>(vkGetInstanceProcAddr_(instance_, name));
        return *function != nullptr;
    }

    template <typename Function> bool deviceCommand(const char* name, Function* function)
    {
        *function = reinterpret_cast<Function>(vkGetDeviceProcAddr_(device_, name));
        return *function != nullptr;
    }

    // The instance asks for the highest version up to 1.2 the loader offers:
    // 1.1 has the queries in its core, 1.2 timeline semaphores. A 1.0 loader
    // needs the instance extensions they came from.
    Step createInstance()
    {
        loader_ = LoadLibraryW(L"vulkan-1.dll");
        if (!loader_)
            return missing("vulkan-1.dll: LoadLibrary failed with error " + std::to_string(GetLastError()));
        vkGetInstanceProcAddr_ = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
            reinterpret_cast<void*>(GetProcAddress(loader_, "vkGetInstanceProcAddr")));
        if (!vkGetInstanceProcAddr_)
            return missing("vkGetInstanceProcAddr in vulkan-1.dll");
        PFN_vkEnumerateInstanceVersion enumerateVersion = nullptr;
        PFN_vkEnumerateInstanceExtensionProperties enumerateExtensions = nullptr;
        PFN_vkCreateInstance createInstanceCommand = nullptr;
        instanceCommand("vkEnumerateInstanceVersion", &enumerateVersion);
        if (!instanceCommand("vkEnumerateInstanceExtensionProperties", &enumerateExtensions) ||
            !instanceCommand("vkCreateInstance", &createInstanceCommand))
            return missing("vkCreateInstance through vkGetInstanceProcAddr");
        uint32_t version = VK_API_VERSION_1_0;
        if (enumerateVersion && enumerateVersion(&version) != VK_SUCCESS)
            version = VK_API_VERSION_1_0;
        uint32_t count = 0;
        VkResult listed = enumerateExtensions(nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> offered(count);
        if (listed == VK_SUCCESS && count)
            listed = enumerateExtensions(nullptr, &count, offered.data());
        if (vulkanStepEnd(VulkanStep::EnumerateExtensions, listed) != StepEnd::Done)
            return stepFrom(vulkanStepEnd(VulkanStep::EnumerateExtensions, listed),
                            "vkEnumerateInstanceExtensionProperties: " + resultText(listed));
        offered.resize(count);
        std::vector<const char*> wanted;
        const uint32_t minor = minorVersion(version);
        for (const char* name : {VK_KHR_GET_PHYSICAL_DEVICE_PROPERTIES_2_EXTENSION_NAME,
                                 VK_KHR_EXTERNAL_MEMORY_CAPABILITIES_EXTENSION_NAME}) {
            if (hasExtension(offered, name))
                wanted.push_back(name);
            else if (minor < 1)
                return missing(std::string("instance extension ") + name + " (a Vulkan 1.0 loader without it)");
        }
        useKhrNames_ = wanted.size() == 2;
        semaphoreCapabilitiesKhr_ = hasExtension(offered, VK_KHR_EXTERNAL_SEMAPHORE_CAPABILITIES_EXTENSION_NAME);
        if (semaphoreCapabilitiesKhr_)
            wanted.push_back(VK_KHR_EXTERNAL_SEMAPHORE_CAPABILITIES_EXTENSION_NAME);

        instanceVersion_ = minor >= 2 ? VK_API_VERSION_1_2 : minor == 1 ? VK_API_VERSION_1_1 : VK_API_VERSION_1_0;
        auto application = typed<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
        application.pApplicationName = "ferrowin-check";
        application.apiVersion = instanceVersion_;
        auto info = typed<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
        info.pApplicationInfo = &application;
        info.enabledExtensionCount = static_cast<uint32_t>(wanted.size());
        info.ppEnabledExtensionNames = wanted.data();
        const VkResult result = createInstanceCommand(&info, nullptr, &instance_);
        if (result != VK_SUCCESS) {
            instance_ = VK_NULL_HANDLE;
            return stepFrom(vulkanStepEnd(VulkanStep::CreateInstance, result),
                            "vkCreateInstance for Vulkan 1." + std::to_string(minorVersion(instanceVersion_)) +
                                ", which vkEnumerateInstanceVersion offered: " + resultText(result));
        }
        const bool bound =
            instanceCommand("vkDestroyInstance", &vkDestroyInstance_) &&
            instanceCommand("vkEnumeratePhysicalDevices", &vkEnumeratePhysicalDevices_) &&
            instanceCommand("vkGetPhysicalDeviceProperties", &vkGetPhysicalDeviceProperties_) &&
            instanceCommand("vkGetPhysicalDeviceQueueFamilyProperties", &vkGetPhysicalDeviceQueueFamilyProperties_) &&
            instanceCommand("vkGetPhysicalDeviceMemoryProperties", &vkGetPhysicalDeviceMemoryProperties_) &&
            instanceCommand("vkEnumerateDeviceExtensionProperties", &vkEnumerateDeviceExtensionProperties_) &&
            instanceCommand("vkCreateDevice", &vkCreateDevice_) &&
            instanceCommand("vkGetDeviceProcAddr", &vkGetDeviceProcAddr_) &&
            instanceCommand(useKhrNames_ ? "vkGetPhysicalDeviceProperties2KHR" : "vkGetPhysicalDeviceProperties2",
                            &vkGetPhysicalDeviceProperties2_) &&
            instanceCommand(useKhrNames_ ? "vkGetPhysicalDeviceFeatures2KHR" : "vkGetPhysicalDeviceFeatures2",
                            &vkGetPhysicalDeviceFeatures2_) &&
            instanceCommand(useKhrNames_ ? "vkGetPhysicalDeviceImageFormatProperties2KHR"
                                         : "vkGetPhysicalDeviceImageFormatProperties2",
                            &vkGetPhysicalDeviceImageFormatProperties2_);
        if (!bound)
            return failed("an instance command the instance offers is missing from vkGetInstanceProcAddr");
        if (semaphoreCapabilitiesKhr_)
            instanceCommand("vkGetPhysicalDeviceExternalSemaphorePropertiesKHR",
                            &vkGetPhysicalDeviceExternalSemaphoreProperties_);
        else if (minor >= 1)
            instanceCommand("vkGetPhysicalDeviceExternalSemaphoreProperties",
                            &vkGetPhysicalDeviceExternalSemaphoreProperties_);
        return done();
    }

    Step pickPhysicalDevice(ID3D11Device* lent)
    {
        DXGI_ADAPTER_DESC adapterDesc = {};
        const HRESULT hr = lentAdapterDesc(lent, &adapterDesc);
        if (FAILED(hr))
            return failed("the lent device's adapter and its DXGI_ADAPTER_DESC: " + hresultText(hr));
        uint8_t adapterLuid[VK_LUID_SIZE];
        static_assert(sizeof adapterDesc.AdapterLuid == VK_LUID_SIZE, "a LUID is eight bytes in both APIs");
        memcpy(adapterLuid, &adapterDesc.AdapterLuid, VK_LUID_SIZE);

        uint32_t count = 0;
        VkResult result = vkEnumeratePhysicalDevices_(instance_, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        if (result == VK_SUCCESS && count)
            result = vkEnumeratePhysicalDevices_(instance_, &count, devices.data());
        if (vulkanStepEnd(VulkanStep::EnumeratePhysicalDevices, result) != StepEnd::Done)
            return stepFrom(vulkanStepEnd(VulkanStep::EnumeratePhysicalDevices, result),
                            "vkEnumeratePhysicalDevices: " + resultText(result));
        devices.resize(count);
        std::string seen;
        for (VkPhysicalDevice candidate : devices) {
            auto ids = typed<VkPhysicalDeviceIDProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES);
            auto properties = typed<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
            properties.pNext = &ids;
            vkGetPhysicalDeviceProperties2_(candidate, &properties);
            seen += std::string(seen.empty() ? "" : "; ") + properties.properties.deviceName + " " +
                    (ids.deviceLUIDValid ? "LUID " + luidText(ids.deviceLUID) : std::string("without a LUID"));
            if (ids.deviceLUIDValid && memcmp(ids.deviceLUID, adapterLuid, VK_LUID_SIZE) == 0) {
                physical_ = candidate;
                const uint32_t deviceVersion = properties.properties.apiVersion;
                // What the device may be used as is the smaller of the two.
                version_ = minorVersion(deviceVersion) < minorVersion(instanceVersion_) ? deviceVersion
                                                                                         : instanceVersion_;
                if (!saidDevice_)
                    note("Vulkan host: %s has the LUID %s of the lent device's adapter; Vulkan 1.%u (the instance "
                         "1.%u, the device 1.%u)",
                         properties.properties.deviceName, luidText(adapterLuid).c_str(), minorVersion(version_),
                         minorVersion(instanceVersion_), minorVersion(deviceVersion));
                saidDevice_ = true;
                return done();
            }
        }
        return missing("a physical device whose VkPhysicalDeviceIDProperties::deviceLUID is the adapter's LUID " +
                       luidText(adapterLuid) + " (" + std::to_string(count) + " physical device(s)" +
                       (seen.empty() ? "" : ": " + seen) + ")");
    }

    // A list that could not be had is a failure, not a device without the
    // extensions.
    Step deviceExtensionsOffered(std::vector<VkExtensionProperties>* offered)
    {
        uint32_t count = 0;
        VkResult result = vkEnumerateDeviceExtensionProperties_(physical_, nullptr, &count, nullptr);
        offered->assign(count, VkExtensionProperties {});
        if (result == VK_SUCCESS && count)
            result = vkEnumerateDeviceExtensionProperties_(physical_, nullptr, &count, offered->data());
        if (vulkanStepEnd(VulkanStep::EnumerateExtensions, result) != StepEnd::Done)
            return stepFrom(vulkanStepEnd(VulkanStep::EnumerateExtensions, result),
                            "vkEnumerateDeviceExtensionProperties: " + resultText(result));
        offered->resize(count);
        return done();
    }

    // Whether the fences the lent device offers can order this host's
    // frames: timeline semaphores, the import extension, the importable bit
    // for a timeline semaphore of the D3D11 fence handle type; then the lent
    // device's two shared fences. What is missing is named.
    Step askFenceImport(ID3D11Device* lent)
    {
        fencesAsked_ = true;
        std::vector<VkExtensionProperties> offered;
        const Step listed = deviceExtensionsOffered(&offered);
        if (listed.kind != Step::Done)
            return listed;
        const bool core12 = minorVersion(version_) >= 2;
        if (!core12) {
            if (!hasExtension(offered, VK_KHR_TIMELINE_SEMAPHORE_EXTENSION_NAME))
                return missing("timeline semaphores: neither Vulkan 1.2 (this device is used as 1." +
                               std::to_string(minorVersion(version_)) + ") nor VK_KHR_timeline_semaphore");
            fenceExtensions_.push_back(VK_KHR_TIMELINE_SEMAPHORE_EXTENSION_NAME);
        }
        if (minorVersion(version_) < 1) {
            if (!semaphoreCapabilitiesKhr_)
                return missing("instance extension VK_KHR_external_semaphore_capabilities (Vulkan 1.0)");
            if (!hasExtension(offered, VK_KHR_EXTERNAL_SEMAPHORE_EXTENSION_NAME))
                return missing("device extension VK_KHR_external_semaphore (Vulkan 1.0)");
            fenceExtensions_.push_back(VK_KHR_EXTERNAL_SEMAPHORE_EXTENSION_NAME);
        }
        if (!hasExtension(offered, VK_KHR_EXTERNAL_SEMAPHORE_WIN32_EXTENSION_NAME))
            return missing("device extension VK_KHR_external_semaphore_win32");
        fenceExtensions_.push_back(VK_KHR_EXTERNAL_SEMAPHORE_WIN32_EXTENSION_NAME);
        if (!vkGetPhysicalDeviceExternalSemaphoreProperties_)
            return failed("vkGetPhysicalDeviceExternalSemaphoreProperties is missing from vkGetInstanceProcAddr");

        auto timelineFeatures =
            typed<VkPhysicalDeviceTimelineSemaphoreFeatures>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES);
        auto features = typed<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
        features.pNext = &timelineFeatures;
        vkGetPhysicalDeviceFeatures2_(physical_, &features);
        if (!timelineFeatures.timelineSemaphore)
            return missing("VkPhysicalDeviceTimelineSemaphoreFeatures::timelineSemaphore is false");

        auto semaphoreType = typed<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
        semaphoreType.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
        auto semaphoreInfo =
            typed<VkPhysicalDeviceExternalSemaphoreInfo>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_SEMAPHORE_INFO);
        semaphoreInfo.pNext = &semaphoreType;
        semaphoreInfo.handleType = kFenceHandleType;
        auto semaphoreProperties =
            typed<VkExternalSemaphoreProperties>(VK_STRUCTURE_TYPE_EXTERNAL_SEMAPHORE_PROPERTIES);
        vkGetPhysicalDeviceExternalSemaphoreProperties_(physical_, &semaphoreInfo, &semaphoreProperties);
        if (!(semaphoreProperties.externalSemaphoreFeatures & VK_EXTERNAL_SEMAPHORE_FEATURE_IMPORTABLE_BIT))
            return missing("vkGetPhysicalDeviceExternalSemaphoreProperties: timeline semaphores of handle type "
                           "D3D11_FENCE are not importable");

        Step step = lentFences_.make(lent, true);
        if (step.kind != Step::Done)
            return step;
        fencesOffered_ = true;
        libraryValue_ = lentFences_.libraryValue();
        return done();
    }

    // The device extension first: without it the format query below has no
    // handle type to answer for. The import is dedicated, as the handle type
    // requires, so a 1.0 device needs the extensions dedicated allocation
    // came from.
    Step askImageFormat()
    {
        std::vector<VkExtensionProperties> offered;
        const Step listed = deviceExtensionsOffered(&offered);
        if (listed.kind != Step::Done)
            return listed;
        const bool device11 = minorVersion(version_) >= 1;
        for (const char* name : {VK_KHR_EXTERNAL_MEMORY_EXTENSION_NAME, VK_KHR_EXTERNAL_MEMORY_WIN32_EXTENSION_NAME}) {
            if (hasExtension(offered, name))
                deviceExtensions_.push_back(name);
            else if (strcmp(name, VK_KHR_EXTERNAL_MEMORY_EXTENSION_NAME) != 0 || !device11)
                return missing(std::string("device extension ") + name);
        }
        requirements2Khr_ = hasExtension(offered, VK_KHR_GET_MEMORY_REQUIREMENTS_2_EXTENSION_NAME);
        for (const char* name :
             {VK_KHR_GET_MEMORY_REQUIREMENTS_2_EXTENSION_NAME, VK_KHR_DEDICATED_ALLOCATION_EXTENSION_NAME}) {
            if (hasExtension(offered, name))
                deviceExtensions_.push_back(name);
            else if (!device11)
                return missing(std::string("device extension ") + name + ", which a dedicated import needs on "
                                                                         "Vulkan 1.0");
        }

        auto externalInfo = typed<VkPhysicalDeviceExternalImageFormatInfo>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_IMAGE_FORMAT_INFO);
        externalInfo.handleType = kHandleType;
        auto formatInfo =
            typed<VkPhysicalDeviceImageFormatInfo2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_IMAGE_FORMAT_INFO_2);
        formatInfo.pNext = &externalInfo;
        formatInfo.format = kFormat;
        formatInfo.type = VK_IMAGE_TYPE_2D;
        formatInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
        formatInfo.usage = kUsage;
        auto externalProperties =
            typed<VkExternalImageFormatProperties>(VK_STRUCTURE_TYPE_EXTERNAL_IMAGE_FORMAT_PROPERTIES);
        auto properties = typed<VkImageFormatProperties2>(VK_STRUCTURE_TYPE_IMAGE_FORMAT_PROPERTIES_2);
        properties.pNext = &externalProperties;
        const VkResult result = vkGetPhysicalDeviceImageFormatProperties2_(physical_, &formatInfo, &properties);
        if (result != VK_SUCCESS)
            return stepFrom(vulkanStepEnd(VulkanStep::ImageFormatProperties, result),
                            "vkGetPhysicalDeviceImageFormatProperties2 for VK_FORMAT_B8G8R8A8_UNORM images of handle "
                            "type D3D11_TEXTURE_KMT: " +
                                resultText(result));
        const VkExternalMemoryFeatureFlags features =
            externalProperties.externalMemoryProperties.externalMemoryFeatures;
        if (!(features & VK_EXTERNAL_MEMORY_FEATURE_IMPORTABLE_BIT))
            return missing("vkGetPhysicalDeviceImageFormatProperties2: handle type D3D11_TEXTURE_KMT is not "
                           "importable in VK_FORMAT_B8G8R8A8_UNORM");
        if (!(features & VK_EXTERNAL_MEMORY_FEATURE_DEDICATED_ONLY_BIT))
            return failed("vkGetPhysicalDeviceImageFormatProperties2: handle type D3D11_TEXTURE_KMT is importable "
                          "but not reported dedicated only, as Vulkan requires of that handle type");
        note("Vulkan host: D3D11_TEXTURE_KMT images are importable, dedicated only");
        return done();
    }

    Step createDevice()
    {
        uint32_t count = 0;
        vkGetPhysicalDeviceQueueFamilyProperties_(physical_, &count, nullptr);
        std::vector<VkQueueFamilyProperties> families(count);
        vkGetPhysicalDeviceQueueFamilyProperties_(physical_, &count, families.data());
        bool found = false;
        for (uint32_t family = 0; family < count && !found; ++family) {
            if (families[family].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_TRANSFER_BIT)) {
                queueFamily_ = family;
                found = true;
            }
        }
        if (!found)
            return failed("the physical device has no queue family with graphics or transfer");
        const float priority = 1.0f;
        auto queueInfo = typed<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
        queueInfo.queueFamilyIndex = queueFamily_;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        std::vector<const char*> extensions = deviceExtensions_;
        extensions.insert(extensions.end(), fenceExtensions_.begin(), fenceExtensions_.end());
        auto timelineFeatures =
            typed<VkPhysicalDeviceTimelineSemaphoreFeatures>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES);
        timelineFeatures.timelineSemaphore = VK_TRUE;
        auto info = typed<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
        info.pNext = recipe_ == Recipe::Fence ? &timelineFeatures : nullptr;
        info.queueCreateInfoCount = 1;
        info.pQueueCreateInfos = &queueInfo;
        info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
        info.ppEnabledExtensionNames = extensions.data();
        const VkResult result = vkCreateDevice_(physical_, &info, nullptr, &device_);
        if (result != VK_SUCCESS) {
            device_ = VK_NULL_HANDLE;
            return stepFrom(vulkanStepEnd(VulkanStep::CreateDevice, result),
                            std::string("vkCreateDevice with VK_KHR_external_memory_win32") +
                                (recipe_ == Recipe::Fence ? ", VK_KHR_external_semaphore_win32 and timelineSemaphore"
                                                          : "") +
                                ": " + resultText(result));
        }
        bool bound =
            deviceCommand("vkDestroyDevice", &vkDestroyDevice_) &&
            deviceCommand("vkDeviceWaitIdle", &vkDeviceWaitIdle_) &&
            deviceCommand("vkGetDeviceQueue", &vkGetDeviceQueue_) && deviceCommand("vkCreateImage", &vkCreateImage_) &&
            deviceCommand("vkDestroyImage", &vkDestroyImage_) &&
            deviceCommand(requirements2Khr_ ? "vkGetImageMemoryRequirements2KHR" : "vkGetImageMemoryRequirements2",
                          &vkGetImageMemoryRequirements2_) &&
            deviceCommand("vkGetMemoryWin32HandlePropertiesKHR", &vkGetMemoryWin32HandlePropertiesKHR_) &&
            deviceCommand("vkAllocateMemory", &vkAllocateMemory_) && deviceCommand("vkFreeMemory", &vkFreeMemory_) &&
            deviceCommand("vkBindImageMemory", &vkBindImageMemory_) &&
            deviceCommand("vkCreateBuffer", &vkCreateBuffer_) && deviceCommand("vkDestroyBuffer", &vkDestroyBuffer_) &&
            deviceCommand("vkGetBufferMemoryRequirements", &vkGetBufferMemoryRequirements_) &&
            deviceCommand("vkBindBufferMemory", &vkBindBufferMemory_) && deviceCommand("vkMapMemory", &vkMapMemory_) &&
            deviceCommand("vkFlushMappedMemoryRanges", &vkFlushMappedMemoryRanges_) &&
            deviceCommand("vkCreateCommandPool", &vkCreateCommandPool_) &&
            deviceCommand("vkDestroyCommandPool", &vkDestroyCommandPool_) &&
            deviceCommand("vkAllocateCommandBuffers", &vkAllocateCommandBuffers_) &&
            deviceCommand("vkBeginCommandBuffer", &vkBeginCommandBuffer_) &&
            deviceCommand("vkEndCommandBuffer", &vkEndCommandBuffer_) &&
            deviceCommand("vkCmdPipelineBarrier", &vkCmdPipelineBarrier_) &&
            deviceCommand("vkCmdCopyBufferToImage", &vkCmdCopyBufferToImage_) &&
            deviceCommand("vkQueueSubmit", &vkQueueSubmit_) && deviceCommand("vkCreateFence", &vkCreateFence_) &&
            deviceCommand("vkDestroyFence", &vkDestroyFence_) && deviceCommand("vkWaitForFences", &vkWaitForFences_) &&
            deviceCommand("vkResetFences", &vkResetFences_);
        if (bound && recipe_ == Recipe::Fence)
            bound = deviceCommand("vkCreateSemaphore", &vkCreateSemaphore_) &&
                    deviceCommand("vkDestroySemaphore", &vkDestroySemaphore_) &&
                    deviceCommand("vkImportSemaphoreWin32HandleKHR", &vkImportSemaphoreWin32HandleKHR_) &&
                    deviceCommand(minorVersion(version_) >= 2 ? "vkWaitSemaphores" : "vkWaitSemaphoresKHR",
                                  &vkWaitSemaphores_);
        if (!bound)
            return failed("a device command is missing from vkGetDeviceProcAddr");
        vkGetDeviceQueue_(device_, queueFamily_, 0, &queue_);
        return done();
    }

    // A host-visible buffer the pictures are copied from: one region per
    // slot, each as large as the texture; made again when a texture is
    // larger.
    Step ensureStaging(VkDeviceSize frameSize)
    {
        if (staging_ && frameSize_ >= frameSize)
            return done();
        if (staging_)
            vkDestroyBuffer_(device_, staging_, nullptr);
        staging_ = VK_NULL_HANDLE;
        if (stagingMemory_)
            vkFreeMemory_(device_, stagingMemory_, nullptr);
        stagingMemory_ = VK_NULL_HANDLE;
        frameSize_ = frameSize;
        auto bufferInfo = typed<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        bufferInfo.size = frameSize * kSlots;
        bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        VkResult result = vkCreateBuffer_(device_, &bufferInfo, nullptr, &staging_);
        if (result != VK_SUCCESS) {
            staging_ = VK_NULL_HANDLE;
            return failed("vkCreateBuffer of the staging buffer: " + resultText(result));
        }
        VkMemoryRequirements requirements = {};
        vkGetBufferMemoryRequirements_(device_, staging_, &requirements);
        VkPhysicalDeviceMemoryProperties memory = {};
        vkGetPhysicalDeviceMemoryProperties_(physical_, &memory);
        uint32_t typeIndex = memory.memoryTypeCount;
        for (uint32_t type = 0; type < memory.memoryTypeCount && typeIndex == memory.memoryTypeCount; ++type) {
            if ((requirements.memoryTypeBits & (1u << type)) &&
                (memory.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT))
                typeIndex = type;
        }
        if (typeIndex == memory.memoryTypeCount)
            return failed("no host-visible memory type for the staging buffer");
        stagingCoherent_ = (memory.memoryTypes[typeIndex].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
        auto allocateInfo = typed<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        allocateInfo.allocationSize = requirements.size;
        allocateInfo.memoryTypeIndex = typeIndex;
        result = vkAllocateMemory_(device_, &allocateInfo, nullptr, &stagingMemory_);
        if (result != VK_SUCCESS) {
            stagingMemory_ = VK_NULL_HANDLE;
            return failed("vkAllocateMemory of the staging buffer: " + resultText(result));
        }
        result = vkBindBufferMemory_(device_, staging_, stagingMemory_, 0);
        if (result == VK_SUCCESS)
            result = vkMapMemory_(device_, stagingMemory_, 0, VK_WHOLE_SIZE, 0, &mapped_);
        if (result != VK_SUCCESS)
            return failed("the staging buffer's memory: " + resultText(result));
        return done();
    }

    // A command buffer and a fence for each slot.
    Step createFrameObjects()
    {
        VkResult result = VK_SUCCESS;
        auto poolInfo = typed<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
        poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        poolInfo.queueFamilyIndex = queueFamily_;
        result = vkCreateCommandPool_(device_, &poolInfo, nullptr, &pool_);
        if (result != VK_SUCCESS) {
            pool_ = VK_NULL_HANDLE;
            return failed("vkCreateCommandPool: " + resultText(result));
        }
        auto commandsInfo = typed<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        commandsInfo.commandPool = pool_;
        commandsInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        commandsInfo.commandBufferCount = kSlots;
        result = vkAllocateCommandBuffers_(device_, &commandsInfo, commands_);
        if (result != VK_SUCCESS)
            return failed("vkAllocateCommandBuffers: " + resultText(result));
        auto fenceInfo = typed<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
        for (VkFence& fence : fences_) {
            result = vkCreateFence_(device_, &fenceInfo, nullptr, &fence);
            if (result != VK_SUCCESS) {
                fence = VK_NULL_HANDLE;
                return failed("vkCreateFence: " + resultText(result));
            }
        }
        return done();
    }

    // Each of the lent device's fences in a timeline semaphore of its own: a
    // permanent import (flags 0) of its NT handle, by handle, not by name.
    Step importFences()
    {
        for (VkSemaphore* semaphore : {&hostSemaphore_, &librarySemaphore_}) {
            auto type = typed<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
            type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
            type.initialValue = 0;
            auto info = typed<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
            info.pNext = &type;
            const VkResult result = vkCreateSemaphore_(device_, &info, nullptr, semaphore);
            if (result != VK_SUCCESS) {
                *semaphore = VK_NULL_HANDLE;
                return failed("vkCreateSemaphore of a timeline semaphore: " + resultText(result));
            }
        }
        const struct {
            VkSemaphore semaphore;
            HANDLE handle;
            const char* which;
        } imports[] = {{hostSemaphore_, lentFences_.hostHandle(), "the host's fence"},
                       {librarySemaphore_, lentFences_.libraryHandle(), "the library's fence"}};
        for (const auto& entry : imports) {
            auto import =
                typed<VkImportSemaphoreWin32HandleInfoKHR>(VK_STRUCTURE_TYPE_IMPORT_SEMAPHORE_WIN32_HANDLE_INFO_KHR);
            import.semaphore = entry.semaphore;
            import.flags = 0;
            import.handleType = kFenceHandleType;
            import.handle = entry.handle;
            import.name = nullptr;
            const VkResult result = vkImportSemaphoreWin32HandleKHR_(device_, &import);
            if (result != VK_SUCCESS)
                return stepFrom(vulkanStepEnd(VulkanStep::ImportSemaphore, result),
                                std::string("vkImportSemaphoreWin32HandleKHR(D3D11_FENCE) of ") + entry.which + ": " +
                                    resultText(result));
        }
        return done();
    }

    Recipe recipe_;
    bool fencesAsked_ = false;
    bool fencesOffered_ = false;
    bool saidDevice_ = false;
    bool saidDedicated_ = false;
    LentFences lentFences_;
    HMODULE loader_ = nullptr;
    bool useKhrNames_ = false;
    bool semaphoreCapabilitiesKhr_ = false;
    bool requirements2Khr_ = false;
    uint32_t instanceVersion_ = VK_API_VERSION_1_0;
    uint32_t version_ = VK_API_VERSION_1_0;
    std::vector<const char*> deviceExtensions_;
    std::vector<const char*> fenceExtensions_;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkPhysicalDevice physical_ = VK_NULL_HANDLE;
    VkDevice device_ = VK_NULL_HANDLE;
    uint32_t queueFamily_ = 0;
    VkQueue queue_ = VK_NULL_HANDLE;
    VkImage image_ = VK_NULL_HANDLE;
    VkDeviceMemory imported_ = VK_NULL_HANDLE;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    VkBuffer staging_ = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory_ = VK_NULL_HANDLE;
    VkDeviceSize frameSize_ = 0;
    bool stagingCoherent_ = false;
    void* mapped_ = nullptr;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkCommandBuffer commands_[kSlots] = {};
    VkFence fences_[kSlots] = {};
    bool submitted_[kSlots] = {};
    int frame_ = 0;
    VkSemaphore hostSemaphore_ = VK_NULL_HANDLE;
    VkSemaphore librarySemaphore_ = VK_NULL_HANDLE;
    uint64_t hostValue_ = 0;
    uint64_t libraryValue_ = 0;

    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr_ = nullptr;
    PFN_vkDestroyInstance vkDestroyInstance_ = nullptr;
    PFN_vkEnumeratePhysicalDevices vkEnumeratePhysicalDevices_ = nullptr;
    PFN_vkGetPhysicalDeviceProperties vkGetPhysicalDeviceProperties_ = nullptr;
    PFN_vkGetPhysicalDeviceProperties2 vkGetPhysicalDeviceProperties2_ = nullptr;
    PFN_vkGetPhysicalDeviceFeatures2 vkGetPhysicalDeviceFeatures2_ = nullptr;
    PFN_vkGetPhysicalDeviceImageFormatProperties2 vkGetPhysicalDeviceImageFormatProperties2_ = nullptr;
    PFN_vkGetPhysicalDeviceExternalSemaphoreProperties vkGetPhysicalDeviceExternalSemaphoreProperties_ = nullptr;
    PFN_vkGetPhysicalDeviceQueueFamilyProperties vkGetPhysicalDeviceQueueFamilyProperties_ = nullptr;
    PFN_vkGetPhysicalDeviceMemoryProperties vkGetPhysicalDeviceMemoryProperties_ = nullptr;
    PFN_vkEnumerateDeviceExtensionProperties vkEnumerateDeviceExtensionProperties_ = nullptr;
    PFN_vkCreateDevice vkCreateDevice_ = nullptr;
    PFN_vkGetDeviceProcAddr vkGetDeviceProcAddr_ = nullptr;
    PFN_vkDestroyDevice vkDestroyDevice_ = nullptr;
    PFN_vkDeviceWaitIdle vkDeviceWaitIdle_ = nullptr;
    PFN_vkGetDeviceQueue vkGetDeviceQueue_ = nullptr;
    PFN_vkCreateImage vkCreateImage_ = nullptr;
    PFN_vkDestroyImage vkDestroyImage_ = nullptr;
    PFN_vkGetImageMemoryRequirements2 vkGetImageMemoryRequirements2_ = nullptr;
    PFN_vkGetMemoryWin32HandlePropertiesKHR vkGetMemoryWin32HandlePropertiesKHR_ = nullptr;
    PFN_vkAllocateMemory vkAllocateMemory_ = nullptr;
    PFN_vkFreeMemory vkFreeMemory_ = nullptr;
    PFN_vkBindImageMemory vkBindImageMemory_ = nullptr;
    PFN_vkCreateBuffer vkCreateBuffer_ = nullptr;
    PFN_vkDestroyBuffer vkDestroyBuffer_ = nullptr;
    PFN_vkGetBufferMemoryRequirements vkGetBufferMemoryRequirements_ = nullptr;
    PFN_vkBindBufferMemory vkBindBufferMemory_ = nullptr;
    PFN_vkMapMemory vkMapMemory_ = nullptr;
    PFN_vkFlushMappedMemoryRanges vkFlushMappedMemoryRanges_ = nullptr;
    PFN_vkCreateCommandPool vkCreateCommandPool_ = nullptr;
    PFN_vkDestroyCommandPool vkDestroyCommandPool_ = nullptr;
    PFN_vkAllocateCommandBuffers vkAllocateCommandBuffers_ = nullptr;
    PFN_vkBeginCommandBuffer vkBeginCommandBuffer_ = nullptr;
    PFN_vkEndCommandBuffer vkEndCommandBuffer_ = nullptr;
    PFN_vkCmdPipelineBarrier vkCmdPipelineBarrier_ = nullptr;
    PFN_vkCmdCopyBufferToImage vkCmdCopyBufferToImage_ = nullptr;
    PFN_vkQueueSubmit vkQueueSubmit_ = nullptr;
    PFN_vkCreateFence vkCreateFence_ = nullptr;
    PFN_vkDestroyFence vkDestroyFence_ = nullptr;
    PFN_vkWaitForFences vkWaitForFences_ = nullptr;
    PFN_vkResetFences vkResetFences_ = nullptr;
    PFN_vkCreateSemaphore vkCreateSemaphore_ = nullptr;
    PFN_vkDestroySemaphore vkDestroySemaphore_ = nullptr;
    PFN_vkImportSemaphoreWin32HandleKHR vkImportSemaphoreWin32HandleKHR_ = nullptr;
    PFN_vkWaitSemaphores vkWaitSemaphores_ = nullptr;
};

} // namespace

std::string sharedFenceCrashRisk(ID3D11Device* lent)
{
    if (implementation != Implementation::Dxvk)
        return std::string();
    VulkanHost probe(Recipe::CpuWaits);
    return probe.semaphoreExportGap(lent);
}

void checkSharingVulkan()
{
    std::vector<PathVerdict> recipes;
    // The CPU-wait recipe runs only where the fences were asked for and not offered.
    bool cpuWaits = false;
    {
        VulkanHost host(Recipe::Fence);
        recipes.push_back(runSharingPath(kFencePath, host, kPath));
        cpuWaits = host.fencesAsked() && !host.fencesOffered();
    }
    if (cpuWaits) {
        note("%s: no fence this host can import is offered, so the host waits on the CPU for each side's work",
             kPath);
        VulkanHost host(Recipe::CpuWaits);
        recipes.push_back(runSharingPath(kCpuPath, host, kPath));
    }
    recordPathOfRecipes(kPath, recipes);
}
