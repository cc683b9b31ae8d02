// Every heap allocation of the process passes through the counting
// interposer linked into the benchmark programs: the C allocation functions
// are replaced, and operator new of libstdc++ reaches them as well.
#pragma once

#include <stdint.h>

// Allocations (malloc, calloc, realloc, the aligned forms) since start.
uint64_t allocationCount();
