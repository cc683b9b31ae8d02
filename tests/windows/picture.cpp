#include "picture.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "expectations.h"
#include "field_report.h"
#include "library_watch.h"
#include "program.h"
#include "report.h"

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

struct Probe {
    int x, y, textureRow, textureColumn;
};

// Texture row r is expected at the window rows whose centres, counted from
// the bottom, fall into r: row 0 at the bottom, column 0 at the left, the
// texture stretched over the whole client area.
std::vector<Probe> probesOf(int width, int height, const Frame& frame)
{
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
            const int y = static_cast<int>((1.0 - v) * height);
            const int x = static_cast<int>(u * width);
            probes.push_back(Probe{x < width ? x : width - 1, y < height ? y : height - 1, firstRow, firstColumn});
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
    const int left = inset(width, frame.width);
    const int top = inset(height, frame.height);
    const int right = width - 1 - left;
    const int bottom = height - 1 - top;
    probes.push_back(Probe{left, bottom, 0, 0});
    probes.push_back(Probe{right, bottom, 0, frame.width - 1});
    probes.push_back(Probe{left, top, frame.height - 1, 0});
    probes.push_back(Probe{right, top, frame.height - 1, frame.width - 1});
    return probes;
}

std::string pictureMismatch(const WindowPicture& picture, const Frame& frame)
{
    for (const Probe& probe : probesOf(picture.width, picture.height, frame)) {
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

std::string codesText(DXGI_FORMAT format, const uint8_t* texel)
{
    char text[64];
    uint32_t packed = 0;
    uint16_t halves[4] = {};
    switch (format) {
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        memcpy(&packed, texel, 4);
        snprintf(text, sizeof text, "10-bit codes (%u,%u,%u)", packed & 0x3FF, (packed >> 10) & 0x3FF,
                 (packed >> 20) & 0x3FF);
        break;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        memcpy(halves, texel, 8);
        snprintf(text, sizeof text, "halves (0x%04x,0x%04x,0x%04x)", halves[0], halves[1], halves[2]);
        break;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        snprintf(text, sizeof text, "#%02x%02x%02x", texel[2], texel[1], texel[0]);
        break;
    default:
        snprintf(text, sizeof text, "#%02x%02x%02x", texel[0], texel[1], texel[2]);
        break;
    }
    return text;
}

// Buffer 0 is filled by the library's blit: row 0 of the texture at the
// bottom, the texture stretched over all of it, whatever size the compositor
// then shows it at.
std::string presentedMismatch(const HostWindow& window, const Frame& frame)
{
    library_watch::PresentedBuffer buffer;
    if (!library_watch::lastPresented(window.hwnd(), &buffer))
        return "the library presented nothing to the window";
    if (!buffer.failure.empty())
        return "buffer 0 could not be read at the last Present: " + buffer.failure;
    if (buffer.format != frame.format)
        return "buffer 0 is in format " + std::to_string(buffer.format) + ", the host's texture in " +
               std::to_string(frame.format);
    for (const Probe& probe : probesOf(buffer.width, buffer.height, frame)) {
        const LinearColor written = bandColor(bandOf(probe.textureRow, frame.height),
                                              bandOf(probe.textureColumn, frame.width), frame.generation);
        const std::string wrong = texelMismatch(buffer.format, buffer.texel(probe.x, probe.y), written);
        if (!wrong.empty())
            return "buffer 0 at the last Present, texel (" + std::to_string(probe.x) + "," + std::to_string(probe.y) +
                   ") of " + sizeText(buffer.width, buffer.height) + ", for texel (column " +
                   std::to_string(probe.textureColumn) + ", row " + std::to_string(probe.textureRow) + ") of " +
                   sizeText(frame.width, frame.height) + ": " + wrong;
    }
    return std::string();
}

} // namespace

bool picturesFromBackBuffers = false;

namespace {

uint32_t channelByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
}

} // namespace

bool readWindow(const HostWindow& window, WindowPicture* picture)
{
    if (!picturesFromBackBuffers)
        return window.capture(picture);
    library_watch::PresentedBuffer buffer;
    if (!library_watch::lastPresented(window.hwnd(), &buffer) || !buffer.failure.empty())
        return false;
    picture->width = buffer.width;
    picture->height = buffer.height;
    picture->bgra.resize(static_cast<size_t>(buffer.width) * buffer.height);
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = 0; x < buffer.width; ++x) {
            const LinearColor color = buffer.color(x, y);
            // As WindowPicture holds it: 0x00RRGGBB.
            picture->bgra[static_cast<size_t>(y) * buffer.width + x] =
                (channelByte(color.r) << 16) | (channelByte(color.g) << 8) | channelByte(color.b);
        }
    }
    return true;
}

std::string texelMismatch(DXGI_FORMAT format, const uint8_t* texel, const LinearColor& color)
{
    uint8_t expected[16] = {};
    encodeTexel(format, color, expected);
    const size_t size = texelSize(format);
    // Alpha is the blit's own, and the flip model ignores it.
    const size_t colorBytes = format == DXGI_FORMAT_R16G16B16A16_FLOAT ? 6 : 3;
    bool same = true;
    if (format == DXGI_FORMAT_R10G10B10A2_UNORM) {
        uint32_t seen = 0, wanted = 0;
        memcpy(&seen, texel, 4);
        memcpy(&wanted, expected, 4);
        same = (seen & 0x3FFFFFFF) == (wanted & 0x3FFFFFFF);
    } else {
        same = size != 0 && memcmp(texel, expected, colorBytes) == 0;
    }
    return same ? std::string() : "holds " + codesText(format, texel) + ", written " + codesText(format, expected);
}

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
    if (picturesFromBackBuffers)
        return presentedMismatch(window, frame);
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
