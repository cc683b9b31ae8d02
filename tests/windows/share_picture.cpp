#include "share_picture.h"

#include <stdio.h>
#include <string.h>

#include "expectations.h"
#include "field_report.h"
#include "library_watch.h"
#include "picture.h"
#include "program.h"
#include "report.h"
#include "wine_stand_ins.h"

namespace {

const int kWidth = 320;
const int kHeight = 240;
// Smaller than the first window, so that no implementation loses the first
// frame after the window grew. Both sizes are whole periods of the ramps.
const int kResizedWidth = 256;
const int kResizedHeight = 160;

// Enough frames for a missing ordering step to show as a wrong frame on a
// real driver; every kSampleEvery-th is read back.
const int kOrderingFrames = 300;
const int kSampleEvery = 25;

std::string pixelText(uint32_t argb)
{
    char text[16];
    snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(argb & 0xFFFFFFu));
    return text;
}

// Restores what the other checks ask of the Present watch.
class BufferZeroCopiesScope {
public:
    explicit BufferZeroCopiesScope(library_watch::BufferCopies copies) : saved_(library_watch::bufferZeroCopies())
    {
        library_watch::setBufferZeroCopies(copies);
    }
    ~BufferZeroCopiesScope() { library_watch::setBufferZeroCopies(saved_); }
    void set(library_watch::BufferCopies copies) { library_watch::setBufferZeroCopies(copies); }

private:
    library_watch::BufferCopies saved_;
};

std::string screenPictureMismatch(const HostWindow& window, const SharePicture& picture)
{
    std::string mismatch;
    WindowPicture seen;
    const ULONGLONG deadline = GetTickCount64() + 5000;
    for (int attempt = 1; attempt == 1 || GetTickCount64() < deadline; ++attempt) {
        pumpMessages();
        mismatch.clear();
        if (!window.capture(&seen)) {
            mismatch = "the window's client area could not be read from the screen";
        } else if (seen.width != picture.width || seen.height != picture.height) {
            mismatch = "the client area is " + sizeText(seen.width, seen.height) + ", the picture " +
                       sizeText(picture.width, picture.height);
        } else {
            for (int y = 0; y < picture.height && mismatch.empty(); ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const uint32_t argb = picture.at(x, y);
                    const LinearColor written = {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                                                 (argb & 0xFF) / 255.0f, 1.0f};
                    const Rgb expected = expectedOnScreen(written, DXGI_FORMAT_B8G8R8A8_UNORM);
                    const Rgb shown = seen.at(x, y);
                    if (!shownAs(shown, expected, DXGI_FORMAT_B8G8R8A8_UNORM)) {
                        char text[160];
                        snprintf(text, sizeof text, "screen pixel (%d,%d) of %s shows #%02x%02x%02x, the picture %s", x,
                                 y, sizeText(seen.width, seen.height).c_str(), shown.r, shown.g, shown.b,
                                 pixelText(argb).c_str());
                        mismatch = text;
                        break;
                    }
                }
            }
        }
        if (mismatch.empty())
            break;
        Sleep(20);
    }
    keepScreenshot(seen, DXGI_FORMAT_B8G8R8A8_UNORM, mismatch);
    return mismatch;
}

// A frame that never ends, as when a queue waits for a fence value nobody
// signals (and Present then blocks at the frame-latency limit), cannot be
// failed by the frame itself: a thread of its own ends the run with the
// failed check and the report once no frame has ended for kStallSeconds.
const ULONGLONG kStallSeconds = 30;

class StallWatch {
public:
    StallWatch(const std::string& path, const std::string& parent) : path_(path), parent_(parent)
    {
        beat();
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (stop_)
            thread_ = CreateThread(nullptr, 0, watch, this, 0, nullptr);
        current_ = this;
    }
    ~StallWatch()
    {
        current_ = nullptr;
        if (thread_) {
            SetEvent(stop_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        if (stop_)
            CloseHandle(stop_);
    }
    static void frameEnded()
    {
        if (current_)
            current_->beat();
    }

private:
    void beat() { InterlockedExchange64(&lastBeat_, static_cast<LONG64>(GetTickCount64())); }

    static DWORD WINAPI watch(void* argument)
    {
        StallWatch* self = static_cast<StallWatch*>(argument);
        while (WaitForSingleObject(self->stop_, 1000) == WAIT_TIMEOUT) {
            const ULONGLONG since = GetTickCount64() - static_cast<ULONGLONG>(InterlockedCompareExchange64(
                                                          &self->lastBeat_, 0, 0));
            if (since < kStallSeconds * 1000)
                continue;
            check(false, currentStep,
                  "no frame of " + self->path_ + " ended for " + std::to_string(kStallSeconds) +
                      " s: a queue waits for a value never signalled, or a signal never flushed, and the device "
                      "cannot go on");
            recordPathVerdict(self->path_, Verdict::Failed, "stalled at " + currentStep);
            if (!self->parent_.empty())
                recordPathVerdict(self->parent_, Verdict::Failed, self->path_ + ": stalled at " + currentStep);
            finish();
            ExitProcess(1);
        }
        return 0;
    }

    static StallWatch* current_;
    std::string path_;
    std::string parent_;
    volatile LONG64 lastBeat_ = 0;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

StallWatch* StallWatch::current_ = nullptr;

// Renders, presents and lets the library's read go before the next render.
Step presentPicture(SharingHost& host, jlong context, const SharePicture& picture)
{
    StallWatch::frameEnded();
    Step step = host.render(picture);
    if (step.kind != Step::Done)
        return step;
    step = host.present(context);
    if (step.kind != Step::Done)
        return step;
    return host.afterPresent(context);
}

// One frame, read back at Present and on the screen where it can be read.
Step checkedFrame(SharingHost& host, jlong context, const HostWindow& window, const SharePicture& picture)
{
    BufferZeroCopiesScope copies(library_watch::BufferCopies::AtPresent);
    Step step = presentPicture(host, context, picture);
    if (step.kind != Step::Done)
        return step;
    std::string wrong = presentedPictureMismatch(window.hwnd(), picture);
    if (wrong.empty() && !picturesFromBackBuffers)
        wrong = screenPictureMismatch(window, picture);
    return wrong.empty() ? done() : failed(wrong);
}

// Frames with alternating pictures, each presented straight after the host
// rendered it. A sampled frame's buffer 0 is copied on the library's device
// behind its draw and read only after the host has rendered the next frame:
// a host write not ordered before the library's read, or the library's read
// not ordered before the host's next write, shows as the wrong picture.
Step orderedFrames(SharingHost& host, jlong context, const HostWindow& window, int width, int height)
{
    BufferZeroCopiesScope copies(library_watch::BufferCopies::None);
    int sampled = -1;
    for (int frame = 0; frame <= kOrderingFrames; ++frame) {
        if (frame < kOrderingFrames) {
            const bool sample = frame % kSampleEvery == kSampleEvery - 1;
            copies.set(sample ? library_watch::BufferCopies::Queued : library_watch::BufferCopies::None);
            Step step = presentPicture(host, context, SharePicture {width, height, frame % 2});
            if (step.kind != Step::Done) {
                step.text =
                    "frame " + std::to_string(frame + 1) + " of " + std::to_string(kOrderingFrames) + ": " + step.text;
                return step;
            }
        }
        if (sampled >= 0) {
            const std::string wrong =
                presentedPictureMismatch(window.hwnd(), SharePicture {width, height, sampled % 2});
            if (!wrong.empty())
                return failed("frame " + std::to_string(sampled + 1) + " of " + std::to_string(kOrderingFrames) +
                              ", read after the next frame was rendered: " + wrong);
            sampled = -1;
        }
        if (frame < kOrderingFrames && frame % kSampleEvery == kSampleEvery - 1)
            sampled = frame;
    }
    return done();
}

// Says how the path ended; true when it goes on.
bool carriedOut(const std::string& path, const std::string& what, const Step& step, Verdict* verdict,
                std::string* detail)
{
    if (step.kind == Step::Done)
        return true;
    if (step.kind == Step::Missing) {
        notAvailable(path, step.text);
        *verdict = Verdict::NotAvailable;
    } else {
        check(false, path + ": " + what, step.text);
        *verdict = Verdict::Failed;
    }
    *detail = step.kind == Step::Missing ? step.text : what + ": " + step.text;
    return false;
}

// Every check of the path but the last; the verdict, unless it passed.
void runFrames(const std::string& path, SharingHost& host, jlong context, TestWindow& window, Verdict* verdict,
               std::string* detail)
{
    currentStep = path + ": preparing the host";
    if (!carriedOut(path, "the host's device on the library's adapter", host.prepare(context), verdict, detail))
        return;
    currentStep = path + ": opening the texture";
    if (!carriedOut(path, "the host opens the interop texture", host.open(context), verdict, detail))
        return;
    currentStep = path + ": the first frame";
    const std::string where = picturesFromBackBuffers ? "at buffer 0" : "at buffer 0 and on the screen";
    Step step = checkedFrame(host, context, window, SharePicture {kWidth, kHeight, 0});
    if (!carriedOut(path, "the host's picture shows texel for texel " + where, step, verdict, detail))
        return;
    check(true, path + ": the host's picture shows texel for texel " + where + ", row 0 at the bottom");
    currentStep = path + ": frames with alternating pictures";
    const std::string run = std::to_string(kOrderingFrames) + " frames with alternating pictures, every " +
                            std::to_string(kSampleEvery) + "th read back after the next was rendered, show";
    if (!carriedOut(path, run, orderedFrames(host, context, window, kWidth, kHeight), verdict, detail))
        return;
    check(true, path + ": " + run);

    currentStep = path + ": nResize";
    if (!carriedOut(path, "before nResize the host lets go of the texture", host.close(), verdict, detail))
        return;
    window.resizeClient(kResizedWidth, kResizedHeight);
    if (!ferrowin.resize(context, kResizedWidth, kResizedHeight)) {
        carriedOut(path, "nResize", failed("nResize returned false"), verdict, detail);
        return;
    }
    presentLostFrame(context, LostFrame::WindowResized);
    currentStep = path + ": opening the new texture";
    if (!carriedOut(path, "after nResize the host opens the new texture", host.open(context), verdict, detail))
        return;
    currentStep = path + ": the frame after nResize";
    step = checkedFrame(host, context, window, SharePicture {kResizedWidth, kResizedHeight, 1});
    if (!carriedOut(path, "after nResize the host's picture in the new texture shows texel for texel " + where, step,
                    verdict, detail))
        return;
    check(true, path + ": after nResize the host's picture in the new texture shows texel for texel " + where);
    *verdict = Verdict::Passed;
    *detail = "";
}

} // namespace

uint32_t SharePicture::at(int x, int y) const
{
    const uint32_t quadrant = (x >= width / 2 ? 1u : 0u) + (y >= height / 2 ? 2u : 0u);
    const uint32_t red = 16u + 32u * static_cast<uint32_t>(x % 8);
    const uint32_t green = 16u + 32u * static_cast<uint32_t>(y % 8);
    const uint32_t blue = 16u + 64u * quadrant + 32u * static_cast<uint32_t>(variant % 2);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

std::vector<uint8_t> textureRows(const SharePicture& picture)
{
    std::vector<uint8_t> rows(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int row = 0; row < picture.height; ++row) {
        uint8_t* texel = rows.data() + static_cast<size_t>(row) * picture.width * 4;
        for (int column = 0; column < picture.width; ++column, texel += 4) {
            const uint32_t argb = picture.at(column, picture.height - 1 - row);
            texel[0] = static_cast<uint8_t>(argb);
            texel[1] = static_cast<uint8_t>(argb >> 8);
            texel[2] = static_cast<uint8_t>(argb >> 16);
            texel[3] = static_cast<uint8_t>(argb >> 24);
        }
    }
    return rows;
}

Step done()
{
    return Step {Step::Done, std::string()};
}

Step missing(const std::string& step)
{
    return Step {Step::Missing, step};
}

Step failed(const std::string& why)
{
    return Step {Step::Failed, why};
}

std::string presentedPictureMismatch(HWND window, const SharePicture& picture)
{
    library_watch::PresentedBuffer buffer;
    if (!library_watch::lastPresented(window, &buffer))
        return "the library presented nothing to the window";
    if (!buffer.failure.empty())
        return "buffer 0 could not be read at the Present: " + buffer.failure;
    if (buffer.format != DXGI_FORMAT_B8G8R8A8_UNORM)
        return "buffer 0 is in format " + std::to_string(buffer.format) + ", not 87";
    if (buffer.width != picture.width || buffer.height != picture.height)
        return "buffer 0 is " + sizeText(buffer.width, buffer.height) + ", the picture " +
               sizeText(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* texel = buffer.texel(x, y);
            // Alpha is the blit's, and the flip model ignores it.
            const uint32_t held =
                static_cast<uint32_t>(texel[2]) << 16 | static_cast<uint32_t>(texel[1]) << 8 | texel[0];
            const uint32_t argb = picture.at(x, y);
            if (held != (argb & 0xFFFFFFu))
                return "buffer 0 texel (" + std::to_string(x) + "," + std::to_string(y) + ") of " +
                       sizeText(buffer.width, buffer.height) + " holds " + pixelText(held) + ", the picture " +
                       pixelText(argb);
        }
    }
    return std::string();
}

HRESULT lentAdapterDesc(ID3D11Device* lent, DXGI_ADAPTER_DESC* desc)
{
    IDXGIDevice* dxgiDevice = nullptr;
    HRESULT hr = lent->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgiDevice));
    IDXGIAdapter* adapter = nullptr;
    if (SUCCEEDED(hr) && dxgiDevice)
        hr = dxgiDevice->GetAdapter(&adapter);
    release(dxgiDevice);
    if (SUCCEEDED(hr) && adapter)
        hr = adapter->GetDesc(desc);
    release(adapter);
    return hr;
}

std::string luidText(const uint8_t* luid)
{
    char text[24];
    snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x%02x%02x", luid[7], luid[6], luid[5], luid[4], luid[3],
             luid[2], luid[1], luid[0]);
    return text;
}

std::string hexText(uint32_t value, int digits)
{
    char text[16];
    snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

Step waitForDevice(ID3D11Device* device, const std::string& which)
{
    const HRESULT hr = finishGpuWork(device);
    if (hr != S_OK)
        return failed("the event query on " + which + " gave " + wine_stand_ins::hresultText(hr) +
                      (hr == S_FALSE ? " for 10 s" : ""));
    return done();
}

Step SharingHost::present(jlong context)
{
    return ferrowin.present(context) ? done() : failed("nPresent returned false");
}

Step stepFrom(StepEnd end, const std::string& text)
{
    switch (end) {
    case StepEnd::Done:
        return done();
    case StepEnd::NotAvailable:
        return missing(text);
    case StepEnd::Failed:
        break;
    }
    return failed(text);
}

PathVerdict runSharingPath(const std::string& path, SharingHost& host, const std::string& parent)
{
    currentStep = path + ": nCreate";
    TestWindow window(L"ferrowin sharing", kMainSpot, kWidth, kHeight);
    library_watch::Opened opened;
    const jlong context =
        createOrFail(path, window.hwnd(), kWidth, kHeight, DXGI_FORMAT_B8G8R8A8_UNORM, false, &opened);
    if (!context) {
        recordPathVerdict(path, Verdict::Failed, "nCreate failed: " + lastErrorText());
        return PathVerdict {path, Verdict::Failed, "nCreate failed: " + lastErrorText()};
    }
    Verdict verdict = Verdict::Failed;
    std::string detail;
    {
        StallWatch watch(path, parent);
        runFrames(path, host, context, window, &verdict, &detail);
    }
    currentStep = path + ": letting go";
    std::string teardown;
    for (const Step& step : {host.close(), host.finish()}) {
        if (step.kind != Step::Done)
            teardown += (teardown.empty() ? "" : "; ") + step.text;
    }
    // A copy still queued holds the library's device.
    library_watch::PresentedBuffer ignored;
    library_watch::lastPresented(window.hwnd(), &ignored);
    ferrowin.destroy(context);
    const std::string leftovers = leftBehind(opened);
    if (!leftovers.empty())
        teardown += (teardown.empty() ? "" : "; ") + leftovers;
    check(teardown.empty(), path + ": once the host let go of what it opened, nDestroy leaves nothing", teardown);
    if (!teardown.empty() && verdict != Verdict::Failed) {
        verdict = Verdict::Failed;
        detail = "letting go: " + teardown;
    }
    recordPathVerdict(path, verdict, detail);
    return PathVerdict {path, verdict, detail};
}

void recordPathOfRecipes(const std::string& path, const std::vector<PathVerdict>& recipes)
{
    const PathVerdict* chosen = nullptr;
    for (const Verdict wanted : {Verdict::Failed, Verdict::Passed, Verdict::NotAvailable}) {
        // Of equals, the last to run: the recipe the system left the host with.
        for (const PathVerdict& recipe : recipes) {
            if (recipe.verdict == wanted)
                chosen = &recipe;
        }
        if (chosen)
            break;
    }
    if (!chosen) {
        recordPathVerdict(path, Verdict::NotAvailable, "no recipe ran");
        return;
    }
    recordPathVerdict(path, chosen->verdict,
                      chosen->path + (chosen->detail.empty() ? "" : ": " + chosen->detail));
}
