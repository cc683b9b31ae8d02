/*
 * Finds where the platform's DXGI answers differ from Windows' and replaces those calls in this
 * process, so that later code meets Windows' behaviour. The program plays two roles: started with
 * the probe switch, it tries the rules and prints one line per answer; otherwise installStandIns
 * starts such a process, parses its lines, installs replacements for what differs and tries the
 * rules again here. Both roles walk the same table by index, so its order is part of what they
 * exchange. The shared ownDevice must exist before installStandIns runs, while the probe creates
 * its own.
 */
#include "sections.h"

#include <stdio.h>
#include <wchar.h>

#include <string>

#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"

using wine_stand_ins::hresultText;

namespace {

void supplySharedHandles(const HostWindow& window)
{
    std::string why;
    currentStep = "GetSharedHandle probe";
    const HRESULT sharedHandle = wine_stand_ins::probeSharedHandle(ownDevice, &why);
    // A filled why means there was no shared texture to ask about, so the HRESULT is not judged.
    if (!why.empty()) {
        check(false, "the platform makes a legacy shared texture", why);
        return;
    }
    if (SUCCEEDED(sharedHandle)) {
        // With working handles the failure path of creation cannot be provoked, so it is reported
        // as skipped rather than passed.
        skipCheck("creation without shared handles", "the platform has them (GetSharedHandle returns " +
                                                        hresultText(sharedHandle) + ")");
        return;
    }
    // Any failure: wine's own says E_NOTIMPL, DXVK E_INVALIDARG.
    lacking("legacy shared handles", "IDXGIResource::GetSharedHandle of a shared texture returns " +
                                         hresultText(sharedHandle));
    checkCreationWithoutSharedHandles(window);
    sharedHandleStandIn = wine_stand_ins::installSharedHandleStandIn(ownDevice, &why);
    if (sharedHandleStandIn)
        note("stand-in: from here on this process replaces IDXGIResource::GetSharedHandle with one that hands "
             "out a new non-zero handle per call");
    else
        check(false, "the GetSharedHandle stand-in is installed", why);
}

enum class Call { CreateSwapChain, ResizeBuffers, Present };

using wine_stand_ins::BufferUse;

// One question to the platform together with Windows' answer. tryRule reads only the fields its
// call needs: format for CreateSwapChain; use, chainFlags and flags for ResizeBuffers; chainFlags,
// syncInterval and flags for Present. The remaining fields of a row hold fillers such as kBgra or
// 0.
struct RuleCase {
    const char* what;
    Call call;
    DXGI_FORMAT format; // CreateSwapChain's
    BufferUse use;      // ResizeBuffers
    // Flags the swap chain has before the call, as opposed to flags below, which go to the call
    // itself. Dropping the tearing flag is chainFlags kTearingChain with flags 0; adding it is the
    // reverse.
    UINT chainFlags;
    UINT syncInterval;
    UINT flags;
    // Compared for equality, so a refusal with another error code also counts as a difference.
    HRESULT windows;
};

const UINT kTearingChain = DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
const DXGI_FORMAT kBgra = DXGI_FORMAT_B8G8R8A8_UNORM;
// Typeless and sRGB formats are the ones a flip-model swap chain refuses
// that DXVK takes; a format-1 swap chain then ends the process in Present.
const RuleCase kRules[] = {
    {"CreateSwapChain of a flip-model swap chain in format 1 (R32G32B32A32_TYPELESS)", Call::CreateSwapChain,
     DXGI_FORMAT_R32G32B32A32_TYPELESS, BufferUse::None, 0, 0, 0, DXGI_ERROR_INVALID_CALL},
    {"CreateSwapChain of a flip-model swap chain in format 29 (R8G8B8A8_UNORM_SRGB)", Call::CreateSwapChain,
     DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, BufferUse::None, 0, 0, 0, DXGI_ERROR_INVALID_CALL},
    {"ResizeBuffers while a view of buffer 0 is bound", Call::ResizeBuffers, kBgra, BufferUse::ViewBound, 0, 0, 0,
     DXGI_ERROR_INVALID_CALL},
    {"ResizeBuffers while the caller holds buffer 0", Call::ResizeBuffers, kBgra, BufferUse::Held, 0, 0, 0,
     DXGI_ERROR_INVALID_CALL},
    {"ResizeBuffers while a view of buffer 0 lives, unbound", Call::ResizeBuffers, kBgra, BufferUse::ViewLives, 0, 0,
     0, DXGI_ERROR_INVALID_CALL},
    {"ResizeBuffers once nothing but the swap chain refers to its buffers", Call::ResizeBuffers, kBgra,
     BufferUse::None, 0, 0, 0, S_OK},
    {"ResizeBuffers keeping the tearing flag", Call::ResizeBuffers, kBgra, BufferUse::None, kTearingChain, 0,
     kTearingChain, S_OK},
    {"ResizeBuffers dropping the tearing flag", Call::ResizeBuffers, kBgra, BufferUse::None, kTearingChain, 0, 0,
     DXGI_ERROR_INVALID_CALL},
    {"ResizeBuffers adding the tearing flag", Call::ResizeBuffers, kBgra, BufferUse::None, 0, 0, kTearingChain,
     DXGI_ERROR_INVALID_CALL},
    {"Present(0, ALLOW_TEARING) on a tearing swap chain", Call::Present, kBgra, BufferUse::None, kTearingChain, 0,
     DXGI_PRESENT_ALLOW_TEARING, S_OK},
    {"Present(1, ALLOW_TEARING)", Call::Present, kBgra, BufferUse::None, kTearingChain, 1, DXGI_PRESENT_ALLOW_TEARING,
     DXGI_ERROR_INVALID_CALL},
    {"Present(0, ALLOW_TEARING) without the tearing flag", Call::Present, kBgra, BufferUse::None, 0, 0,
     DXGI_PRESENT_ALLOW_TEARING, DXGI_ERROR_INVALID_CALL},
};

// Returns whether the question could be put at all; the platform's answer, refusals included, goes
// to *result. On false, why holds the reason and *result means nothing.
bool tryRule(const RuleCase& rule, const HostWindow& probeWindow, HRESULT* result, std::string* why)
{
    switch (rule.call) {
    case Call::CreateSwapChain:
        return wine_stand_ins::tryCreateSwapChain(ownDevice, probeWindow.hwnd(), rule.format, result, why);
    case Call::ResizeBuffers:
        return wine_stand_ins::tryResize(ownDevice, probeWindow.hwnd(), rule.use, rule.chainFlags, rule.flags,
                                         result, why);
    // Present leaves the switch for the return below it, so that the function ends in a return on
    // each path.
    case Call::Present:
        break;
    }
    return wine_stand_ins::tryPresent(ownDevice, probeWindow.hwnd(), rule.chainFlags, rule.syncInterval, rule.flags,
                                      result, why);
}

const size_t kRuleCount = sizeof kRules / sizeof kRules[0];
// Shared by askPlatform, which passes it, and isPlatformProbe, which looks for it.
const wchar_t kProbeSwitch[] = L"--probe-platform";

// results[i] answers kRules[i]. The view question has no row in the table because its answer is a
// yes or no and not an HRESULT.
struct PlatformAnswers {
    HRESULT results[kRuleCount];
    bool viewKept;
};

// Succeeds only if each rule and the view question got an answer. Lines of another form are passed
// over, so "untried 3: ..." leaves answered[3] false, and its text reaches the caller through
// whyNot, which quotes the whole output.
bool parseAnswers(const std::string& output, PlatformAnswers* answers, std::string* whyNot)
{
    bool answered[kRuleCount] = {};
    bool viewAnswered = false;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // A last line cut off before its newline is still parsed; start then passes the end and
        // the loop stops.
        if (end == std::string::npos)
            end = output.size();
        // The probe's text-mode stdout writes \r\n, so a \r may remain at the end of the line. The
        // number conversions below stop in front of it.
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        unsigned index = 0;
        unsigned long result = 0;
        int kept = 0;
        // The bound on index protects both arrays from a line that names no row. "rule 3
        // 0x887A0001" stores DXGI_ERROR_INVALID_CALL as the answer to ResizeBuffers while the
        // caller holds buffer 0.
        if (sscanf(line.c_str(), "rule %u 0x%lx", &index, &result) == 2 && index < kRuleCount) {
            answers->results[index] = static_cast<HRESULT>(result);
            answered[index] = true;
        } else if (sscanf(line.c_str(), "view-kept %d", &kept) == 1) {
            answers->viewKept = kept != 0;
            viewAnswered = true;
        }
    }
    for (size_t index = 0; index < kRuleCount; ++index) {
        if (!answered[index]) {
            *whyNot = std::string("no answer to ") + kRules[index].what + "; the probe said: " + output;
            return false;
        }
    }
    if (!viewAnswered)
        *whyNot = "no answer to Present with a view of buffer 0 bound; the probe said: " + output;
    return viewAnswered;
}

// Where the platform does not refuse what Windows refuses, it goes ahead:
// DXVK resizes buffers the caller still holds or has bound, which can leave
// its process broken for good (a fault or a deadlock much later). So the
// platform is asked in a process of its own.
bool askPlatform(PlatformAnswers* answers, std::string* whyNot)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The quotes keep a path with spaces together, since CreateProcessW gets no application name
    // and takes the program from this line.
    std::wstring commandLine = L"\"" + std::wstring(path) + L"\" " + kProbeSwitch;
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    // Twelve rule lines of at most 20 bytes and one view line come to about 250 bytes, far below
    // the 65536 asked for. Keep it so if rows are added: the wait below comes before the first
    // read.
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 1 << 16)) {
        *whyNot = "CreatePipe failed with error " + std::to_string(GetLastError());
        return false;
    }
    // Both ends were created inheritable, but the child needs only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to its command line, hence the mutable buffer. Handle inheritance
    // must be TRUE for the child to receive writeEnd as its stdout.
    const BOOL started =
        CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // Saved at once, because CloseHandle may change the last error.
    const DWORD startError = GetLastError();
    // While this process held a write end, the pipe would not report its end and the read loop
    // below would block after the last answer.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        *whyNot = "CreateProcess of the probe failed with error " + std::to_string(startError);
        return false;
    }
    // Its answers fit the pipe, so it never waits for this side to read.
    const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
    // Ending the process also closes its write end, so the loop below can finish and collect what
    // was said up to then.
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    std::string output;
    char buffer[512];
    DWORD got = 0;
    // ReadFile returns false once the pipe is empty and its last writer is gone; that is the
    // normal way out.
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got)
        output.append(buffer, got);
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (!ended) {
        *whyNot = "the probe did not end within a minute; it said: " + output;
        return false;
    }
    // The exit code is not consulted: a probe that ended early shows up as a rule without an
    // answer.
    return parseAnswers(output, answers, whyNot);
}

// Every rule is asked of the platform first; each one it does not keep is
// said, then supplied, then tried again here.
void supplySwapChainRules(const HostWindow& probeWindow)
{
    std::string why;
    currentStep = "swap chain rules";
    bool formatsLacking = false;
    bool resizeLacking = false;
    wine_stand_ins::PresentRules presentRules = {};
    PlatformAnswers answers = {};
    // Without answers nothing is installed, and the rules are not tried here either, since that
    // would let the platform do in this process what the probe exists to keep out of it.
    if (!askPlatform(&answers, &why)) {
        check(false, "the platform's answers to the swap chain rules, asked in a process of their own", why);
        return;
    }
    note("the platform's own answers to the swap chain rules come from a process of their own (this program "
         "again, with --probe-platform): where the platform goes ahead with what Windows refuses, DXVK can be left "
         "broken, and a deadlock of its queue thread was seen minutes later");
    for (size_t index = 0; index < kRuleCount; ++index) {
        const RuleCase& rule = kRules[index];
        const HRESULT result = answers.results[index];
        if (result != rule.windows) {
            lacking(std::string("Windows' answer to ") + rule.what,
                    "the platform gives " + hresultText(result) + " where Windows gives " +
                        hresultText(rule.windows));
            (rule.call == Call::CreateSwapChain ? formatsLacking
             : rule.call == Call::ResizeBuffers ? resizeLacking
                                                : presentRules.refuseTearing) = true;
        }
    }
    bool viewKept = answers.viewKept;
    if (viewKept) {
        lacking("the unbinding of buffer 0 by a successful flip-model Present",
                "a view of buffer 0 bound as the render target is still bound after Present");
        presentRules.unbindBufferZero = true;
    }

    if (formatsLacking) {
        if (wine_stand_ins::installSwapChainFormatRule(ownDevice, &why))
            note("stand-in: from here on IDXGIFactory::CreateSwapChain refuses a flip-model swap chain in any format "
                 "but 10, 24, 28 and 87, and otherwise calls the platform's own");
        else
            check(false, "the CreateSwapChain stand-in is installed", why);
    }
    if (resizeLacking) {
        if (wine_stand_ins::installResizeRule(ownDevice, probeWindow.hwnd(), &why))
            note("stand-in: from here on IDXGISwapChain::ResizeBuffers refuses while anything but the swap chain "
                 "refers to one of its buffers (a texture held, a live view, a bound view) or the tearing flag "
                 "changes, and otherwise calls the platform's own; IDXGIFactory::CreateSwapChain notes each swap "
                 "chain's tearing flag and its buffers' own reference counts, and render target views are "
                 "followed from their creation to their last Release");
        else
            check(false, "the ResizeBuffers stand-in is installed", why);
    }
    if (presentRules.refuseTearing || presentRules.unbindBufferZero) {
        if (wine_stand_ins::installPresentRule(ownDevice, probeWindow.hwnd(), presentRules, &why))
            note("stand-in: from here on IDXGISwapChain::Present%s%s, and otherwise calls the platform's own",
                 presentRules.refuseTearing
                     ? " refuses DXGI_PRESENT_ALLOW_TEARING but at interval 0 on a tearing swap chain"
                     : "",
                 presentRules.unbindBufferZero
                     ? (presentRules.refuseTearing ? " and unbinds buffer 0's views after a success"
                                                   : " unbinds buffer 0's views after a success")
                     : "");
        else
            check(false, "the Present stand-in is installed", why);
    }
    for (const RuleCase& rule : kRules) {
        // No row expects E_FAIL, so an answer that was not written cannot pass for a match.
        HRESULT result = E_FAIL;
        const bool tried = tryRule(rule, probeWindow, &result, &why);
        check(tried && result == rule.windows,
              std::string("as on Windows: ") + rule.what + " gives " + hresultText(rule.windows),
              tried ? hresultText(result) : why);
    }
    const bool tried = wine_stand_ins::tryPresentKeepsView(ownDevice, probeWindow.hwnd(), &viewKept, &why);
    check(tried && !viewKept, "as on Windows: a successful flip-model Present unbinds buffer 0's view",
          tried ? "the view is still bound" : why);
}

} // namespace

// A process for which this is true must go to probePlatform and not to installStandIns, which
// would start a further probe.
bool isPlatformProbe()
{
    return wcsstr(GetCommandLineW(), kProbeSwitch) != nullptr;
}

// Returns only when there is no device; otherwise it ends the process itself. The printed forms
// must stay in step with the sscanf patterns in parseAnswers.
int probePlatform()
{
    ID3D11DeviceContext* immediate = nullptr;
    const HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                         nullptr, 0, D3D11_SDK_VERSION, &ownDevice, nullptr, &immediate);
    if (FAILED(hr)) {
        // parseAnswers does not know this line, so the parent reports the first rule as unanswered
        // and quotes this text as the cause.
        printf("no device: %s\n", hresultText(hr).c_str());
        return 2;
    }
    HostWindow window(L"ferrowin platform probe", kProbeSpot.x, kProbeSpot.y, 64, 48);
    std::string why;
    for (size_t index = 0; index < kRuleCount; ++index) {
        HRESULT result = E_FAIL;
        // S_OK prints as 0x00000000 and DXGI_ERROR_INVALID_CALL as 0x887A0001. A failed try prints
        // no rule line, which makes the parent reject the whole set of answers.
        if (tryRule(kRules[index], window, &result, &why))
            printf("rule %u 0x%08lX\n", static_cast<unsigned>(index), static_cast<unsigned long>(result));
        else
            printf("untried %u: %s\n", static_cast<unsigned>(index), why.c_str());
    }
    bool viewKept = false;
    if (wine_stand_ins::tryPresentKeepsView(ownDevice, window.hwnd(), &viewKept, &why))
        printf("view-kept %d\n", viewKept ? 1 : 0);
    else
        printf("untried Present with a view of buffer 0 bound: %s\n", why.c_str());
    // Output to a pipe is buffered by the C runtime, and ExitProcess bypasses the normal exit that
    // writes it out, so the answers could be lost without this.
    fflush(stdout);
    // What the platform was let do may have broken it; nothing here is worth
    // waiting for its teardown.
    ExitProcess(0);
}

// Needs ownDevice to be set. The swap chains made to try the rules go on probeWindow; window
// serves only the creation check without shared handles.
void installStandIns(const HostWindow& window, const HostWindow& probeWindow)
{
    supplySharedHandles(window);
    supplySwapChainRules(probeWindow);
}
