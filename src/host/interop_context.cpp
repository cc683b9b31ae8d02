#include "host/interop_context.h"

#include <stdlib.h>

#include "present/present.h"

void destroyContext(InteropContext* ctx)
{
    releaseInteropSurface(ctx);
    releaseBlitShaders(ctx);
    safeRelease(ctx->swapChain);
    safeRelease(ctx->immediateContext);
    safeRelease(ctx->device);
    free(ctx);
}
