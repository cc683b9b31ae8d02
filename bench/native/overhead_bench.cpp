// Each entry point of the library against the platform calls it makes, in one
// run. Repetitions of all benchmarks are interleaved at random so that drift
// of a shared machine lands on both sides alike; the figures are ratios of
// median CPU times, never absolute times.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "bench_contexts.h"
#include "counting_allocator.h"
#include "sim_control.h"

namespace {

// One context serves both sides of the present and resize benchmarks, so both
// drive the very same platform objects. It lives until the process ends.
jlong sharedContext()
{
    static const jlong handle = libraryCreate(benchWindow(1));
    return handle;
}

void countAllocations(benchmark::State& state, uint64_t before)
{
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
}

void presentLibrary(benchmark::State& state)
{
    const jlong handle = sharedContext();
    if (!handle || !libraryPresent(handle)) {
        state.SkipWithError("nPresent failed on a complete context");
        return;
    }
    const uint64_t before = allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(libraryPresent(handle));
    countAllocations(state, before);
}

void presentPlatform(benchmark::State& state)
{
    const jlong handle = sharedContext();
    if (!handle || !presentFloor(*recordOf(handle))) {
        state.SkipWithError("the platform refused the frame");
        return;
    }
    const InteropContext& objects = *recordOf(handle);
    const uint64_t before = allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(presentFloor(objects));
    countAllocations(state, before);
}

void createLibrary(benchmark::State& state)
{
    const HWND window = benchWindow(2);
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        const jlong handle = libraryCreate(window);
        if (!handle) {
            state.SkipWithError("nCreate failed");
            break;
        }
        libraryDestroy(handle);
    }
    countAllocations(state, before);
}

void createPlatform(benchmark::State& state)
{
    const HWND window = benchWindow(2);
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        FloorObjects objects;
        const bool created = createFloor(window, kBenchWidth, kBenchHeight, &objects);
        destroyFloor(&objects);
        if (!created) {
            state.SkipWithError("the platform refused the creation");
            break;
        }
    }
    countAllocations(state, before);
}

void resizeLibrary(benchmark::State& state)
{
    const jlong handle = sharedContext();
    bool wide = false;
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        wide = !wide;
        if (!libraryResize(handle, wide ? kBenchWidth : kResizedWidth, wide ? kBenchHeight : kResizedHeight)) {
            state.SkipWithError("nResize failed");
            break;
        }
    }
    countAllocations(state, before);
}

void resizePlatform(benchmark::State& state)
{
    InteropContext* record = recordOf(sharedContext());
    bool wide = false;
    const uint64_t before = allocationCount();
    for (auto _ : state) {
        wide = !wide;
        if (!resizeFloor(record, wide ? kBenchWidth : kResizedWidth, wide ? kBenchHeight : kResizedHeight)) {
            state.SkipWithError("the platform refused the resize");
            break;
        }
    }
    countAllocations(state, before);
}

struct Figure {
    const char* name;
    const char* library;
    const char* platform;
};

const Figure kFigures[] = {
    {"present_overhead_ratio", "present/library", "present/platform"},
    {"create_overhead_ratio", "create_destroy/library", "create_destroy/platform"},
    {"resize_overhead_ratio", "resize/library", "resize/platform"},
};

struct Measured {
    double cpuTime = 0;
    double allocations = 0;
    bool failed = false;
};

// Shows what the console reporter shows and keeps each benchmark's median
// (or its only run, when there are no repetitions).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (run.error_occurred) {
                measured_[name].failed = true;
                continue;
            }
            if (!median && !single)
                continue;
            Measured& m = measured_[name];
            m.cpuTime = run.GetAdjustedCPUTime();
            auto allocs = run.counters.find("allocs");
            if (allocs != run.counters.end())
                m.allocations = allocs->second.value;
        }
    }

    const std::map<std::string, Measured>& measured() const { return measured_; }

private:
    std::map<std::string, Measured> measured_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    // Both sides pay the platform's bookkeeping, but not a log that would
    // grow by ten entries a frame.
    sim::reset();
    sim::setLogging(false);

    benchmark::RegisterBenchmark("present/library", presentLibrary);
    benchmark::RegisterBenchmark("present/platform", presentPlatform);
    benchmark::RegisterBenchmark("create_destroy/library", createLibrary);
    benchmark::RegisterBenchmark("create_destroy/platform", createPlatform);
    benchmark::RegisterBenchmark("resize/library", resizeLibrary);
    benchmark::RegisterBenchmark("resize/platform", resizePlatform);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int status = 0;
    const std::map<std::string, Measured>& measured = reporter.measured();
    for (const Figure& figure : kFigures) {
        auto library = measured.find(figure.library);
        auto platform = measured.find(figure.platform);
        if (library == measured.end() || platform == measured.end())
            continue; // filtered out
        if (library->second.failed || platform->second.failed || platform->second.cpuTime <= 0) {
            printf("%s: failed\n", figure.name);
            status = 1;
            continue;
        }
        printf("%s: %.3f\n", figure.name, library->second.cpuTime / platform->second.cpuTime);
        printf("  %s: %.1f ns, %.2f allocations; %s: %.1f ns, %.2f allocations\n", figure.library,
               library->second.cpuTime, library->second.allocations, figure.platform, platform->second.cpuTime,
               platform->second.allocations);
    }
    for (const std::string& misuse : sim::misuses()) {
        printf("platform misuse: %s\n", misuse.c_str());
        status = 1;
    }
    return status;
}
