// user32's display configuration as a host reads it for the SDR white level:
// the active paths, each from an adapter's output (its source, named by the
// output's GDI device name) to a monitor (its target). It is read live, not
// through a factory.
#include "sim_objects.h"

namespace sim {

namespace {

struct PathEnd {
    LUID adapter;
    uint32_t sourceId;
    const OutputSettings* output;
    DisplayTarget target;
};

const uint32_t kDefaultSdrWhiteLevel = 1000;

std::vector<PathEnd> activePaths()
{
    std::vector<PathEnd> paths;
    auto addAdapter = [&](const AdapterSettings& adapter, const std::vector<OutputSettings>& outputs, uint32_t index) {
        for (uint32_t source = 0; source < outputs.size(); ++source) {
            auto set = state().displayTargets.find(outputs[source].monitor);
            const std::vector<DisplayTarget> targets =
                set != state().displayTargets.end()
                    ? set->second
                    : std::vector<DisplayTarget>{DisplayTarget{0x1000u * (index + 1) + source, kDefaultSdrWhiteLevel}};
            for (const DisplayTarget& target : targets)
                paths.push_back(PathEnd{adapter.luid, source, &outputs[source], target});
        }
    };
    addAdapter(state().adapter, state().outputs, 0);
    for (uint32_t i = 0; i < state().otherAdapters.size(); ++i)
        addAdapter(state().otherAdapters[i].settings, state().otherAdapters[i].outputs, i + 1);
    return paths;
}

bool sameLuid(const LUID& a, const LUID& b)
{
    return a.LowPart == b.LowPart && a.HighPart == b.HighPart;
}

// One source mode per source, then one target mode per path.
uint32_t sourceCount(const std::vector<PathEnd>& paths)
{
    uint32_t sources = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i == 0 || !sameLuid(paths[i].adapter, paths[i - 1].adapter) || paths[i].sourceId != paths[i - 1].sourceId)
            ++sources;
    }
    return sources;
}

// One of QDC_ALL_PATHS, QDC_ONLY_ACTIVE_PATHS and QDC_DATABASE_CURRENT, with
// or without the modifiers that later versions added.
bool validFlags(uint32_t flags)
{
    const uint32_t kind = flags & 0x7u;
    return (kind == QDC_ALL_PATHS || kind == QDC_ONLY_ACTIVE_PATHS || kind == QDC_DATABASE_CURRENT) &&
           !(flags & ~0x77u);
}

std::string countText(const uint32_t* count)
{
    return count ? format("%u", *count) : std::string("null");
}

} // namespace

} // namespace sim

using namespace sim;

// The three return Win32 error codes; an injected one is returned as it is.
// Every path the simulation has is active and in the database, so the three
// kinds of query give the same paths.
LONG WINAPI GetDisplayConfigBufferSizes(uint32_t flags, uint32_t* numPathArrayElements,
                                        uint32_t* numModeInfoArrayElements)
{
    CallScope call("GetDisplayConfigBufferSizes", nullptr, [&] {
        return format("0x%X, %s, %s", flags, numPathArrayElements ? "out" : "null",
                      numModeInfoArrayElements ? "out" : "null");
    });
    if (call.injected() != S_OK)
        return call.done(call.injected());
    if (!numPathArrayElements || !numModeInfoArrayElements || !validFlags(flags))
        return call.done(ERROR_INVALID_PARAMETER);
    const std::vector<PathEnd> paths = activePaths();
    *numPathArrayElements = static_cast<uint32_t>(paths.size());
    *numModeInfoArrayElements = sourceCount(paths) + static_cast<uint32_t>(paths.size());
    return call.done(ERROR_SUCCESS);
}

LONG WINAPI QueryDisplayConfig(uint32_t flags, uint32_t* numPathArrayElements, DISPLAYCONFIG_PATH_INFO* pathArray,
                               uint32_t* numModeInfoArrayElements, DISPLAYCONFIG_MODE_INFO* modeInfoArray,
                               uint32_t* currentTopologyId)
{
    CallScope call("QueryDisplayConfig", nullptr, [&] {
        return format("0x%X, %s, %s, %s, %s, %s", flags, countText(numPathArrayElements).c_str(),
                      pathArray ? "paths" : "null", countText(numModeInfoArrayElements).c_str(),
                      modeInfoArray ? "modes" : "null", currentTopologyId ? "topology" : "null");
    });
    if (call.injected() != S_OK)
        return call.done(call.injected());
    if (!numPathArrayElements || !pathArray || !numModeInfoArrayElements || !modeInfoArray || !validFlags(flags))
        return call.done(ERROR_INVALID_PARAMETER);
    // The topology is asked for with QDC_DATABASE_CURRENT alone.
    if (((flags & 0x7u) == QDC_DATABASE_CURRENT) != (currentTopologyId != nullptr))
        return call.done(ERROR_INVALID_PARAMETER);
    const std::vector<PathEnd> paths = activePaths();
    const uint32_t sources = sourceCount(paths);
    const uint32_t modes = sources + static_cast<uint32_t>(paths.size());
    if (*numPathArrayElements < paths.size() || *numModeInfoArrayElements < modes)
        return call.done(ERROR_INSUFFICIENT_BUFFER);

    uint32_t sourceMode = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        const PathEnd& end = paths[i];
        const bool newSource =
            i == 0 || !sameLuid(end.adapter, paths[i - 1].adapter) || end.sourceId != paths[i - 1].sourceId;
        if (newSource) {
            DISPLAYCONFIG_MODE_INFO& mode = modeInfoArray[sourceMode++];
            mode = DISPLAYCONFIG_MODE_INFO{};
            mode.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE;
            mode.id = end.sourceId;
            mode.adapterId = end.adapter;
            const RECT& desktop = end.output->desktop;
            mode.sourceMode.width = static_cast<uint32_t>(desktop.right - desktop.left);
            mode.sourceMode.height = static_cast<uint32_t>(desktop.bottom - desktop.top);
            mode.sourceMode.pixelFormat = 4; // DISPLAYCONFIG_PIXELFORMAT_32BPP
            mode.sourceMode.positionX = desktop.left;
            mode.sourceMode.positionY = desktop.top;
        }
        DISPLAYCONFIG_MODE_INFO& targetMode = modeInfoArray[sources + i];
        targetMode = DISPLAYCONFIG_MODE_INFO{};
        targetMode.infoType = DISPLAYCONFIG_MODE_INFO_TYPE_TARGET;
        targetMode.id = end.target.id;
        targetMode.adapterId = end.adapter;

        DISPLAYCONFIG_PATH_INFO& path = pathArray[i];
        path = DISPLAYCONFIG_PATH_INFO{};
        path.sourceInfo.adapterId = end.adapter;
        path.sourceInfo.id = end.sourceId;
        path.sourceInfo.modeInfoIdx = sourceMode - 1;
        path.sourceInfo.statusFlags = 1; // DISPLAYCONFIG_SOURCE_IN_USE
        path.targetInfo.adapterId = end.adapter;
        path.targetInfo.id = end.target.id;
        path.targetInfo.modeInfoIdx = sources + static_cast<uint32_t>(i);
        path.targetInfo.rotation = 1; // DISPLAYCONFIG_ROTATION_IDENTITY
        path.targetInfo.scaling = 1;  // DISPLAYCONFIG_SCALING_IDENTITY
        path.targetInfo.refreshRate = DISPLAYCONFIG_RATIONAL{60, 1};
        path.targetInfo.scanLineOrdering = 1; // progressive
        path.targetInfo.targetAvailable = TRUE;
        path.targetInfo.statusFlags = 1; // DISPLAYCONFIG_TARGET_IN_USE
        path.flags = DISPLAYCONFIG_PATH_ACTIVE;
    }
    *numPathArrayElements = static_cast<uint32_t>(paths.size());
    *numModeInfoArrayElements = modes;
    return call.done(ERROR_SUCCESS);
}

// The packet names its type and size, and the adapter and source or target
// it asks about; one too small for its type is refused as such.
LONG WINAPI DisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket)
{
    CallScope call("DisplayConfigGetDeviceInfo", nullptr, [&] {
        return requestPacket ? format("type %u, size %u, adapter %08X:%08X, id %u", requestPacket->type,
                                      requestPacket->size, static_cast<unsigned>(requestPacket->adapterId.HighPart),
                                      requestPacket->adapterId.LowPart, requestPacket->id)
                             : std::string("null");
    });
    if (call.injected() != S_OK)
        return call.done(call.injected());
    if (!requestPacket)
        return call.done(ERROR_INVALID_PARAMETER);
    const std::vector<PathEnd> paths = activePaths();
    switch (requestPacket->type) {
    case DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME: {
        if (requestPacket->size < sizeof(DISPLAYCONFIG_SOURCE_DEVICE_NAME))
            return call.done(ERROR_INSUFFICIENT_BUFFER);
        for (const PathEnd& end : paths) {
            if (sameLuid(end.adapter, requestPacket->adapterId) && end.sourceId == requestPacket->id) {
                auto* name = reinterpret_cast<DISPLAYCONFIG_SOURCE_DEVICE_NAME*>(requestPacket);
                size_t i = 0;
                for (; i + 1 < 32 && i < end.output->deviceName.size(); ++i)
                    name->viewGdiDeviceName[i] = end.output->deviceName[i];
                for (; i < 32; ++i)
                    name->viewGdiDeviceName[i] = 0;
                return call.done(ERROR_SUCCESS);
            }
        }
        return call.done(ERROR_INVALID_PARAMETER);
    }
    case DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL: {
        if (!state().sdrWhiteLevelKnown)
            return call.done(ERROR_INVALID_PARAMETER);
        if (requestPacket->size < sizeof(DISPLAYCONFIG_SDR_WHITE_LEVEL))
            return call.done(ERROR_INSUFFICIENT_BUFFER);
        for (const PathEnd& end : paths) {
            if (sameLuid(end.adapter, requestPacket->adapterId) && end.target.id == requestPacket->id) {
                reinterpret_cast<DISPLAYCONFIG_SDR_WHITE_LEVEL*>(requestPacket)->SDRWhiteLevel =
                    end.target.sdrWhiteLevel;
                return call.done(ERROR_SUCCESS);
            }
        }
        return call.done(ERROR_INVALID_PARAMETER);
    }
    default:
        return call.done(ERROR_INVALID_PARAMETER);
    }
}
