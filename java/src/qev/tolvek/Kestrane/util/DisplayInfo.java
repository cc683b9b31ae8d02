package qev.tolvek.Kestrane.util;

import java.util.Arrays;

/**
 * The display that holds the larger part of a surface's window, as
 * {@link FerrowinSurface#display()} finds it: the output of the device's
 * adapter whose monitor is the window's, and what
 * {@code IDXGIOutput6::GetDesc1} says of it. An immutable value.
 *
 * <p>Whether the rest is known depends on the {@link #status()}: only a
 * {@link Status#DESCRIBED} display has a colour space and luminances; their
 * accessors throw {@link IllegalStateException} for any other status. An HDR
 * renderer tone-maps to {@link #maxLuminance()} (the peak of a small area)
 * and {@link #maxFullFrameLuminance()} (what the whole screen can hold), as
 * Microsoft's advanced-colour guidance does; the values are the display's
 * own report and may be 0 where it gives none.
 *
 * <p>The description is that of the moment of the call. After the window
 * moves to another display, or HDR is switched in the system's settings, ask
 * again, and call {@link FerrowinSurface#refreshColorSpace()}.
 */
public final class DisplayInfo {
    /** {@code DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709}: sRGB, the colour space of an SDR display. */
    public static final int COLOR_SPACE_RGB_FULL_G22_NONE_P709 = 0;
    /** {@code DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020}: HDR10, that of a display in HDR mode. */
    public static final int COLOR_SPACE_RGB_FULL_G2084_NONE_P2020 = 12;

    /** How much of the display could be learnt. */
    public enum Status {
        /**
         * The output that holds the larger part of the window, with its
         * colour space and luminances from {@code IDXGIOutput6::GetDesc1}.
         */
        DESCRIBED,
        /**
         * The window's output, but without {@code IDXGIOutput6} (a DXGI
         * before 1.6, or an implementation that lacks it): its
         * {@linkplain #deviceName() name} is known, its colour space and
         * luminances are not.
         */
        NO_OUTPUT6,
        /**
         * The window's monitor is on no output of the device's adapter: another
         * adapter shows it (the other GPU of a laptop, or a software adapter,
         * which has no outputs), and nothing of it is guessed. The library
         * still presents there, through the system's copy between adapters.
         */
        OTHER_ADAPTER,
        /** {@code MonitorFromWindow} gave no monitor: the window is gone. */
        NO_MONITOR
    }

    private final Status status;
    private final String deviceName;
    private final int colorSpace;
    private final int bitsPerColor;
    private final float[] primaries;
    private final float minLuminance;
    private final float maxLuminance;
    private final float maxFullFrameLuminance;

    private DisplayInfo(Status status, String deviceName, int colorSpace, int bitsPerColor, float[] primaries,
            float minLuminance, float maxLuminance, float maxFullFrameLuminance) {
        this.status = status;
        this.deviceName = deviceName;
        this.colorSpace = colorSpace;
        this.bitsPerColor = bitsPerColor;
        this.primaries = primaries;
        this.minLuminance = minLuminance;
        this.maxLuminance = maxLuminance;
        this.maxFullFrameLuminance = maxFullFrameLuminance;
    }

    // primaries: red x, y, green x, y, blue x, y, white point x, y.
    static DisplayInfo described(String deviceName, int colorSpace, int bitsPerColor, float[] primaries,
            float minLuminance, float maxLuminance, float maxFullFrameLuminance) {
        return new DisplayInfo(Status.DESCRIBED, deviceName, colorSpace, bitsPerColor, primaries.clone(),
                minLuminance, maxLuminance, maxFullFrameLuminance);
    }

    static DisplayInfo withoutOutput6(String deviceName) {
        return new DisplayInfo(Status.NO_OUTPUT6, deviceName, 0, 0, new float[8], 0, 0, 0);
    }

    static DisplayInfo of(Status status) {
        return new DisplayInfo(status, "", 0, 0, new float[8], 0, 0, 0);
    }

    /**
     * How much of the display could be learnt.
     *
     * @return the status; never {@code null}
     */
    public Status status() {
        return status;
    }

    /**
     * Whether the colour space and luminances are known.
     *
     * @return {@code true} for {@link Status#DESCRIBED}
     */
    public boolean isDescribed() {
        return status == Status.DESCRIBED;
    }

    /**
     * The output's device name ({@code DXGI_OUTPUT_DESC::DeviceName}), such
     * as {@code \\.\DISPLAY1}.
     *
     * @return the name, or {@code ""} where no output of the adapter holds
     *     the window
     */
    public String deviceName() {
        return deviceName;
    }

    /**
     * The display's colour space ({@code DXGI_OUTPUT_DESC1::ColorSpace}):
     * {@link #COLOR_SPACE_RGB_FULL_G2084_NONE_P2020} while HDR is on,
     * {@link #COLOR_SPACE_RGB_FULL_G22_NONE_P709} for SDR.
     *
     * @return a {@code DXGI_COLOR_SPACE_TYPE}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public int colorSpace() {
        requireDescribed();
        return colorSpace;
    }

    /**
     * Whether the display is in HDR mode: its colour space is HDR10
     * ({@code RGB_FULL_G2084_NONE_P2020}), in which format 24 presents as
     * HDR10 and format 10 as scRGB with values above 1.0 brighter than SDR
     * white.
     *
     * @return {@code true} for HDR, {@code false} for SDR
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public boolean isHdr() {
        return colorSpace() == COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
    }

    /**
     * The bits per colour channel of the display's signal
     * ({@code DXGI_OUTPUT_DESC1::BitsPerColor}).
     *
     * @return the bits per channel, such as 8 or 10
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public int bitsPerColor() {
        requireDescribed();
        return bitsPerColor;
    }

    /**
     * The red primary in CIE 1931 xy.
     *
     * @return a new array {x, y}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public float[] redPrimary() {
        return pair(0);
    }

    /**
     * The green primary in CIE 1931 xy.
     *
     * @return a new array {x, y}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public float[] greenPrimary() {
        return pair(2);
    }

    /**
     * The blue primary in CIE 1931 xy.
     *
     * @return a new array {x, y}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public float[] bluePrimary() {
        return pair(4);
    }

    /**
     * The white point in CIE 1931 xy.
     *
     * @return a new array {x, y}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public float[] whitePoint() {
        return pair(6);
    }

    /**
     * The least luminance the display shows, in nits.
     *
     * @return {@code DXGI_OUTPUT_DESC1::MinLuminance}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public float minLuminance() {
        requireDescribed();
        return minLuminance;
    }

    /**
     * The peak luminance the display shows on a small area, in nits.
     *
     * @return {@code DXGI_OUTPUT_DESC1::MaxLuminance}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public float maxLuminance() {
        requireDescribed();
        return maxLuminance;
    }

    /**
     * The luminance the display holds over the whole screen, in nits.
     *
     * @return {@code DXGI_OUTPUT_DESC1::MaxFullFrameLuminance}
     * @throws IllegalStateException unless {@link #isDescribed()}
     */
    public float maxFullFrameLuminance() {
        requireDescribed();
        return maxFullFrameLuminance;
    }

    /**
     * Equal when every field is.
     *
     * @param other the object to compare with
     * @return whether {@code other} describes the same display the same way
     */
    @Override
    public boolean equals(Object other) {
        if (!(other instanceof DisplayInfo)) {
            return false;
        }
        DisplayInfo that = (DisplayInfo) other;
        return status == that.status && deviceName.equals(that.deviceName) && colorSpace == that.colorSpace
                && bitsPerColor == that.bitsPerColor && Arrays.equals(primaries, that.primaries)
                && Float.compare(minLuminance, that.minLuminance) == 0
                && Float.compare(maxLuminance, that.maxLuminance) == 0
                && Float.compare(maxFullFrameLuminance, that.maxFullFrameLuminance) == 0;
    }

    @Override
    public int hashCode() {
        int hash = status.hashCode();
        hash = 31 * hash + deviceName.hashCode();
        hash = 31 * hash + colorSpace;
        hash = 31 * hash + bitsPerColor;
        hash = 31 * hash + Arrays.hashCode(primaries);
        hash = 31 * hash + Float.floatToIntBits(minLuminance);
        hash = 31 * hash + Float.floatToIntBits(maxLuminance);
        return 31 * hash + Float.floatToIntBits(maxFullFrameLuminance);
    }

    /**
     * The status and what is known, for a log.
     *
     * @return for example {@code "\\.\DISPLAY1: HDR (colour space 12), 10 bits, 0.01-1000 nits, 600 full frame"}
     */
    @Override
    public String toString() {
        switch (status) {
        case DESCRIBED:
            return String.format("%s: %s (colour space %d), %d bits, %s-%s nits, %s full frame", deviceName,
                    isHdr() ? "HDR" : "SDR", colorSpace, bitsPerColor, minLuminance, maxLuminance,
                    maxFullFrameLuminance);
        case NO_OUTPUT6:
            return deviceName + ": no IDXGIOutput6, colour space and luminance unknown";
        case OTHER_ADAPTER:
            return "the window's monitor is on an output of another adapter";
        default:
            return "the window has no monitor";
        }
    }

    private float[] pair(int index) {
        requireDescribed();
        return new float[] {primaries[index], primaries[index + 1]};
    }

    private void requireDescribed() {
        if (status != Status.DESCRIBED) {
            throw new IllegalStateException("the display is not described: " + this);
        }
    }
}
