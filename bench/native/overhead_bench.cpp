// Each entry point of the library against the platform calls it makes, in one
// run. Every iteration of a benchmark times one batch of calls of each side,
// the two back to back and in turned order from one iteration to the next, so
// that the drift of a shared machine lands on both sides alike; the figure is
// the median over all iterations of the two batches' ratio of thread CPU
// times, never an absolute time.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench_contexts.h"
#include "counting_allocator.h"
#include "sim_control.h"

namespace {

// Calls per batch: some tens of microseconds a side, long against the clock's
// own cost, short against what disturbs a shared machine.
constexpr int kPresentBatch = 500;
constexpr int kCreateBatch = 10;
constexpr int kResizeBatch = 50;

// One context serves both sides of the present and resize benchmarks, so both
// drive the very same platform objects. It lives until the process ends.
jlong sharedContext()
{
    static const jlong handle = libraryCreate(benchWindow(1));
    return handle;
}

// Time the thread ran, which leaves out the time other processes had the core.
double threadCpuNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A batch runs `calls` calls of one side and tells whether all succeeded.
template <typename LibraryBatch, typename PlatformBatch>
void comparePaired(benchmark::State& state, int calls, LibraryBatch library, PlatformBatch platform)
{
    // Reserved, so that the vectors do not allocate between the timed batches.
    const size_t expected = static_cast<size_t>(std::min<benchmark::IterationCount>(state.max_iterations, 1 << 20));
    std::vector<double> libraryTimes, platformTimes, ratios;
    libraryTimes.reserve(expected);
    platformTimes.reserve(expected);
    ratios.reserve(expected);
    uint64_t libraryAllocations = 0;
    uint64_t platformAllocations = 0;
    bool libraryFirst = true;
    for (auto _ : state) {
        double elapsed[2] = {0, 0}; // library, platform
        for (int turn = 0; turn < 2; ++turn) {
            const bool libraryTurn = (turn == 0) == libraryFirst;
            const uint64_t allocationsBefore = allocationCount();
            const double start = threadCpuNanoseconds();
            const bool succeeded = libraryTurn ? library(calls) : platform(calls);
            elapsed[libraryTurn ? 0 : 1] = threadCpuNanoseconds() - start;
            (libraryTurn ? libraryAllocations : platformAllocations) += allocationCount() - allocationsBefore;
            if (!succeeded) {
                state.SkipWithError(libraryTurn ? "the library's call failed" : "the platform refused a call");
                return;
            }
        }
        libraryFirst = !libraryFirst;
        state.SetIterationTime((elapsed[0] + elapsed[1]) * 1e-9);
        libraryTimes.push_back(elapsed[0]);
        platformTimes.push_back(elapsed[1]);
        ratios.push_back(elapsed[1] > 0 ? elapsed[0] / elapsed[1] : 0);
    }
    const double callsMade = static_cast<double>(state.iterations()) * calls;
    state.counters["ratio"] = median(ratios);
    state.counters["library_ns"] = median(libraryTimes) / calls;
    state.counters["platform_ns"] = median(platformTimes) / calls;
    state.counters["library_allocs"] = static_cast<double>(libraryAllocations) / callsMade;
    state.counters["platform_allocs"] = static_cast<double>(platformAllocations) / callsMade;
}

void present(benchmark::State& state)
{
    const jlong handle = sharedContext();
    if (!handle) {
        state.SkipWithError("nCreate failed");
        return;
    }
    const InteropContext& objects = *recordOf(handle);
    comparePaired(
        state, kPresentBatch,
        [handle](int calls) {
            bool presented = true;
            for (int i = 0; i < calls; ++i)
                presented &= libraryPresent(handle) == JNI_TRUE;
            return presented;
        },
        [&objects](int calls) {
            bool presented = true;
            for (int i = 0; i < calls; ++i)
                presented &= presentFloor(objects);
            return presented;
        });
}

void createDestroy(benchmark::State& state)
{
    const HWND window = benchWindow(2);
    comparePaired(
        state, kCreateBatch,
        [window](int calls) {
            bool created = true;
            for (int i = 0; i < calls; ++i) {
                const jlong handle = libraryCreate(window);
                created &= handle != 0;
                libraryDestroy(handle);
            }
            return created;
        },
        [window](int calls) {
            bool created = true;
            for (int i = 0; i < calls; ++i) {
                FloorObjects objects;
                created &= createFloor(window, kBenchWidth, kBenchHeight, &objects);
                destroyFloor(&objects);
            }
            return created;
        });
}

// Both sides go back and forth between two sizes on the same context; a batch
// has an even number of calls, so each ends at the size it started from.
void resize(benchmark::State& state)
{
    const jlong handle = sharedContext();
    if (!handle) {
        state.SkipWithError("nCreate failed");
        return;
    }
    InteropContext* record = recordOf(handle);
    comparePaired(
        state, kResizeBatch,
        [handle](int calls) {
            bool resized = true;
            for (int i = 0; i < calls; ++i) {
                const bool smaller = i % 2 == 0;
                resized &= libraryResize(handle, smaller ? kResizedWidth : kBenchWidth,
                                         smaller ? kResizedHeight : kBenchHeight) == JNI_TRUE;
            }
            return resized;
        },
        [record](int calls) {
            bool resized = true;
            for (int i = 0; i < calls; ++i) {
                const bool smaller = i % 2 == 0;
                resized &= resizeFloor(record, smaller ? kResizedWidth : kBenchWidth,
                                       smaller ? kResizedHeight : kBenchHeight);
            }
            return resized;
        });
}

struct Figure {
    const char* name;
    const char* benchmark;
};

const Figure kFigures[] = {
    {"present_overhead_ratio", "present"},
    {"create_overhead_ratio", "create_destroy"},
    {"resize_overhead_ratio", "resize"},
};

struct Measured {
    std::map<std::string, double> counters;
    bool failed = false;
};

// Shows what the console reporter shows and keeps the counters of each
// benchmark's median over its repetitions (or of its only run).
class MedianReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.error_occurred) {
                measured_[name].failed = true;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            for (const auto& counter : run.counters)
                measured_[name].counters[counter.first] = counter.second.value;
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

    benchmark::RegisterBenchmark("present", present)->UseManualTime();
    benchmark::RegisterBenchmark("create_destroy", createDestroy)->UseManualTime();
    benchmark::RegisterBenchmark("resize", resize)->UseManualTime();

    // Colour only for a terminal: scripts/bench keeps the output in a file.
    MedianReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int status = 0;
    const std::map<std::string, Measured>& measured = reporter.measured();
    for (const Figure& figure : kFigures) {
        auto found = measured.find(figure.benchmark);
        if (found == measured.end())
            continue; // filtered out
        const Measured& m = found->second;
        auto counter = [&m](const char* name) {
            auto it = m.counters.find(name);
            return it == m.counters.end() ? 0.0 : it->second;
        };
        if (m.failed || counter("ratio") <= 0) {
            printf("%s: failed\n", figure.name);
            status = 1;
            continue;
        }
        printf("%s: %.3f\n", figure.name, counter("ratio"));
        printf("  %s: library %.1f ns and %.2f allocations a call, platform calls %.1f ns and %.2f allocations\n",
               figure.benchmark, counter("library_ns"), counter("library_allocs"), counter("platform_ns"),
               counter("platform_allocs"));
    }
    for (const std::string& misuse : sim::misuses()) {
        printf("platform misuse: %s\n", misuse.c_str());
        status = 1;
    }
    return status;
}
