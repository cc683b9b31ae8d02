#include "picture.h"

#include <stdio.h>

#include <vector>

#include "expectations.h"
#include "field_report.h"
#include "program.h"

const float kBandLevels[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};

namespace {

int generations = 0;
int mostAttempts = 0;

std::string colorText(const Rgb& color)
{
    char text[16];
    snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

// Texture row r is expected at the window rows whose centres, counted from
// the bottom, fall into r: row 0 at the bottom, column 0 at the left, the
// texture stretched over the whole client area.
std::string pictureMismatch(const WindowPicture& picture, const Frame& frame)
{
    struct Probe {
        int x, y, textureRow, textureColumn;
    };
    std::vector<Probe> probes;
    for (int rowBand = 0; rowBand < 4; ++rowBand) {
        const int firstRow = (rowBand * frame.height + 3) / 4;
        const int endRow = ((rowBand + 1) * frame.height + 3) / 4;
        if (firstRow >= endRow)
            continue;
        for (int columnBand = 0; columnBand < 4; ++columnBand) {
            const int firstColumn = (columnBand * frame.width + 3) / 4;
            const int endColumn = ((columnBand + 1) * frame.width + 3) / 4;
            if (firstColumn >= endColumn)
                continue;
            const double v = (firstRow + endRow) / 2.0 / frame.height;
            const double u = (firstColumn + endColumn) / 2.0 / frame.width;
            const int y = static_cast<int>((1.0 - v) * picture.height);
            const int x = static_cast<int>(u * picture.width);
            probes.push_back(Probe{x < picture.width ? x : picture.width - 1, y < picture.height ? y : picture.height - 1,
                                   firstRow, firstColumn});
        }
    }
    // The corners. A stretch filters across the picture's edge, each
    // implementation its own way (DXVK blends in black there), so a
    // stretched picture is probed one stretched texel in from its edge.
    auto inset = [](int window, int texture) {
        if (window <= texture)
            return window == texture ? 0 : 1;
        const int texel = (window + texture - 1) / texture;
        return texel < window / 2 ? texel : window / 2;
    };
    const int left = inset(picture.width, frame.width);
    const int top = inset(picture.height, frame.height);
    const int right = picture.width - 1 - left;
    const int bottom = picture.height - 1 - top;
    probes.push_back(Probe{left, bottom, 0, 0});
    probes.push_back(Probe{right, bottom, 0, frame.width - 1});
    probes.push_back(Probe{left, top, frame.height - 1, 0});
    probes.push_back(Probe{right, top, frame.height - 1, frame.width - 1});

    for (const Probe& probe : probes) {
        const Rgb expected = expectedOnScreen(bandColor(bandOf(probe.textureRow, frame.height),
                                                        bandOf(probe.textureColumn, frame.width), frame.generation),
                                              frame.format);
        const Rgb seen = picture.at(probe.x, probe.y);
        if (!shownAs(seen, expected, frame.format)) {
            return "window pixel (" + std::to_string(probe.x) + "," + std::to_string(probe.y) + ") of " +
                   std::to_string(picture.width) + "x" + std::to_string(picture.height) + " shows " + colorText(seen) +
                   ", texel (column " + std::to_string(probe.textureColumn) + ", row " +
                   std::to_string(probe.textureRow) + ") of " + std::to_string(frame.width) + "x" +
                   std::to_string(frame.height) + " is " + colorText(expected);
        }
    }
    return std::string();
}

} // namespace

int nextGeneration()
{
    return ++generations;
}

int bandOf(int index, int extent)
{
    return static_cast<int>(static_cast<long long>(index) * 4 / extent);
}

LinearColor bandColor(int rowBand, int columnBand, int generation)
{
    return LinearColor{kBandLevels[columnBand], kBandLevels[rowBand], kBandLevels[generation % 4], 1.0f};
}

bool uploadPattern(jlong context, Frame* frame, std::string* whyNot)
{
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    ID3D11Device* device = ferrowin.device(context);
    if (!texture || !device) {
        *whyNot = "the context lends no texture or no device";
        return false;
    }
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    if (texelSize(desc.Format) == 0) {
        *whyNot = "no encoding for format " + std::to_string(desc.Format);
        return false;
    }
    frame->width = static_cast<int>(desc.Width);
    frame->height = static_cast<int>(desc.Height);
    frame->generation = nextGeneration();
    frame->format = desc.Format;
    TexelRows rows(desc.Format, frame->width, frame->height);
    for (int row = 0; row < frame->height; ++row) {
        for (int column = 0; column < frame->width; ++column)
            rows.set(column, row,
                     bandColor(bandOf(row, frame->height), bandOf(column, frame->width), frame->generation));
    }
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    immediate->UpdateSubresource(texture, 0, nullptr, rows.bytes.data(), static_cast<UINT>(rows.rowPitch), 0);
    release(immediate);
    return true;
}

// A presented frame reaches the screen asynchronously on every
// implementation (at interval 1 after the next vertical blank), so the screen
// is read again until it shows the frame or five seconds have passed; a frame
// that never arrives still fails.
std::string windowMismatch(const HostWindow& window, ID3D11Device* device, const Frame& frame)
{
    finishGpuWork(device);
    std::string mismatch;
    WindowPicture picture;
    const ULONGLONG deadline = GetTickCount64() + 5000;
    for (int attempt = 1; attempt == 1 || GetTickCount64() < deadline; ++attempt) {
        pumpMessages();
        if (!window.capture(&picture)) {
            mismatch = "the window's client area could not be read from the screen";
        } else {
            mismatch = pictureMismatch(picture, frame);
            if (mismatch.empty()) {
                if (attempt > mostAttempts)
                    mostAttempts = attempt;
                keepScreenshot(picture, frame.format, mismatch);
                return mismatch;
            }
        }
        Sleep(20);
    }
    keepScreenshot(picture, frame.format, mismatch);
    return mismatch;
}

// Uploads a new picture, presents it and reads the window back.
bool presentsPattern(const HostWindow& window, jlong context, std::string* whyNot, Frame* shown)
{
    Frame frame;
    if (!uploadPattern(context, &frame, whyNot))
        return false;
    if (shown)
        *shown = frame;
    if (!ferrowin.present(context)) {
        *whyNot = "nPresent returned false";
        return false;
    }
    *whyNot = windowMismatch(window, ferrowin.device(context), frame);
    return whyNot->empty();
}

int mostReadBacks()
{
    return mostAttempts;
}
