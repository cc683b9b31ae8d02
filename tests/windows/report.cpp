#include "report.h"

#include <stdarg.h>
#include <stdio.h>

std::string currentStep = "start-up";

namespace {

int passed = 0;
int failed = 0;

void flushAll()
{
    fflush(stdout);
    fflush(stderr);
}

} // namespace

void check(bool ok, const std::string& what, const std::string& detail)
{
    if (ok) {
        ++passed;
        printf("ok - %s\n", what.c_str());
    } else {
        ++failed;
        printf("FAILED - %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    flushAll();
}

void note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    printf("# ");
    vprintf(format, args);
    printf("\n");
    va_end(args);
    flushAll();
}

void skipCheck(const std::string& what, const std::string& reason)
{
    printf("skip - %s: %s\n", what.c_str(), reason.c_str());
    flushAll();
}

void lacking(const std::string& what, const std::string& shownBy)
{
    printf("# lacking: %s (%s)\n", what.c_str(), shownBy.c_str());
    flushAll();
}

int finish()
{
    printf("%d passed, %d failed\n", passed, failed);
    flushAll();
    return failed == 0 ? 0 : 1;
}

void skipAll(const std::string& reason)
{
    printf("SKIPPED: %s\n", reason.c_str());
    flushAll();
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
