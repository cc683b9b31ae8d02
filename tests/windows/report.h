// One line per check and a closing tally, the only output the program's
// runner reads: "ok - ", "FAILED - ", "skip - ", "# " notes, and
// "N passed, M failed" last. Every line also goes into the field report.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What the program is doing, named again if the process crashes there.
extern std::string currentStep;

// One line as it is, on stdout and into the field report.
void printLine(const std::string& text);
void check(bool ok, const std::string& what, const std::string& detail = std::string());
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void skipCheck(const std::string& what, const std::string& reason);
// Says what the implementation lacks, after a check has shown it.
void lacking(const std::string& what, const std::string& shownBy);
// A check this system cannot run: `missingStep` names the first step of it
// the system did not offer. Never a pass, never a failure: counted apart,
// and listed with what the platform lacked.
void notAvailable(const std::string& what, const std::string& missingStep);

// How a host path ended, for the report's summary line.
enum class Verdict { Passed, Failed, NotAvailable };
struct PathVerdict {
    std::string path;
    Verdict verdict = Verdict::NotAvailable;
    // The failing check, or the missing step.
    std::string detail;
};
// One sharing path's verdict, recorded once its scenario has run.
void recordPathVerdict(const std::string& path, Verdict verdict, const std::string& detail);
const std::vector<PathVerdict>& pathVerdicts();
const char* verdictName(Verdict verdict);
int passedCount();
int failedCount();
int notAvailableCount();

// Prints the tally; the exit code: 0 only when nothing failed.
int finish();
[[noreturn]] void skipAll(const std::string& reason);
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info);
// For SIGABRT: DXVK ends the process with abort() on some calls.
void reportAbort(int signal);

std::string quoted(const std::string& text);
std::string sizeText(int width, int height);
