#include "counting_allocator.h"

#include <errno.h>
#include <stddef.h>

#include <atomic>

// glibc's own entry points, which the replacements forward to; the dynamic
// linker binds every library's malloc to the executable's definitions below.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

// Relaxed: a count, read by the thread that made the allocations.
std::atomic<uint64_t> allocations{0};

void countOne()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

uint64_t allocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

extern "C" {

void* malloc(size_t size)
{
    countOne();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    countOne();
    return __libc_realloc(block, size);
}

void free(void* block)
{
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    countOne();
    void* allocated = __libc_memalign(alignment, size);
    if (!allocated && size != 0)
        return ENOMEM;
    *block = allocated;
    return 0;
}

} // extern "C"
