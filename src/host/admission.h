// What nCreate refuses before it asks Direct3D for anything, and the window's
// memory of the context that presents to it.
#pragma once

#include "host/interop_context.h"

// True when a context may be created on `window` in `format`; otherwise
// lastError says why, with the result that Windows gives for the same
// swap chain.
bool admitContext(HWND window, int32_t format);

// The window remembers a created context until its nDestroy.
void rememberContext(InteropContext* ctx);
void forgetContext(InteropContext* ctx);
