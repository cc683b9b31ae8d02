package qev.tolvek.Kestrane.util;

/**
 * The two shared Direct3D 11 fences of a surface, as
 * {@link FerrowinSurface#sharedFence()} makes them on its device, or why the
 * system offers none. They order the host's GPU work on another device or API
 * (a second Direct3D 11 device, Vulkan) against the library's draw of the
 * interop texture, on the GPU and without a CPU wait; see
 * {@link FerrowinSurface#presentAfter(long)} for the recipe.
 *
 * <p>Each fence has one writer. The <b>host's fence</b> only the host
 * signals, after its writes into the texture; the library's wait for it is
 * queued before its draw. The <b>library's fence</b> only the library
 * signals, after its draw; the host waits for it before its next write. One
 * fence for both directions cannot work: Vulkan wants every signal of a
 * timeline semaphore to be greater than its current value, and a host value at
 * or below it would let the library's wait pass while the host still writes.
 *
 * <p>Each {@linkplain #hostFenceHandle() handle} is an NT handle made by
 * {@code ID3D11Fence::CreateSharedHandle} with {@code GENERIC_ALL}, no
 * security attributes and no name. A second Direct3D 11 device opens it with
 * {@code ID3D11Device5::OpenSharedFence}; Vulkan imports it into a timeline
 * semaphore ({@code VkImportSemaphoreWin32HandleInfoKHR},
 * {@code VK_EXTERNAL_SEMAPHORE_HANDLE_TYPE_D3D11_FENCE_BIT}). The surface
 * owns both handles and closes them, and releases both fences, at
 * {@link FerrowinSurface#close()}: an importer never closes them, and opens
 * or imports them again for a new surface. An immutable value.
 */
public final class SharedFence {
    /** Whether the fences are offered, or which step the system refused. */
    public enum Status {
        /** Both fences are made, shared and tried with a wait and a signal. */
        OFFERED,
        /**
         * The device has no {@code ID3D11Device5} or its immediate context no
         * {@code ID3D11DeviceContext4}: Direct3D 11.4, from Windows 10 1703 on.
         */
        NO_INTERFACE,
        /**
         * {@code ID3D11Device5::CreateFence} with
         * {@code D3D11_FENCE_FLAG_SHARED} failed: a WDDM 1.x driver, for
         * instance, has no fences.
         */
        CREATE_FENCE_FAILED,
        /** {@code ID3D11Fence::CreateSharedHandle} failed. */
        CREATE_SHARED_HANDLE_FAILED,
        /**
         * {@code ID3D11DeviceContext4::Wait} failed: an implementation that
         * has fences but no GPU wait answers {@code E_NOTIMPL}.
         */
        WAIT_FAILED,
        /** {@code ID3D11DeviceContext4::Signal} failed. */
        SIGNAL_FAILED
    }

    private final Status status;
    private final String reason;
    private final int hresult;
    private final long hostFenceHandle;
    private final long libraryFenceHandle;
    // What the multi-release part keeps of the fences; null unless offered.
    final Object fences;

    private SharedFence(Status status, String reason, int hresult, long hostFenceHandle, long libraryFenceHandle,
            Object fences) {
        this.status = status;
        this.reason = reason;
        this.hresult = hresult;
        this.hostFenceHandle = hostFenceHandle;
        this.libraryFenceHandle = libraryFenceHandle;
        this.fences = fences;
    }

    static SharedFence offered(long hostFenceHandle, long libraryFenceHandle, Object fences) {
        return new SharedFence(Status.OFFERED, "", 0, hostFenceHandle, libraryFenceHandle, fences);
    }

    static SharedFence refused(Status status, String reason, int hresult) {
        return new SharedFence(status, reason, hresult, 0, 0, null);
    }

    /**
     * Whether the fences are offered, or which step the system refused.
     *
     * @return the status; never {@code null}
     */
    public Status status() {
        return status;
    }

    /**
     * Whether the fences are offered, so that the host can take the fence
     * recipe; otherwise it takes the recipe of CPU waits with event queries.
     *
     * @return {@code true} for {@link Status#OFFERED}
     */
    public boolean isOffered() {
        return status == Status.OFFERED;
    }

    /**
     * Why the fences are not offered: the call that failed and its result,
     * such as
     * {@code "ID3D11Device5::CreateFence(0, D3D11_FENCE_FLAG_SHARED) failed: HRESULT 0x887A0004"}.
     *
     * @return the reason, or {@code ""} where they are offered
     */
    public String reason() {
        return reason;
    }

    /**
     * The result of the call that failed.
     *
     * @return the HRESULT, {@code 0} where the fences are offered
     */
    public int hresult() {
        return hresult;
    }

    /**
     * The NT handle of the host's fence, which only the host signals, after
     * its writes into the interop texture. Its values start at 0.
     *
     * @return the handle, valid until the surface is closed
     * @throws IllegalStateException unless {@link #isOffered()}
     */
    public long hostFenceHandle() {
        requireOffered();
        return hostFenceHandle;
    }

    /**
     * The NT handle of the library's fence, which only the library signals,
     * after its draw, with the values {@link FerrowinSurface#presentAfter(long)}
     * returns.
     *
     * @return the handle, valid until the surface is closed
     * @throws IllegalStateException unless {@link #isOffered()}
     */
    public long libraryFenceHandle() {
        requireOffered();
        return libraryFenceHandle;
    }

    private void requireOffered() {
        if (status != Status.OFFERED) {
            throw new IllegalStateException("the shared fences are not offered: " + reason);
        }
    }

    @Override
    public String toString() {
        return status == Status.OFFERED ? "SharedFence[offered]" : "SharedFence[" + status + ": " + reason + "]";
    }
}
