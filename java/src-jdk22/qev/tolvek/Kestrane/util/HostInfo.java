package qev.tolvek.Kestrane.util;

import java.util.function.BooleanSupplier;

/**
 * What {@link FerrowinSurface} tells the host of its adapter, display and
 * device, read with {@code java.lang.foreign} from the device the library
 * lends and the host's window, one class per concern. Every COM method is
 * called through the object's method table ({@link Com}) at the slot the
 * platform's headers give it; every interface obtained is released before the
 * call returns, and nothing is kept, since the device may be gone by the next
 * call; only the shared fences ({@link Fences}) and the factory a surface
 * makes to see a display change are kept, until the surface closes. Device,
 * adapter and output methods are free-threaded, and none of these touches
 * the immediate context; {@code refreshColorSpace()}, which resizes, is not
 * one of them, and the fences' methods queue work on it.
 */
final class HostInfo {
    private HostInfo() {
    }

    static boolean available() {
        return true;
    }

    static void requireAvailable(String method) {
    }

    static AdapterLuid adapterLuid(long device) {
        return AdapterIdentity.of(device);
    }

    static DeviceRemovedReason deviceRemovedReason(long device) {
        return DeviceRemoval.of(device);
    }

    static DisplayInfo display(long device, long window, KeptFactory kept) {
        return Displays.of(device, window, kept);
    }

    static ColorSpace colorSpace(long texture) {
        return ColorState.of(texture);
    }

    static void releaseFactory(KeptFactory kept) {
        Displays.releaseKept(kept);
    }

    static SharedFence sharedFence(long device) {
        return Fences.make(device);
    }

    static long presentAfter(SharedFence fences, long hostValue, BooleanSupplier present) {
        return Fences.presentAfter(fences, hostValue, present);
    }

    static void releaseFences(SharedFence fences) {
        Fences.close(fences);
    }

    static void setMaximumFrameLatency(long device, int frames) {
        FrameLatency.set(device, frames);
    }

    static int maximumFrameLatency(long device) {
        return FrameLatency.get(device);
    }
}
