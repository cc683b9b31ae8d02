// A host on Vulkan, importing the interop texture's legacy shared handle
// (VK_KHR_external_memory_win32, handle type D3D11_TEXTURE_KMT) into an
// image of its own, on the physical device of the lent device's adapter.
// vulkan-1.dll is loaded at run time and every command comes through
// vkGetInstanceProcAddr and vkGetDeviceProcAddr, as a Java host's binding
// would, so that the program runs where there is no Vulkan at all.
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
#include "share_picture.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

const char kPath[] = "Vulkan";
const VkFormat kFormat = VK_FORMAT_B8G8R8A8_UNORM; // DXGI_FORMAT_B8G8R8A8_UNORM, the context's format 87
const VkExternalMemoryHandleTypeFlagBits kHandleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_D3D11_TEXTURE_KMT_BIT;
const uint64_t kFenceTimeout = 10ull * 1000 * 1000 * 1000;

std::string resultText(VkResult result)
{
    return "VkResult " + std::to_string(static_cast<int>(result));
}

std::string luidText(const uint8_t* luid)
{
    char text[24];
    snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x%02x%02x", luid[7], luid[6], luid[5], luid[4], luid[3],
             luid[2], luid[1], luid[0]);
    return text;
}

// A structure of the type it says it is, every other member zero.
template <typename Structure> Structure typed(VkStructureType type)
{
    Structure structure = {};
    structure.sType = type;
    return structure;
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
    ~VulkanHost() override
    {
        close();
        finish();
    }

    Step prepare(jlong context) override
    {
        Step step = createInstance();
        if (step.kind == Step::Done)
            step = pickPhysicalDevice(context);
        if (step.kind == Step::Done)
            step = askImageFormat();
        if (step.kind == Step::Done)
            step = createDevice();
        if (step.kind == Step::Done)
            step = createFrameObjects();
        return step;
    }

    Step open(jlong context) override
    {
        const HANDLE handle = ferrowin.sharedHandle(context);
        ID3D11Texture2D* texture = ferrowin.interopTexture(context);
        if (!handle || !texture)
            return failed("the context lends no texture or no shared handle");
        D3D11_TEXTURE2D_DESC desc;
        texture->GetDesc(&desc);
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
        imageInfo.mipLevels = 1;
        imageInfo.arrayLayers = 1;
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
        VkMemoryRequirements requirements = {};
        vkGetImageMemoryRequirements_(device_, image_, &requirements);
        const uint32_t types = handleProperties.memoryTypeBits & requirements.memoryTypeBits;
        if (types == 0)
            return failed("no memory type is both the handle's (0x" + hexText(handleProperties.memoryTypeBits) +
                          ") and the image's (0x" + hexText(requirements.memoryTypeBits) + ")");
        uint32_t typeIndex = 0;
        while (!(types & (1u << typeIndex)))
            ++typeIndex;

        // The handle holds no reference of its own: the memory is the
        // library's texture for as long as that lives.
        auto dedicated = typed<VkMemoryDedicatedAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO);
        dedicated.image = image_;
        auto import = typed<VkImportMemoryWin32HandleInfoKHR>(VK_STRUCTURE_TYPE_IMPORT_MEMORY_WIN32_HANDLE_INFO_KHR);
        import.pNext = dedicatedOnly_ ? &dedicated : nullptr;
        import.handleType = kHandleType;
        import.handle = handle;
        auto allocateInfo = typed<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        allocateInfo.pNext = &import;
        allocateInfo.allocationSize = requirements.size;
        allocateInfo.memoryTypeIndex = typeIndex;
        result = vkAllocateMemory_(device_, &allocateInfo, nullptr, &imported_);
        if (result != VK_SUCCESS) {
            imported_ = VK_NULL_HANDLE;
            return failed(std::string("vkAllocateMemory with VkImportMemoryWin32HandleInfoKHR(D3D11_TEXTURE_KMT)") +
                          (dedicatedOnly_ ? " and VkMemoryDedicatedAllocateInfo" : "") + ": " + resultText(result));
        }
        result = vkBindImageMemory_(device_, image_, imported_, 0);
        if (result != VK_SUCCESS)
            return failed("vkBindImageMemory of the imported memory: " + resultText(result));
        return done();
    }

    // Acquired from the external queue family, written, released to it
    // again, and the fence waited for: the writes are done before nPresent
    // submits the library's read.
    Step render(const SharePicture& picture) override
    {
        const std::vector<uint8_t> rows = textureRows(picture);
        if (rows.size() > stagingSize_)
            return failed("the picture is larger than the staging buffer");
        memcpy(mapped_, rows.data(), rows.size());
        if (!stagingCoherent_) {
            auto range = typed<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
            range.memory = stagingMemory_;
            range.size = VK_WHOLE_SIZE;
            vkFlushMappedMemoryRanges_(device_, 1, &range);
        }
        auto begin = typed<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        VkResult result = vkBeginCommandBuffer_(commands_, &begin);
        if (result != VK_SUCCESS)
            return failed("vkBeginCommandBuffer: " + resultText(result));

        // Every texel is written, so what the image held before is not kept.
        auto acquire = typed<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        acquire.srcAccessMask = 0;
        acquire.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        acquire.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        acquire.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        acquire.srcQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
        acquire.dstQueueFamilyIndex = queueFamily_;
        acquire.image = image_;
        acquire.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdPipelineBarrier_(commands_, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                              nullptr, 0, nullptr, 1, &acquire);

        VkBufferImageCopy region = {};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {static_cast<uint32_t>(picture.width), static_cast<uint32_t>(picture.height), 1};
        vkCmdCopyBufferToImage_(commands_, staging_, image_, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);

        VkImageMemoryBarrier release = acquire;
        release.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        release.dstAccessMask = 0;
        release.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        release.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        release.srcQueueFamilyIndex = queueFamily_;
        release.dstQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
        vkCmdPipelineBarrier_(commands_, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0,
                              nullptr, 0, nullptr, 1, &release);
        result = vkEndCommandBuffer_(commands_);
        if (result != VK_SUCCESS)
            return failed("vkEndCommandBuffer: " + resultText(result));

        auto submit = typed<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands_;
        result = vkQueueSubmit_(queue_, 1, &submit, fence_);
        if (result != VK_SUCCESS)
            return failed("vkQueueSubmit: " + resultText(result));
        result = vkWaitForFences_(device_, 1, &fence_, VK_TRUE, kFenceTimeout);
        if (result != VK_SUCCESS)
            return failed("vkWaitForFences after the frame's submit: " + resultText(result));
        vkResetFences_(device_, 1, &fence_);
        return done();
    }

    // The library's draw was submitted on the lent device; its completion is
    // what keeps the next frame's acquire and write from overtaking it.
    Step afterPresent(jlong context) override { return waitForDevice(ferrowin.device(context), "the lent device"); }

    void close() override
    {
        if (!device_ || !vkDeviceWaitIdle_ || !vkDestroyImage_ || !vkFreeMemory_)
            return;
        vkDeviceWaitIdle_(device_);
        if (image_)
            vkDestroyImage_(device_, image_, nullptr);
        image_ = VK_NULL_HANDLE;
        if (imported_)
            vkFreeMemory_(device_, imported_, nullptr);
        imported_ = VK_NULL_HANDLE;
    }

    // Only what was made; a device whose commands could not all be had is
    // let go of with what it has.
    void finish() override
    {
        if (device_ && vkDestroyDevice_) {
            if (vkDeviceWaitIdle_)
                vkDeviceWaitIdle_(device_);
            if (fence_ && vkDestroyFence_)
                vkDestroyFence_(device_, fence_, nullptr);
            if (pool_ && vkDestroyCommandPool_)
                vkDestroyCommandPool_(device_, pool_, nullptr);
            if (staging_ && vkDestroyBuffer_)
                vkDestroyBuffer_(device_, staging_, nullptr);
            if (stagingMemory_ && vkFreeMemory_)
                vkFreeMemory_(device_, stagingMemory_, nullptr);
            vkDestroyDevice_(device_, nullptr);
        }
        fence_ = VK_NULL_HANDLE;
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
    }

private:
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

    // Vulkan 1.1 has the queries in its core; a 1.0 loader needs the two
    // instance extensions they came from.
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
        if (enumerateVersion)
            enumerateVersion(&version);
        uint32_t count = 0;
        enumerateExtensions(nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> offered(count);
        enumerateExtensions(nullptr, &count, offered.data());
        offered.resize(count);
        std::vector<const char*> wanted;
        const bool core11 = version >= VK_API_VERSION_1_1;
        for (const char* name : {VK_KHR_GET_PHYSICAL_DEVICE_PROPERTIES_2_EXTENSION_NAME,
                                 VK_KHR_EXTERNAL_MEMORY_CAPABILITIES_EXTENSION_NAME}) {
            if (hasExtension(offered, name))
                wanted.push_back(name);
            else if (!core11)
                return missing(std::string("instance extension ") + name + " (a Vulkan 1.0 loader without it)");
        }
        useKhrNames_ = wanted.size() == 2;

        auto application = typed<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
        application.pApplicationName = "ferrowin-check";
        application.apiVersion = core11 ? VK_API_VERSION_1_1 : VK_API_VERSION_1_0;
        auto info = typed<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
        info.pApplicationInfo = &application;
        info.enabledExtensionCount = static_cast<uint32_t>(wanted.size());
        info.ppEnabledExtensionNames = wanted.data();
        const VkResult result = createInstanceCommand(&info, nullptr, &instance_);
        if (result != VK_SUCCESS) {
            instance_ = VK_NULL_HANDLE;
            return missing("vkCreateInstance: " + resultText(result));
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
            instanceCommand(useKhrNames_ ? "vkGetPhysicalDeviceImageFormatProperties2KHR"
                                         : "vkGetPhysicalDeviceImageFormatProperties2",
                            &vkGetPhysicalDeviceImageFormatProperties2_);
        if (!bound)
            return failed("an instance command the instance offers is missing from vkGetInstanceProcAddr");
        return done();
    }

    Step pickPhysicalDevice(jlong context)
    {
        IDXGIDevice* dxgiDevice = nullptr;
        HRESULT hr = ferrowin.device(context)->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
        IDXGIAdapter* adapter = nullptr;
        if (SUCCEEDED(hr) && dxgiDevice)
            hr = dxgiDevice->GetAdapter(&adapter);
        release(dxgiDevice);
        DXGI_ADAPTER_DESC adapterDesc = {};
        if (SUCCEEDED(hr) && adapter)
            hr = adapter->GetDesc(&adapterDesc);
        release(adapter);
        if (FAILED(hr))
            return failed("the lent device's adapter and its DXGI_ADAPTER_DESC: " + hresultText(hr));
        uint8_t adapterLuid[VK_LUID_SIZE];
        static_assert(sizeof adapterDesc.AdapterLuid == VK_LUID_SIZE, "a LUID is eight bytes in both APIs");
        memcpy(adapterLuid, &adapterDesc.AdapterLuid, VK_LUID_SIZE);

        uint32_t count = 0;
        vkEnumeratePhysicalDevices_(instance_, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        if (count)
            vkEnumeratePhysicalDevices_(instance_, &count, devices.data());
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
                deviceVersion_ = properties.properties.apiVersion;
                note("Vulkan host: %s has the LUID %s of the lent device's adapter", properties.properties.deviceName,
                     luidText(adapterLuid).c_str());
                return done();
            }
        }
        return missing("a physical device whose VkPhysicalDeviceIDProperties::deviceLUID is the adapter's LUID " +
                       luidText(adapterLuid) + " (" + std::to_string(count) + " physical device(s)" +
                       (seen.empty() ? "" : ": " + seen) + ")");
    }

    // The device extension first: without it the format query below has no
    // handle type to answer for.
    Step askImageFormat()
    {
        uint32_t count = 0;
        vkEnumerateDeviceExtensionProperties_(physical_, nullptr, &count, nullptr);
        std::vector<VkExtensionProperties> offered(count);
        if (count)
            vkEnumerateDeviceExtensionProperties_(physical_, nullptr, &count, offered.data());
        offered.resize(count);
        const bool device11 = deviceVersion_ >= VK_API_VERSION_1_1;
        for (const char* name : {VK_KHR_EXTERNAL_MEMORY_EXTENSION_NAME, VK_KHR_EXTERNAL_MEMORY_WIN32_EXTENSION_NAME}) {
            if (hasExtension(offered, name))
                deviceExtensions_.push_back(name);
            else if (strcmp(name, VK_KHR_EXTERNAL_MEMORY_EXTENSION_NAME) != 0 || !device11)
                return missing(std::string("device extension ") + name);
        }
        for (const char* name :
             {VK_KHR_GET_MEMORY_REQUIREMENTS_2_EXTENSION_NAME, VK_KHR_DEDICATED_ALLOCATION_EXTENSION_NAME}) {
            if (hasExtension(offered, name))
                deviceExtensions_.push_back(name);
            else if (!device11)
                dedicatedAvailable_ = false;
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
        if (result == VK_ERROR_FORMAT_NOT_SUPPORTED)
            return missing("vkGetPhysicalDeviceImageFormatProperties2: VK_FORMAT_B8G8R8A8_UNORM images of handle type "
                           "D3D11_TEXTURE_KMT are not supported");
        if (result != VK_SUCCESS)
            return failed("vkGetPhysicalDeviceImageFormatProperties2 with the external handle type: " +
                          resultText(result));
        const VkExternalMemoryFeatureFlags features =
            externalProperties.externalMemoryProperties.externalMemoryFeatures;
        if (!(features & VK_EXTERNAL_MEMORY_FEATURE_IMPORTABLE_BIT))
            return missing("vkGetPhysicalDeviceImageFormatProperties2: handle type D3D11_TEXTURE_KMT is not "
                           "importable in VK_FORMAT_B8G8R8A8_UNORM");
        dedicatedOnly_ = (features & VK_EXTERNAL_MEMORY_FEATURE_DEDICATED_ONLY_BIT) != 0;
        if (dedicatedOnly_ && !dedicatedAvailable_)
            return missing("device extension VK_KHR_dedicated_allocation, which the import requires");
        note("Vulkan host: D3D11_TEXTURE_KMT images are importable%s", dedicatedOnly_ ? ", dedicated only" : "");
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
        auto info = typed<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
        info.queueCreateInfoCount = 1;
        info.pQueueCreateInfos = &queueInfo;
        info.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions_.size());
        info.ppEnabledExtensionNames = deviceExtensions_.data();
        const VkResult result = vkCreateDevice_(physical_, &info, nullptr, &device_);
        if (result != VK_SUCCESS) {
            device_ = VK_NULL_HANDLE;
            return failed("vkCreateDevice with VK_KHR_external_memory_win32: " + resultText(result));
        }
        const bool bound =
            deviceCommand("vkDestroyDevice", &vkDestroyDevice_) &&
            deviceCommand("vkDeviceWaitIdle", &vkDeviceWaitIdle_) &&
            deviceCommand("vkGetDeviceQueue", &vkGetDeviceQueue_) && deviceCommand("vkCreateImage", &vkCreateImage_) &&
            deviceCommand("vkDestroyImage", &vkDestroyImage_) &&
            deviceCommand("vkGetImageMemoryRequirements", &vkGetImageMemoryRequirements_) &&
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
        if (!bound)
            return failed("a device command is missing from vkGetDeviceProcAddr");
        vkGetDeviceQueue_(device_, queueFamily_, 0, &queue_);
        return done();
    }

    // A host-visible buffer the picture is copied from, as large as the
    // texture: made again when a texture is larger.
    Step ensureStaging(VkDeviceSize size)
    {
        if (staging_ && stagingSize_ >= size)
            return done();
        if (staging_)
            vkDestroyBuffer_(device_, staging_, nullptr);
        staging_ = VK_NULL_HANDLE;
        if (stagingMemory_)
            vkFreeMemory_(device_, stagingMemory_, nullptr);
        stagingMemory_ = VK_NULL_HANDLE;
        stagingSize_ = size;
        auto bufferInfo = typed<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        bufferInfo.size = size;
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

    // A command buffer and a fence, for one frame at a time.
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
        commandsInfo.commandBufferCount = 1;
        result = vkAllocateCommandBuffers_(device_, &commandsInfo, &commands_);
        if (result != VK_SUCCESS)
            return failed("vkAllocateCommandBuffers: " + resultText(result));
        auto fenceInfo = typed<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
        result = vkCreateFence_(device_, &fenceInfo, nullptr, &fence_);
        if (result != VK_SUCCESS) {
            fence_ = VK_NULL_HANDLE;
            return failed("vkCreateFence: " + resultText(result));
        }
        return done();
    }

    HMODULE loader_ = nullptr;
    bool useKhrNames_ = false;
    bool dedicatedAvailable_ = true;
    bool dedicatedOnly_ = false;
    uint32_t deviceVersion_ = 0;
    std::vector<const char*> deviceExtensions_;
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
    VkDeviceSize stagingSize_ = 0;
    bool stagingCoherent_ = false;
    void* mapped_ = nullptr;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkCommandBuffer commands_ = VK_NULL_HANDLE;
    VkFence fence_ = VK_NULL_HANDLE;

    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr_ = nullptr;
    PFN_vkDestroyInstance vkDestroyInstance_ = nullptr;
    PFN_vkEnumeratePhysicalDevices vkEnumeratePhysicalDevices_ = nullptr;
    PFN_vkGetPhysicalDeviceProperties vkGetPhysicalDeviceProperties_ = nullptr;
    PFN_vkGetPhysicalDeviceProperties2 vkGetPhysicalDeviceProperties2_ = nullptr;
    PFN_vkGetPhysicalDeviceImageFormatProperties2 vkGetPhysicalDeviceImageFormatProperties2_ = nullptr;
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
    PFN_vkGetImageMemoryRequirements vkGetImageMemoryRequirements_ = nullptr;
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
};

} // namespace

void checkSharingVulkan()
{
    VulkanHost host;
    runSharingPath(kPath, host);
}
