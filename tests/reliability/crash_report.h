// A crash in the library ends the test program before any assertion can say
// which run caused it. These name the run on stderr first: from a signal
// handler that then hands the fault on to whoever handled it before (the
// default action, or a sanitizer), and from a sanitizer's death callback.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define FERROWIN_RELIABILITY_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FERROWIN_RELIABILITY_SANITIZED 1
#endif
#ifdef FERROWIN_RELIABILITY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace crash_report {

inline char* currentRun()
{
    static char text[1024];
    return text;
}

inline struct sigaction* previousActions()
{
    static struct sigaction actions[NSIG];
    return actions;
}

inline void writeCurrentRun()
{
    const char* run = currentRun();
    if (!run[0])
        return;
    static const char prefix[] = "\n*** crashed during: ";
    ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = write(STDERR_FILENO, run, strlen(run));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
}

// The faulting instruction runs again on return and faults once more, now
// into the previous handler.
inline void onFault(int signalNumber)
{
    writeCurrentRun();
    sigaction(signalNumber, &previousActions()[signalNumber], nullptr);
}

inline void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = onFault;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, &previousActions()[signalNumber]);
    }
#ifdef FERROWIN_RELIABILITY_SANITIZED
    __sanitizer_set_death_callback(writeCurrentRun);
#endif
}

// Names the run that starts now; an empty text ends it.
inline void describeRun(const char* text)
{
    install();
    snprintf(currentRun(), 1024, "%s", text);
}

// One run of a table: named in the failures of its assertions, as
// SCOPED_TRACE does, and in the report of a crash.
class NamedRun {
public:
    NamedRun(const char* file, int line, const std::string& name) : trace_(file, line, name)
    {
        describeRun(name.c_str());
    }
    ~NamedRun() { describeRun(""); }
    NamedRun(const NamedRun&) = delete;
    NamedRun& operator=(const NamedRun&) = delete;

private:
    ::testing::ScopedTrace trace_;
};

} // namespace crash_report

#define NAMED_RUN(name) ::crash_report::NamedRun namedRun(__FILE__, __LINE__, (name))
