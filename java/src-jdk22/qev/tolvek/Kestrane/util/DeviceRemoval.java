package qev.tolvek.Kestrane.util;

import java.lang.foreign.MemorySegment;

/** Why the device is gone, or that it is not. */
final class DeviceRemoval {
    private static final int DEVICE_GET_DEVICE_REMOVED_REASON = 39; // ID3D11Device: IUnknown + 36

    private DeviceRemoval() {
    }

    static DeviceRemovedReason of(long device) {
        return new DeviceRemovedReason(Com.callReturningInt(MemorySegment.ofAddress(device),
                DEVICE_GET_DEVICE_REMOVED_REASON));
    }
}
