package qev.tolvek.Kestrane.util;

/**
 * Why a surface's Direct3D 11 device was removed, as
 * {@code ID3D11Device::GetDeviceRemovedReason} says it, read by
 * {@link FerrowinSurface#deviceRemovedReason()}. An immutable value.
 *
 * <p>After a failed {@link FerrowinSurface#present()}, a removed device
 * ({@link #isRemoved()}) means that every later present and resize of the
 * surface fails too: close it and create a new one on the same window, which
 * gets a new device. A device that is not removed means the failure was
 * something else, and the surface stays.
 */
public final class DeviceRemovedReason {
    /** The {@link #name()} of a device that is not removed ({@code S_OK}). */
    public static final String NOT_REMOVED = "not removed";

    /** {@code DXGI_ERROR_DEVICE_REMOVED}: the adapter went away, or its driver was updated. */
    public static final int DXGI_ERROR_DEVICE_REMOVED = 0x887A0005;
    /** {@code DXGI_ERROR_DEVICE_HUNG}: the device stopped on a command the application sent. */
    public static final int DXGI_ERROR_DEVICE_HUNG = 0x887A0006;
    /** {@code DXGI_ERROR_DEVICE_RESET}: the device was reset, by a badly formed command for example. */
    public static final int DXGI_ERROR_DEVICE_RESET = 0x887A0007;
    /** {@code DXGI_ERROR_DRIVER_INTERNAL_ERROR}: the driver failed. */
    public static final int DXGI_ERROR_DRIVER_INTERNAL_ERROR = 0x887A0020;
    /** {@code DXGI_ERROR_INVALID_CALL}: the application's commands were invalid. */
    public static final int DXGI_ERROR_INVALID_CALL = 0x887A0001;

    private final int hresult;

    DeviceRemovedReason(int hresult) {
        this.hresult = hresult;
    }

    /**
     * The reason as the platform gives it.
     *
     * @return the HRESULT: {@code 0} ({@code S_OK}) while the device is not
     *     removed
     */
    public int hresult() {
        return hresult;
    }

    /**
     * Whether the device is removed.
     *
     * @return {@code true} for any reason but {@code S_OK}
     */
    public boolean isRemoved() {
        return hresult != 0;
    }

    /**
     * The reason's name.
     *
     * @return {@value #NOT_REMOVED} for {@code S_OK};
     *     {@code "DXGI_ERROR_DEVICE_REMOVED"}, {@code "DXGI_ERROR_DEVICE_HUNG"},
     *     {@code "DXGI_ERROR_DEVICE_RESET"},
     *     {@code "DXGI_ERROR_DRIVER_INTERNAL_ERROR"} or
     *     {@code "DXGI_ERROR_INVALID_CALL"}; any other HRESULT in hexadecimal,
     *     as {@code "HRESULT 0x80004005"}
     */
    public String name() {
        switch (hresult) {
        case 0:
            return NOT_REMOVED;
        case DXGI_ERROR_DEVICE_REMOVED:
            return "DXGI_ERROR_DEVICE_REMOVED";
        case DXGI_ERROR_DEVICE_HUNG:
            return "DXGI_ERROR_DEVICE_HUNG";
        case DXGI_ERROR_DEVICE_RESET:
            return "DXGI_ERROR_DEVICE_RESET";
        case DXGI_ERROR_DRIVER_INTERNAL_ERROR:
            return "DXGI_ERROR_DRIVER_INTERNAL_ERROR";
        case DXGI_ERROR_INVALID_CALL:
            return "DXGI_ERROR_INVALID_CALL";
        default:
            return hex(hresult);
        }
    }

    /**
     * Equal when the HRESULT is.
     *
     * @param other the object to compare with
     * @return whether {@code other} is the same reason
     */
    @Override
    public boolean equals(Object other) {
        return other instanceof DeviceRemovedReason && ((DeviceRemovedReason) other).hresult == hresult;
    }

    @Override
    public int hashCode() {
        return hresult;
    }

    /**
     * The name, with the HRESULT where the name is not already that.
     *
     * @return for example {@code "DXGI_ERROR_DEVICE_HUNG (HRESULT 0x887A0006)"}
     *     or {@value #NOT_REMOVED}
     */
    @Override
    public String toString() {
        String name = name();
        return hresult == 0 || name.startsWith("HRESULT") ? name : name + " (" + hex(hresult) + ")";
    }

    private static String hex(int hresult) {
        return String.format("HRESULT 0x%08X", hresult);
    }
}
