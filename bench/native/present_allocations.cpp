// Heap allocations of nPresent over many frames. The platform's own
// allocations are whatever the same frames made directly cost, so the
// library's share is the difference. Exit 1 when the library allocated.
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include "bench_contexts.h"
#include "counting_allocator.h"
#include "sim_control.h"

int main(int argc, char** argv)
{
    const long frames = argc > 1 ? strtol(argv[1], nullptr, 10) : 1000000;
    if (frames <= 0) {
        fprintf(stderr, "usage: %s [FRAMES]\n", argv[0]);
        return 2;
    }
    sim::reset();
    sim::setLogging(false);

    const jlong handle = libraryCreate(benchWindow(1));
    if (!handle) {
        fprintf(stderr, "nCreate failed\n");
        return 1;
    }
    const InteropContext& objects = *recordOf(handle);
    // One frame each first, so that whatever either path sets up on first use
    // is not counted as a per-frame cost.
    bool presented = presentFloor(objects) && libraryPresent(handle);

    uint64_t start = allocationCount();
    for (long frame = 0; frame < frames; ++frame)
        presented &= presentFloor(objects);
    const uint64_t platformAllocations = allocationCount() - start;

    start = allocationCount();
    for (long frame = 0; frame < frames; ++frame)
        presented &= libraryPresent(handle) == JNI_TRUE;
    const uint64_t libraryPathAllocations = allocationCount() - start;

    libraryDestroy(handle);
    if (!presented) {
        fprintf(stderr, "a frame was refused\n");
        return 1;
    }
    const int64_t libraryAllocations =
        static_cast<int64_t>(libraryPathAllocations) - static_cast<int64_t>(platformAllocations);
    printf("frames: %ld\n", frames);
    printf("platform_calls_allocations: %" PRIu64 "\n", platformAllocations);
    printf("npresent_allocations: %" PRIu64 "\n", libraryPathAllocations);
    printf("present_allocations: %" PRId64 "\n", libraryAllocations);
    return libraryAllocations == 0 ? 0 : 1;
}
