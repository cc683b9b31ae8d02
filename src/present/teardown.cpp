#include "present/present.h"

#include <stdlib.h>

namespace {

// Bindings keep what they bind alive, so nothing of this context may stay
// bound on the immediate context, which the host can keep alive beyond us
// (an interop device of its own holds the device).
void unbindEverything(InteropContext* ctx)
{
    if (ctx->immediateContext)
        ctx->immediateContext->ClearState();
}

// Direct3D 11 destroys released objects lazily, and a flip-model swap chain
// keeps its window until it is really gone: without this, the host's next
// swap chain on the same window is refused for as long as the device lives.
void destroyDeferredObjects(InteropContext* ctx)
{
    if (ctx->immediateContext)
        ctx->immediateContext->Flush();
}

} // namespace

void destroyContext(InteropContext* ctx)
{
    unbindEverything(ctx);
    releaseInteropSurface(ctx);
    releaseBlitShaders(ctx);
    safeRelease(ctx->swapChain);
    destroyDeferredObjects(ctx);
    safeRelease(ctx->immediateContext);
    safeRelease(ctx->device);
    free(ctx);
}
