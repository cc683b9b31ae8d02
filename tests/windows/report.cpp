#include "report.h"

#include <stdarg.h>
#include <stdio.h>

#include "field_report.h"

std::string currentStep = "start-up";

namespace {

int passed = 0;
int failed = 0;
int unavailable = 0;
std::vector<PathVerdict> verdicts;

std::string formatted(const char* format, va_list args)
{
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The archive's path and the summary, last but for the tally, where a user
// looks for what to send.
void closeReport()
{
    const std::string summary = fieldReportSummary();
    std::string archive;
    if (closeFieldReport(summary, &archive))
        printLine("# report archive, to attach to a bug report: " + archive);
    else
        printLine("# no report archive: " + archive);
    printLine("summary: " + summary);
}

} // namespace

void printLine(const std::string& text)
{
    printf("%s\n", text.c_str());
    fflush(stdout);
    fflush(stderr);
    fieldReportLine(text);
}

void check(bool ok, const std::string& what, const std::string& detail)
{
    if (ok) {
        ++passed;
        printLine("ok - " + what);
    } else {
        ++failed;
        printLine("FAILED - " + what + (detail.empty() ? "" : ": ") + detail);
    }
}

void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    printLine("# " + text);
}

void skipCheck(const std::string& what, const std::string& reason)
{
    printLine("skip - " + what + ": " + reason);
}

void lacking(const std::string& what, const std::string& shownBy)
{
    printLine("# lacking: " + what + " (" + shownBy + ")");
}

void notAvailable(const std::string& what, const std::string& missingStep)
{
    ++unavailable;
    printLine("n/a - " + what + ": not available on this system: " + missingStep);
}

void recordPathVerdict(const std::string& path, Verdict verdict, const std::string& detail)
{
    verdicts.push_back(PathVerdict{path, verdict, detail});
}

const std::vector<PathVerdict>& pathVerdicts()
{
    return verdicts;
}

const char* verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed:
        return "passed";
    case Verdict::Failed:
        return "failed";
    case Verdict::NotAvailable:
        break;
    }
    return "not available";
}

int passedCount()
{
    return passed;
}

int failedCount()
{
    return failed;
}

int notAvailableCount()
{
    return unavailable;
}

int finish()
{
    closeReport();
    printLine(std::to_string(passed) + " passed, " + std::to_string(failed) + " failed, " +
              std::to_string(unavailable) + " not available");
    return failed == 0 ? 0 : 1;
}

void skipAll(const std::string& reason)
{
    printLine("SKIPPED: " + reason);
    closeReport();
    ExitProcess(77);
}

// A crash inside the library must still name the step and leave a tally.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info)
{
    char detail[64];
    snprintf(detail, sizeof detail, "the process crashed with exception 0x%08lX",
             static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    check(false, currentStep, detail);
    finish();
    ExitProcess(1);
}

void reportAbort(int)
{
    check(false, currentStep, "the process was aborted (SIGABRT)");
    finish();
    ExitProcess(1);
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}
