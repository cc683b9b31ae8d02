/* Method-table positions taken from the C form of the DXGI interfaces, so
 * that they follow the headers rather than a count made by hand. */
#include <stddef.h>

#include <windows.h>
#include <dxgi.h>

const size_t kGetSharedHandleSlot = offsetof(IDXGIResourceVtbl, GetSharedHandle) / sizeof(void*);
