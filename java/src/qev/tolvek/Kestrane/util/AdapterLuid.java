package qev.tolvek.Kestrane.util;

import java.nio.ByteBuffer;
import java.util.Arrays;

/**
 * The adapter that a surface's Direct3D 11 device is on, as
 * {@link FerrowinSurface#adapterLuid()} reads it: the adapter's locally
 * unique identifier ({@code DXGI_ADAPTER_DESC::AdapterLuid}), its description,
 * and whether it is a software adapter. An immutable value.
 *
 * <p>A LUID is unique among the adapters of one boot of the system, and
 * changes at the next; compare it, never store it. A Vulkan host creates its
 * device on the physical device whose {@code VkPhysicalDeviceIDProperties}
 * has {@code deviceLUIDValid} set and a {@code deviceLUID} that
 * {@linkplain #matches(byte[]) matches}: a texture shared by its legacy handle
 * opens only on the adapter that made it, and on a machine with two GPUs the
 * first physical device is often the other one. With LWJGL:
 *
 * <pre>{@code
 * VkPhysicalDeviceIDProperties id = ...;   // chained to VkPhysicalDeviceProperties2
 * if (id.deviceLUIDValid() && surface.adapterLuid().matches(id.deviceLUID())) {
 *     // this physical device is the library's adapter
 * }
 * }</pre>
 *
 * <p>The eight bytes are the {@code LUID} structure as it lies in memory:
 * {@code LowPart} then {@code HighPart}, each little-endian, which is the
 * layout of Vulkan's {@code deviceLUID} and of OpenGL's
 * {@code GL_DEVICE_LUID_EXT}; {@link #value()} reads them as one
 * little-endian {@code long}.
 */
public final class AdapterLuid {
    /** The size of a LUID in bytes, that of Vulkan's {@code VK_LUID_SIZE}. */
    public static final int SIZE = 8;

    private final int lowPart;
    private final int highPart;
    private final String description;
    private final boolean software;

    AdapterLuid(int lowPart, int highPart, String description, boolean software) {
        this.lowPart = lowPart;
        this.highPart = highPart;
        this.description = description;
        this.software = software;
    }

    /**
     * The LUID as Vulkan's {@code deviceLUID} holds it.
     *
     * @return a new array of {@link #SIZE} bytes: {@code LowPart} then
     *     {@code HighPart}, each little-endian
     */
    public byte[] bytes() {
        byte[] bytes = new byte[SIZE];
        for (int i = 0; i < 4; ++i) {
            bytes[i] = (byte) (lowPart >>> (8 * i));
            bytes[4 + i] = (byte) (highPart >>> (8 * i));
        }
        return bytes;
    }

    /**
     * The LUID as one number: {@code HighPart} in the upper 32 bits,
     * {@code LowPart} (unsigned) in the lower, which is {@link #bytes()} read
     * as a little-endian {@code long}.
     *
     * @return the LUID as a {@code long}
     */
    public long value() {
        return ((long) highPart << 32) | (lowPart & 0xFFFFFFFFL);
    }

    /**
     * {@code LUID::LowPart}.
     *
     * @return the low part, a {@code DWORD} (read it unsigned)
     */
    public int lowPart() {
        return lowPart;
    }

    /**
     * {@code LUID::HighPart}.
     *
     * @return the high part, a {@code LONG}
     */
    public int highPart() {
        return highPart;
    }

    /**
     * Whether a LUID another API gives, such as Vulkan's {@code deviceLUID},
     * is this adapter's.
     *
     * @param luid eight bytes in the LUID's memory layout
     * @return {@code true} when {@code luid} has {@link #SIZE} bytes equal to
     *     {@link #bytes()}; {@code false} for any other array and for
     *     {@code null}
     */
    public boolean matches(byte[] luid) {
        return luid != null && Arrays.equals(bytes(), luid);
    }

    /**
     * Whether the eight bytes from a buffer's position on (LWJGL's
     * {@code VkPhysicalDeviceIDProperties.deviceLUID()}, say) are this
     * adapter's LUID. The buffer's position, limit and order are left as
     * they were.
     *
     * @param luid a buffer with at least {@link #SIZE} bytes remaining
     * @return {@code true} when those bytes equal {@link #bytes()};
     *     {@code false} when fewer remain and for {@code null}
     */
    public boolean matches(ByteBuffer luid) {
        if (luid == null || luid.remaining() < SIZE) {
            return false;
        }
        byte[] bytes = new byte[SIZE];
        for (int i = 0; i < SIZE; ++i) {
            bytes[i] = luid.get(luid.position() + i);
        }
        return matches(bytes);
    }

    /**
     * The adapter's description ({@code DXGI_ADAPTER_DESC::Description}), such
     * as the GPU's name or "Microsoft Basic Render Driver".
     *
     * @return the description, for people to read
     */
    public String description() {
        return description;
    }

    /**
     * Whether the adapter renders on the CPU ({@code DXGI_ADAPTER_FLAG_SOFTWARE}
     * in {@code DXGI_ADAPTER_DESC1::Flags}), as the Basic Render Driver and
     * WARP do: a host may then prefer a lighter renderer or another path.
     *
     * @return {@code true} for a software adapter
     */
    public boolean isSoftware() {
        return software;
    }

    /**
     * Equal when the LUID, the description and the software flag are.
     *
     * @param other the object to compare with
     * @return whether {@code other} describes the same adapter the same way
     */
    @Override
    public boolean equals(Object other) {
        if (!(other instanceof AdapterLuid)) {
            return false;
        }
        AdapterLuid that = (AdapterLuid) other;
        return lowPart == that.lowPart && highPart == that.highPart && software == that.software
                && description.equals(that.description);
    }

    @Override
    public int hashCode() {
        return 31 * (31 * Long.valueOf(value()).hashCode() + description.hashCode()) + (software ? 1 : 0);
    }

    /**
     * The LUID as {@code HighPart:LowPart} in hexadecimal, with the
     * description, for a log.
     *
     * @return for example {@code "LUID 0x00000000:0x0000D3D1 (Simulated Direct3D 11 Adapter)"}
     */
    @Override
    public String toString() {
        return String.format("LUID 0x%08X:0x%08X (%s%s)", highPart, lowPart, description, software ? ", software" : "");
    }
}
