package qev.tolvek.Kestrane.util;

/**
 * The DXGI factory a surface made for itself to see a display change, which
 * the device's own factory never sees: kept while it is current, replaced
 * once it is not, released when the surface closes. Guarded by the surface's
 * lock.
 */
final class KeptFactory {
    // An IDXGIFactory1 with one reference of the surface's, 0 for none.
    long address;
}
