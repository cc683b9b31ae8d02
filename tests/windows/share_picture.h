// What the three sharing paths have in common: the picture their hosts
// render, the checks of what the library presented from it, and the frames
// every path goes through, from its first to the one after nResize.
#pragma once

#include <d3d11.h>
#include <dxgi.h>
#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "ferrowin.h"
#include "host_window.h"
#include "report.h"
#include "share_verdicts.h"

// The picture as the window must show it, top row first: red ramps across
// the columns and green down the rows, eight texels a period in steps of 32,
// and the quadrants tell apart by their blue. A picture mirrored, flipped,
// shifted by one texel or stretched differs from it in many texels, by more
// than a screen's rounding. `variant` 0 or 1 changes the blue of every
// texel, so a frame that was never presented cannot pass for the next one.
struct SharePicture {
    int width = 0;
    int height = 0;
    int variant = 0;

    // 0xAARRGGBB of window pixel (x, y), y counted from the top.
    uint32_t at(int x, int y) const;
};

// The texture's rows for `picture`, row 0 first, tightly packed, bytes B, G,
// R, A: the picture upside down, since the library shows row 0 at the
// bottom. A Direct3D or Vulkan host writes these rows as they are; OpenGL's
// row 0 is its bottom row, so a GL host draws the same bytes bottom row
// first and the picture comes out the right way up.
std::vector<uint8_t> textureRows(const SharePicture& picture);

// How one step of a path ended: done, not offered by the system (the step
// is named), or failed after the system offered it.
struct Step {
    enum Kind { Done, Missing, Failed };
    Kind kind = Done;
    std::string text;
};
Step done();
Step missing(const std::string& step);
Step failed(const std::string& why);

// A host of one sharing path, doing what the host guide says, step for step.
class SharingHost {
public:
    virtual ~SharingHost() = default;
    // The host's API and device, on the adapter of the lent device, and
    // what the host's recipe needs of the lent device.
    virtual Step prepare(jlong context) = 0;
    // Opens the texture the context lends now (new after every nResize).
    virtual Step open(jlong context) = 0;
    // Renders `picture` into it, made visible to the library's device before
    // it presents.
    virtual Step render(const SharePicture& picture) = 0;
    // nPresent; in the fence recipe presentAfter with the host's value.
    virtual Step present(jlong context);
    // After the present, before the next render: the library's read of the
    // texture ordered before the host's next write.
    virtual Step afterPresent(jlong context) = 0;
    // Lets go of the opened texture: before nResize and before nDestroy.
    // Says what could not be let go of.
    virtual Step close() = 0;
    // Lets go of everything else: before nDestroy.
    virtual Step finish() = 0;
};

// One path from start to end: a window and a format-87 context, the host's
// frames checked texel for texel at buffer 0 of the library's swap chain
// and on the screen where it can be read, a run of frames with alternating
// pictures, then nResize and the new texture; the context destroyed with
// nothing left, and the path's verdict recorded under `path` and returned.
// A path whose teardown fails or leaves anything behind has not passed.
// `parent`: the path a recipe belongs to, failed with it where the run
// cannot go on.
PathVerdict runSharingPath(const std::string& path, SharingHost& host, const std::string& parent = std::string());

// The verdict of a path whose recipes ran under names of their own: failed
// where one failed, else passed where one passed, else not available.
void recordPathOfRecipes(const std::string& path, const std::vector<PathVerdict>& recipes);

// A step's end as the sharing paths' verdict table has it, `text` naming
// the call and its result.
Step stepFrom(StepEnd end, const std::string& text);

// Empty when buffer 0, as the library last presented it to `window`, holds
// `picture` texel for texel.
std::string presentedPictureMismatch(HWND window, const SharePicture& picture);

// Everything submitted to `device`'s immediate context so far has run
// (finishGpuWork), as a step of a path; `which` names the device.
Step waitForDevice(ID3D11Device* device, const std::string& which);

// The description of the lent device's adapter, for its LUID; the HRESULT
// of the first call that failed on the way.
HRESULT lentAdapterDesc(ID3D11Device* lent, DXGI_ADAPTER_DESC* desc);

// An adapter LUID as DXGI and Vulkan lay it out (LowPart first), as
// HighPart-LowPart in hexadecimal.
std::string luidText(const uint8_t* luid);

// `value` in upper-case hexadecimal, at least `digits` digits, for the
// hosts' messages.
std::string hexText(uint32_t value, int digits = 1);
