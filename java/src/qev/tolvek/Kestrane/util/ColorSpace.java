package qev.tolvek.Kestrane.util;

/**
 * The colour space a surface's swap chain is in, which decides what the
 * values the host writes into the interop texture mean
 * ({@link FerrowinSurface#colorSpace()}). The library puts the swap chain in
 * its format's colour space where the display path can present in it, and
 * otherwise leaves it in the format's default: a host renders by this, not by
 * whether the display is in HDR.
 */
public enum ColorSpace {
    /**
     * {@code DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709}: sRGB gamma on BT.709
     * primaries, 0 to 1 as SDR black to SDR white. Formats 28 and 87 always,
     * and format 24 wherever HDR10 cannot be presented.
     */
    GAMMA_22_BT709(0),
    /**
     * {@code DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709}: linear scRGB, 1.0 as
     * 80 nits, values above 1.0 brighter and below 0 outside BT.709. Format 10.
     */
    LINEAR_SCRGB(1),
    /**
     * {@code DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020}: HDR10, SMPTE ST 2084
     * (PQ) codes of absolute luminance on BT.2020 primaries. Format 24 on a
     * display path in HDR.
     */
    HDR10(12),
    /**
     * Not known: the texture carries no record of the library's (a texture of
     * a failed resize, a library that records none), the call to read it
     * failed, or the record is not one of the colour spaces above.
     */
    UNKNOWN(-1);

    private final int dxgiColorSpace;

    ColorSpace(int dxgiColorSpace) {
        this.dxgiColorSpace = dxgiColorSpace;
    }

    /**
     * The {@code DXGI_COLOR_SPACE_TYPE} value.
     *
     * @return 0, 1 or 12, or -1 for {@link #UNKNOWN}
     */
    public int dxgiColorSpace() {
        return dxgiColorSpace;
    }

    static ColorSpace ofDxgi(int value) {
        for (ColorSpace space : values()) {
            if (space != UNKNOWN && space.dxgiColorSpace == value) {
                return space;
            }
        }
        return UNKNOWN;
    }
}
