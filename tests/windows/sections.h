// The program's sections, in the order main runs them. Each opens what it
// needs, checks, and leaves nothing open behind it.
#pragma once

#include "host_window.h"

// creation_checks.cpp
void checkZeroHandle();
void checkDeviceKeptAlive();
void checkFormats();
void checkCreationSizes();

// refusal_checks.cpp: what Windows refuses, refused by the library itself.
void checkFormatSweep();
void checkNotWindows();
void checkSecondContextOnWindow();
void checkOversizedWindows();

// tearing_checks.cpp
void checkTearingSupport(const HostWindow& probeWindow);

// hostile_state_checks.cpp
void checkHostilePipelineState();

// stand_ins.cpp: what the implementation lacks, shown, then supplied.
void installStandIns(const HostWindow& window, const HostWindow& probeWindow);
// The platform's own answers to the swap chain rules are asked in a process
// of their own: this program, started again with a switch it recognises here.
bool isPlatformProbe();
int probePlatform();

// frame_checks.cpp
void checkIntervals();
void checkTwoContexts();

// resize_checks.cpp
void checkResizeRounds();
void checkResizeSizes();

// color_space.cpp
void checkColorSpaces();

// gpu_host.cpp
void checkGpuHost();

// share_second_device.cpp, share_vulkan.cpp, share_opengl.cpp: a host that
// renders on a device of its own, through the shared handle or the interop
// extension, as the host guide says.
void checkSharingSecondDevice();
void checkSharingVulkan();
void checkSharingOpenGl();

// host_info.cpp: what the Java wrapper tells a host of its adapter, display
// and device, read by the wrapper's method-table slots.
void checkHostInfo();

// swap_chain_checks.cpp
void checkSwapChainContract();
void checkFrameLatency();

// window_lifecycle.cpp
void checkCreateAgain();
void checkRecreateWhileDeviceHeld();
void checkAltEnter();

// failure_checks.cpp
void checkCreationWithoutSharedHandles(const HostWindow& window);
void checkFailures();
