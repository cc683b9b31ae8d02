package qev.tolvek.Kestrane.util.testing;

/**
 * Steers and inspects the simulated platform under libferrowin.so, from tests
 * that run in the JVM. Its native library shares the platform's state with
 * the one that {@code Ferrowin} loads. Never part of the product jar.
 */
public final class SimulatedPlatform {
    static {
        loadLibrary();
    }

    /** DXGI_ERROR_INVALID_CALL. */
    public static final int DXGI_ERROR_INVALID_CALL = 0x887A0001;
    /** DXGI_ERROR_DEVICE_REMOVED: injected on a call of a device, it removes that device for good. */
    public static final int DXGI_ERROR_DEVICE_REMOVED = 0x887A0005;
    /** DXGI_ERROR_UNSUPPORTED. */
    public static final int DXGI_ERROR_UNSUPPORTED = 0x887A0004;
    /** E_FAIL. */
    public static final int E_FAIL = 0x80004005;
    /** E_OUTOFMEMORY. */
    public static final int E_OUTOFMEMORY = 0x8007000E;

    private SimulatedPlatform() {
    }

    // Restricted from JDK 22 on: the runner grants the class path native access.
    @SuppressWarnings("restricted")
    private static void loadLibrary() {
        System.loadLibrary("ferrowin_testing");
    }

    /** Clears the call log, every pending fault and every setting. */
    public static native void reset();

    /** Makes the nth call named {@code name} from now on return {@code hresult}. */
    public static native void injectResult(String name, int nth, int hresult);

    /** Makes the nth call named {@code name} succeed with a null output. */
    public static native void injectNullOutput(String name, int nth);

    /**
     * Makes the nth D3DCompile from now on hand back {@code text} as its
     * diagnostics, failing with {@code hresult} when that is negative.
     */
    public static native void injectDiagnostics(int nth, byte[] text, int hresult);

    public static native void setTearingSupported(boolean supported);

    public static native void setWindowClientSize(long hwnd, int width, int height);

    /** The display is an SDR one unless this turns on one that reports HDR10, to swap chains and outputs alike. */
    public static native void setHdrDisplay(boolean hdr);

    /** Removes a device for good: GetDeviceRemovedReason gives {@code reason} from now on. */
    public static native void removeDevice(long device, int reason);

    /** DXGI_ADAPTER_FLAG_SOFTWARE. */
    public static final int DXGI_ADAPTER_FLAG_SOFTWARE = 2;

    /** The adapter of every device created from now on, as GetDesc and GetDesc1 describe it. */
    public static native void setAdapter(int lowPart, int highPart, String description, int flags);

    /** Leaves the adapter with no output; after reset() it has one, which every window is on. */
    public static native void clearOutputs();

    /**
     * Adds an output to the adapter, after those it has.
     *
     * @param primaries red, green and blue primaries and the white point, x then y of each
     */
    public static native void addOutput(String deviceName, long monitor, boolean output6, int bitsPerColor,
            float[] primaries, float minLuminance, float maxLuminance, float maxFullFrameLuminance);

    /** Puts a window on a monitor, which may be one that no output of the adapter has. */
    public static native void setWindowMonitor(long window, long monitor);

    /** Objects that callers still hold references to. */
    public static native long liveObjects();

    public static native long outstandingReferences();

    /** One line per live object, for failure messages. */
    public static native String ledger();

    /** Misuse the platform noticed: over-release, unknown pointers. */
    public static native String[] misuses();

    /** Calls logged since the last reset. */
    public static native long callLogSize();

    public static native long callCount(String name);

    /** "name(args)" of each call named {@code name} from log position {@code from} on. */
    public static native String[] callTexts(long from, String name);

    /** "Label name(args)" of every call from log position {@code from} on ("name(args)" for free functions). */
    public static native String[] callsFrom(long from);

    /** Label of a platform object, such as "Texture#7"; labels are never reused while objects live. */
    public static native String label(long object);

    public static native long refCount(long object);

    /** {width, height, format} of a live texture, or null when {@code texture} is none. */
    public static native int[] textureSize(long texture);

    /** HDR on or off for one monitor's display, whichever adapter has it; setHdrDisplay sets every monitor. */
    public static native void setMonitorHdr(long monitor, boolean hdr);

    /**
     * Another adapter, after the device's own, with one 10-bit output on {@code monitor}; devices are never
     * made on it.
     */
    public static native void addAdapterWithOutput(int lowPart, int highPart, String description, String deviceName,
            long monitor, float maxLuminance);

    /**
     * The display configuration's targets of the output on {@code monitor}, each with its SDR white level
     * (nits / 80 * 1000); one, at 1000, until set. Several make a clone.
     */
    public static native void setDisplayTargets(long monitor, int[] ids, int[] sdrWhiteLevels);

    /** Whether DisplayConfigGetDeviceInfo knows DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL (Windows 10 1709+). */
    public static native void setSdrWhiteLevelKnown(boolean known);

    /** ID3D11DeviceChild::SetPrivateData on a texture, as another party would call it; null data deletes. */
    public static native int setPrivateData(long texture, byte[] guid, byte[] data);

    /** The colour space of the swap chain that holds the window (a DXGI_COLOR_SPACE_TYPE), -1 for none. */
    public static native int windowColorSpace(long window);

    /**
     * What the platform resolved itself or found unordered, one line each:
     * read/write binding hazards, and a shared texture's accesses by two
     * devices that nothing orders on the GPU.
     */
    public static native String[] hazards();

    /** Every interface answered, with fences, as on Windows 10 1703 and later with a WDDM 2 driver. */
    public static final int FENCES_SUPPORTED = 0;
    /** No ID3D11Device5 and no ID3D11DeviceContext4, as before Windows 10 1703. */
    public static final int FENCES_NO_DEVICE5 = 1;
    /** CreateFence refused (DXGI_ERROR_UNSUPPORTED), as by a WDDM 1.x driver. */
    public static final int FENCES_NONE = 2;
    /** Fences without GPU waits: Wait answers E_NOTIMPL. */
    public static final int FENCES_NO_WAIT = 3;

    /** One of the {@code FENCES_} systems. */
    public static native void setFenceSystem(int system);

    /** The NT handles open in the process: shared fences' and events'. */
    public static native long openHandles();

    /** A fence's completed value as the GPU has it, without a call (no CPU wait is seen). */
    public static native long fenceValue(long fence);

    /** Commands recorded on a device's immediate context and not yet flushed to its GPU queue. */
    public static native long unflushedCommands(long device);
}
