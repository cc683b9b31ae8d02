// One line per check and a closing tally, the only output the program's
// runner reads: "ok - ", "FAILED - ", "skip - ", "# " notes, and
// "N passed, M failed" last. Every line also goes into the field report.
#pragma once

#include <windows.h>

#include <string>

// What the program is doing, named again if the process crashes there.
extern std::string currentStep;

// One line as it is, on stdout and into the field report.
void printLine(const std::string& text);
void check(bool ok, const std::string& what, const std::string& detail = std::string());
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void skipCheck(const std::string& what, const std::string& reason);
// Says what the implementation lacks, after a check has shown it.
void lacking(const std::string& what, const std::string& shownBy);

// Prints the tally; the exit code: 0 only when nothing failed.
int finish();
[[noreturn]] void skipAll(const std::string& reason);
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info);
// For SIGABRT: DXVK ends the process with abort() on some calls.
void reportAbort(int signal);

std::string quoted(const std::string& text);
std::string sizeText(int width, int height);
