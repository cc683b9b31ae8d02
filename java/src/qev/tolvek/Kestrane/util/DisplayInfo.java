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
 * <p>It gives the luminances to tone-map for, not the meaning of the values
 * the host writes: that is the swap chain's colour space,
 * {@link FerrowinSurface#colorSpace()}, which a swap chain of format 24 keeps
 * at sRGB gamma on an HDR display that its path cannot present HDR10 to, and
 * format 10 keeps at linear scRGB on an SDR one.
 *
 * <p>The output may belong to another adapter than the surface's device
 * ({@link #isOnOtherAdapter()}): the system then copies every frame across
 * the GPUs. An HDR display also has an SDR white level
 * ({@link #sdrWhiteLevel()}), the luminance at which Windows shows SDR
 * content there and the one a host matches for its interface.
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
         * The window's monitor is on no output of any adapter the system
         * enumerates (one shown only through a remote or indirect path), and
         * nothing of it is guessed. A monitor on an output of another adapter
         * than the device's is described, with {@link #isOnOtherAdapter()}.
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
    private boolean onOtherAdapter;
    private String adapterDescription = "";
    private float sdrWhiteLevel = Float.NaN;
    private String sdrWhiteLevelNote = "no output holds the window";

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

    // The copy of this one on the adapter described.
    DisplayInfo onAdapter(String description, boolean other) {
        DisplayInfo copy = copy();
        copy.adapterDescription = description;
        copy.onOtherAdapter = other;
        return copy;
    }

    // NaN for a level that could not be read, and the note says why.
    DisplayInfo withSdrWhiteLevel(float nits, String note) {
        DisplayInfo copy = copy();
        copy.sdrWhiteLevel = nits;
        copy.sdrWhiteLevelNote = note;
        return copy;
    }

    private DisplayInfo copy() {
        DisplayInfo copy = new DisplayInfo(status, deviceName, colorSpace, bitsPerColor, primaries, minLuminance,
                maxLuminance, maxFullFrameLuminance);
        copy.onOtherAdapter = onOtherAdapter;
        copy.adapterDescription = adapterDescription;
        copy.sdrWhiteLevel = sdrWhiteLevel;
        copy.sdrWhiteLevelNote = sdrWhiteLevelNote;
        return copy;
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
     * @return the name, or {@code ""} where no output of any adapter holds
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
     * Whether the output belongs to an adapter other than the one the
     * surface's device is on (a laptop whose panel hangs on the integrated
     * GPU while the device runs on the discrete one): composition copies
     * every frame between the adapters, which costs time and, with some
     * drivers, independent flip and tearing.
     *
     * @return {@code true} for an output of another adapter
     */
    public boolean isOnOtherAdapter() {
        return onOtherAdapter;
    }

    /**
     * The description of the adapter whose output this is
     * ({@code DXGI_ADAPTER_DESC::Description}).
     *
     * @return the description, or {@code ""} where no output holds the window
     */
    public String adapterDescription() {
        return adapterDescription;
    }

    /**
     * Whether the SDR white level could be read ({@link #sdrWhiteLevel()};
     * {@link #sdrWhiteLevelNote()} says why not).
     *
     * @return {@code true} where it is known
     */
    public boolean hasSdrWhiteLevel() {
        return !Float.isNaN(sdrWhiteLevel);
    }

    /**
     * The SDR white level of the display, in nits: the luminance at which
     * Windows (10 version 1709 and later) shows SDR content, white at 1.0,
     * on an HDR display, as the user set it under "SDR content brightness".
     * Read from the display configuration
     * ({@code DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL}, whose value is
     * a multiple of 80 nits times 1000) for the path whose source is this
     * output. It means something only while the display is in HDR
     * ({@link #isHdr()}); an SDR display shows SDR white at its own
     * brightness, whatever this says. In scRGB, SDR white is this divided by
     * 80; in HDR10, the PQ code of this.
     *
     * @return the level in nits
     * @throws IllegalStateException where it could not be read
     *     ({@link #hasSdrWhiteLevel()}), with the reason
     */
    public float sdrWhiteLevel() {
        if (!hasSdrWhiteLevel()) {
            throw new IllegalStateException("the SDR white level is not known: " + sdrWhiteLevelNote);
        }
        return sdrWhiteLevel;
    }

    /**
     * Where the SDR white level was read (the display path's target; in
     * clone mode, which of the source's targets, and the others' levels), or
     * why it could not be.
     *
     * @return a sentence for a log
     */
    public String sdrWhiteLevelNote() {
        return sdrWhiteLevelNote;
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
                && Float.compare(maxFullFrameLuminance, that.maxFullFrameLuminance) == 0
                && onOtherAdapter == that.onOtherAdapter && adapterDescription.equals(that.adapterDescription)
                && Float.compare(sdrWhiteLevel, that.sdrWhiteLevel) == 0
                && sdrWhiteLevelNote.equals(that.sdrWhiteLevelNote);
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
        hash = 31 * hash + Float.floatToIntBits(maxFullFrameLuminance);
        hash = 31 * hash + (onOtherAdapter ? 1 : 0);
        hash = 31 * hash + adapterDescription.hashCode();
        return 31 * hash + Float.floatToIntBits(sdrWhiteLevel);
    }

    /**
     * The status and what is known, for a log.
     *
     * @return for example {@code "\\.\DISPLAY1: HDR (colour space 12), 10 bits, 0.01-1000 nits, 600 full
     *     frame, SDR white 240.0 nits"}
     */
    @Override
    public String toString() {
        String adapter = onOtherAdapter ? ", on another adapter (" + adapterDescription + ")" : "";
        String white = hasSdrWhiteLevel() ? ", SDR white " + sdrWhiteLevel + " nits" : "";
        switch (status) {
        case DESCRIBED:
            return String.format("%s: %s (colour space %d), %d bits, %s-%s nits, %s full frame%s%s", deviceName,
                    isHdr() ? "HDR" : "SDR", colorSpace, bitsPerColor, minLuminance, maxLuminance,
                    maxFullFrameLuminance, white, adapter);
        case NO_OUTPUT6:
            return deviceName + ": no IDXGIOutput6, colour space and luminance unknown" + white + adapter;
        case OTHER_ADAPTER:
            return "the window's monitor is on no output of any adapter";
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
