// A small host of ferrowin.dll: one window, an animated test picture written
// into the interop texture through the lent device every frame, a resize
// halfway through, and a screenshot of the window at the end. Where a
// compositor presents HDR (wine's Wayland driver), the HDR formats show an
// HDR picture, and the screenshot is the swap chain's buffer 0 at the last
// Present, as no screen can be read there.
//
// Usage: ferrowin_demo.exe [--format 87|10|24] [--tearing] [--seconds S] [--out FILE.png]

#include <windows.h>
#include <d3d11.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ferrowin_module.h"
#include "host_window.h"
#include "library_watch.h"
#include "png_file.h"
#include "texels.h"
#include "wine_stand_ins.h"

namespace {

struct Options {
    DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM;
    bool tearing = false;
    double seconds = 4.0;
    std::string out = "frame.png";
};

const char* formatName(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        return "B8G8R8A8_UNORM, BT.709 gamma 2.2";
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
        return "R16G16B16A16_FLOAT, linear scRGB";
    case DXGI_FORMAT_R10G10B10A2_UNORM:
        return "R10G10B10A2_UNORM, HDR10";
    default:
        return "?";
    }
}

bool parseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--tearing") {
            options->tearing = true;
        } else if (arg == "--format" && hasValue) {
            const std::string value = argv[++i];
            if (value == "87")
                options->format = DXGI_FORMAT_B8G8R8A8_UNORM;
            else if (value == "10")
                options->format = DXGI_FORMAT_R16G16B16A16_FLOAT;
            else if (value == "24")
                options->format = DXGI_FORMAT_R10G10B10A2_UNORM;
            else
                return false;
        } else if (arg == "--seconds" && hasValue) {
            options->seconds = atof(argv[++i]);
            if (!(options->seconds > 0.0 && options->seconds <= 600.0))
                return false;
        } else if (arg == "--out" && hasValue) {
            options->out = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// --- The test picture, top row first, in linear light ----------------------

struct Picture {
    int width;
    int height;
    std::vector<LinearColor> pixels;

    Picture(int width_, int height_) : width(width_), height(height_), pixels(static_cast<size_t>(width_) * height_) {}
    void fill(int x0, int y0, int x1, int y1, const LinearColor& color)
    {
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y) {
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = color;
        }
    }
};

const LinearColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// 5 x 7 glyphs, one string per row, '#' for a lit pixel.
const char* const kGlyphU[7] = {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
const char* const kGlyphP[7] = {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};

void drawGlyph(Picture& picture, const char* const glyph[7], int left, int top, int scale, const LinearColor& color)
{
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5; ++column) {
            if (glyph[row][column] == '#')
                picture.fill(left + column * scale, top + row * scale, left + (column + 1) * scale,
                             top + (row + 1) * scale, color);
        }
    }
}

// An arrow pointing to the top edge, 7 units wide and 7 tall.
void drawUpArrow(Picture& picture, int left, int top, int scale, const LinearColor& color)
{
    const int headHeight = 4 * scale;
    const int width = 7 * scale;
    for (int y = 0; y < headHeight; ++y) {
        const int half = (y + 1) * width / (2 * headHeight);
        picture.fill(left + width / 2 - half, top + y, left + width / 2 + half + 1, top + y + 1, color);
    }
    picture.fill(left + 2 * scale, top + headHeight, left + 5 * scale, top + 7 * scale, color);
}

void renderPicture(Picture& picture, double seconds, bool extendedRange)
{
    const int w = picture.width;
    const int h = picture.height;
    const int headerEnd = h * 16 / 100;
    const int barsEnd = h * 56 / 100;
    const int gradientEnd = h * 78 / 100;

    // Header: the marker that shows which way is up.
    picture.fill(0, 0, w, headerEnd, LinearColor{0.06f, 0.08f, 0.14f, 1.0f});
    const int scale = headerEnd / 10 > 1 ? headerEnd / 10 : 1;
    const int markWidth = 7 * scale + 2 * scale + 5 * scale + scale + 5 * scale;
    const int markLeft = (w - markWidth) / 2;
    const int markTop = (headerEnd - 7 * scale) / 2;
    drawUpArrow(picture, markLeft, markTop, scale, kWhite);
    drawGlyph(picture, kGlyphU, markLeft + 9 * scale, markTop, scale, kWhite);
    drawGlyph(picture, kGlyphP, markLeft + 15 * scale, markTop, scale, kWhite);

    // Colour bars.
    const LinearColor bars[8] = {
        {1, 1, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1},
    };
    for (int bar = 0; bar < 8; ++bar)
        picture.fill(bar * w / 8, headerEnd, (bar + 1) * w / 8, barsEnd, bars[bar]);

    // A grey ramp; on the half-float format it runs on to 2.0, brighter than
    // SDR white, with a red tick where it passes 1.0.
    const float rampEnd = extendedRange ? 2.0f : 1.0f;
    for (int x = 0; x < w; ++x) {
        const float value = rampEnd * static_cast<float>(x) / static_cast<float>(w > 1 ? w - 1 : 1);
        picture.fill(x, barsEnd, x + 1, gradientEnd, LinearColor{value, value, value, 1.0f});
    }
    if (extendedRange) {
        const int tick = static_cast<int>((w - 1) / rampEnd);
        picture.fill(tick - 1, (barsEnd + gradientEnd) / 2, tick + 2, gradientEnd, LinearColor{1.0f, 0.0f, 0.0f, 1.0f});
    }

    // Motion: a block that sweeps across and changes colour as it goes.
    picture.fill(0, gradientEnd, w, h, LinearColor{0.1f, 0.1f, 0.1f, 1.0f});
    const double phase = fmod(seconds * 0.5, 1.0);
    const int blockWidth = w / 10;
    const int blockLeft = static_cast<int>(phase * (w - blockWidth));
    const float hue = static_cast<float>(phase * 6.283185307179586);
    const LinearColor blockColor = {0.5f + 0.5f * cosf(hue), 0.5f + 0.5f * cosf(hue - 2.094f),
                                    0.5f + 0.5f * cosf(hue + 2.094f), 1.0f};
    picture.fill(blockLeft, gradientEnd + (h - gradientEnd) / 5, blockLeft + blockWidth, h - (h - gradientEnd) / 5,
                 blockColor);
}

// --- The HDR picture: HDR10 codes or scRGB values, not linear light --------

// SMPTE ST 2084: the code of an absolute luminance.
float pqCode(float nits)
{
    const float m1 = 2610.0f / 16384.0f, m2 = 2523.0f / 4096.0f * 128.0f;
    const float c1 = 3424.0f / 4096.0f, c2 = 2413.0f / 4096.0f * 32.0f, c3 = 2392.0f / 4096.0f * 32.0f;
    const float y = powf((nits < 0.0f ? 0.0f : nits) / 10000.0f, m1);
    return powf((c1 + c2 * y) / (1.0f + c3 * y), m2);
}

float pqNits(float code)
{
    const float m1 = 2610.0f / 16384.0f, m2 = 2523.0f / 4096.0f * 128.0f;
    const float c1 = 3424.0f / 4096.0f, c2 = 2413.0f / 4096.0f * 32.0f, c3 = 2392.0f / 4096.0f * 32.0f;
    const float e = powf(code < 0.0f ? 0.0f : code, 1.0f / m2);
    const float numerator = e - c1 > 0.0f ? e - c1 : 0.0f;
    return 10000.0f * powf(numerator / (c2 - c3 * e), 1.0f / m1);
}

// ITU-R BT.2087's matrices between linear BT.709 and BT.2020 RGB.
LinearColor bt2020From709(const LinearColor& c)
{
    return LinearColor{0.6274f * c.r + 0.3293f * c.g + 0.0433f * c.b, 0.0691f * c.r + 0.9195f * c.g + 0.0114f * c.b,
                       0.0164f * c.r + 0.0880f * c.g + 0.8956f * c.b, c.a};
}

LinearColor bt709From2020(const LinearColor& c)
{
    return LinearColor{1.6605f * c.r - 0.5876f * c.g - 0.0728f * c.b, -0.1246f * c.r + 1.1329f * c.g - 0.0083f * c.b,
                       -0.0182f * c.r - 0.1006f * c.g + 1.1187f * c.b, c.a};
}

// A colour in linear BT.2020 at `nits` (1.0 a channel), as the swap chain's
// format carries it: PQ codes for HDR10, scRGB (BT.709, 1.0 = 80 nits) for
// the half-float format.
LinearColor hdrEncoded(const LinearColor& bt2020, float nits, DXGI_FORMAT format)
{
    if (format == DXGI_FORMAT_R10G10B10A2_UNORM)
        return LinearColor{pqCode(bt2020.r * nits), pqCode(bt2020.g * nits), pqCode(bt2020.b * nits), 1.0f};
    const LinearColor scrgb = bt709From2020(bt2020);
    return LinearColor{scrgb.r * nits / 80.0f, scrgb.g * nits / 80.0f, scrgb.b * nits / 80.0f, 1.0f};
}

// Full saturation at `hue` (0 to 1 round the circle) in BT.2020's primaries,
// or in BT.709's carried into BT.2020.
LinearColor hueColor(float hue, bool wideGamut)
{
    const float h = hue * 6.0f;
    const float x = 1.0f - fabsf(fmodf(h, 2.0f) - 1.0f);
    LinearColor c = h < 1 ? LinearColor{1, x, 0, 1} : h < 2 ? LinearColor{x, 1, 0, 1} : h < 3 ? LinearColor{0, 1, x, 1}
                  : h < 4 ? LinearColor{0, x, 1, 1} : h < 5 ? LinearColor{x, 0, 1, 1} : LinearColor{1, 0, x, 1};
    return wideGamut ? c : bt2020From709(c);
}

// From top to bottom: the "UP" header, a colour sweep at 200 nits in
// BT.2020's primaries over the same sweep in BT.709's (the upper half goes
// past what an SDR display shows), a ramp of PQ codes from 0 to 10000 nits
// with ticks at 100 nits (SDR white) and 1000 nits, and the moving block.
void renderHdrPicture(Picture& picture, double seconds, DXGI_FORMAT format)
{
    renderPicture(picture, seconds, false);
    const int w = picture.width;
    const int h = picture.height;
    const int headerEnd = h * 16 / 100;
    const int sweepMiddle = h * 36 / 100;
    const int sweepEnd = h * 56 / 100;
    const int rampEnd = h * 78 / 100;
    for (int x = 0; x < w; ++x) {
        const float hue = static_cast<float>(x) / static_cast<float>(w);
        picture.fill(x, headerEnd, x + 1, sweepMiddle, hdrEncoded(hueColor(hue, true), 200.0f, format));
        picture.fill(x, sweepMiddle, x + 1, sweepEnd, hdrEncoded(hueColor(hue, false), 200.0f, format));
        const float nits = pqNits(static_cast<float>(x) / static_cast<float>(w > 1 ? w - 1 : 1));
        picture.fill(x, sweepEnd, x + 1, rampEnd, hdrEncoded(LinearColor{1, 1, 1, 1}, nits, format));
    }
    const float ticks[2] = {100.0f, 1000.0f};
    for (float nits : ticks) {
        const int x = static_cast<int>(pqCode(nits) * static_cast<float>(w - 1) + 0.5f);
        picture.fill(x - 1, (sweepEnd + rampEnd) / 2, x + 2, rampEnd, hdrEncoded(LinearColor{1, 0, 0, 1}, 300.0f, format));
    }
}

// The library shows the texture's row 0 at the bottom of the window, the way
// GL-style renderers lay out their images, so the picture's top row goes into
// the texture's last row.
bool uploadPicture(FerrowinModule& ferrowin, jlong context, const Picture& picture, std::string* whyNot)
{
    ID3D11Texture2D* texture = ferrowin.interopTexture(context);
    ID3D11Device* device = ferrowin.device(context);
    if (!texture || !device) {
        *whyNot = "the context lends no texture";
        return false;
    }
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    if (static_cast<int>(desc.Width) != picture.width || static_cast<int>(desc.Height) != picture.height) {
        *whyNot = "the texture is " + std::to_string(desc.Width) + " x " + std::to_string(desc.Height);
        return false;
    }
    TexelRows rows(desc.Format, picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            rows.set(x, picture.height - 1 - y, picture.pixels[static_cast<size_t>(y) * picture.width + x]);
    }
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    immediate->UpdateSubresource(texture, 0, nullptr, rows.bytes.data(), static_cast<UINT>(rows.rowPitch), 0);
    immediate->Release();
    return true;
}

bool anyLit(const WindowPicture& shot)
{
    for (uint32_t pixel : shot.bgra) {
        if (pixel & 0xFFFFFF)
            return true;
    }
    return false;
}

// A present at interval 1 reaches the screen some time after it returns,
// the later the busier the machine: the picture counts once two reads in a
// row agree and show anything at all.
bool captureShown(const HostWindow& window, WindowPicture* shot)
{
    WindowPicture previous;
    for (int attempt = 0; attempt < 150; ++attempt) {
        pumpMessages();
        if (window.capture(shot) && anyLit(*shot) && shot->width == previous.width &&
            shot->height == previous.height && shot->bgra == previous.bgra)
            return true;
        previous = *shot;
        Sleep(20);
    }
    return false;
}

bool saveScreenshot(const HostWindow& window, const std::string& path, int* width, int* height)
{
    WindowPicture shot;
    if (!captureShown(window, &shot))
        return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(shot.bgra.size() * 3);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const Rgb pixel = shot.at(x, y);
            rgb.push_back(static_cast<uint8_t>(pixel.r));
            rgb.push_back(static_cast<uint8_t>(pixel.g));
            rgb.push_back(static_cast<uint8_t>(pixel.b));
        }
    }
    *width = shot.width;
    *height = shot.height;
    return writePng(path.c_str(), shot.width, shot.height, rgb.data());
}

// Buffer 0 as the last Present left it, into 8 bits a channel the same way
// for every format: the 8-bit formats as they are; HDR10's PQ codes cut from
// 10 bits to 8; scRGB carried into BT.2020 and PQ-coded (1.0 = 80 nits) the
// same way. So an HDR picture's file is its PQ signal, not tone-mapped.
uint8_t byteOf(float value)
{
    const float clamped = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

bool savePresented(const library_watch::PresentedBuffer& buffer, const std::string& path)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(buffer.width) * buffer.height * 3);
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = 0; x < buffer.width; ++x) {
            LinearColor color = buffer.color(x, y);
            if (buffer.format == DXGI_FORMAT_R16G16B16A16_FLOAT) {
                const LinearColor bt2020 = bt2020From709(color);
                color = LinearColor{pqCode(bt2020.r * 80.0f), pqCode(bt2020.g * 80.0f), pqCode(bt2020.b * 80.0f), 1.0f};
            }
            const uint8_t out[3] = {byteOf(color.r), byteOf(color.g), byteOf(color.b)};
            rgb.insert(rgb.end(), out, out + 3);
        }
    }
    return writePng(path.c_str(), buffer.width, buffer.height, rgb.data());
}

const char* colorSpaceName(DXGI_COLOR_SPACE_TYPE colorSpace)
{
    switch (colorSpace) {
    case DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709:
        return "RGB_FULL_G22_NONE_P709, sRGB";
    case DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709:
        return "RGB_FULL_G10_NONE_P709, linear scRGB";
    case DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020:
        return "RGB_FULL_G2084_NONE_P2020, HDR10";
    default:
        return "another";
    }
}

// What the library asked of its swap chain and what it set, from the watch;
// a swap chain never set stays in sRGB, DXGI's default.
struct ColorSpaceLog {
    DXGI_COLOR_SPACE_TYPE current = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
    bool set = false;
};

void logColorSpaceCalls(const std::vector<library_watch::ColorSpaceQuery>& queries,
                        const std::vector<library_watch::ColorSpaceChange>& changes, ColorSpaceLog* log)
{
    for (const library_watch::ColorSpaceQuery& query : queries)
        printf("CheckColorSpaceSupport(%d) gave %s, support 0x%X\n", static_cast<int>(query.colorSpace),
               wine_stand_ins::hresultText(query.result).c_str(), query.support);
    for (const library_watch::ColorSpaceChange& change : changes) {
        printf("SetColorSpace1(%d) gave %s\n", static_cast<int>(change.colorSpace),
               wine_stand_ins::hresultText(change.result).c_str());
        if (SUCCEEDED(change.result)) {
            log->current = change.colorSpace;
            log->set = true;
        }
    }
}

double secondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

} // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        fprintf(stderr, "usage: ferrowin_demo.exe [--format 87|10|24] [--tearing] [--seconds S] [--out FILE.png]\n");
        return 2;
    }
    printf("ferrowin demo: format %d (%s), tearing %s, %.1f s\n", static_cast<int>(options.format),
           formatName(options.format), options.tearing ? "asked" : "not asked", options.seconds);

    FerrowinModule ferrowin;
    std::string why;
    if (!ferrowin.load(&why)) {
        printf("cannot use ferrowin.dll: %s\n", why.c_str());
        return 1;
    }

    // Wine's own Direct3D 11 is a builtin DLL of wine's; DXVK's is not.
    const HMODULE d3d11 = GetModuleHandleW(L"d3d11.dll");
    const bool wineBuiltin = d3d11 && memcmp(reinterpret_cast<const char*>(d3d11) + 0x40, "Wine builtin DLL", 16) == 0;
    printf("d3d11.dll: %s\n", !d3d11        ? "not loaded"
                              : wineBuiltin ? "wine's own (wined3d)"
                                            : "not wine's builtin one (DXVK, under wine)");

    // The library needs the texture's legacy shared handle, which neither
    // wine's own DXGI nor DXVK hands out; a device of the demo's own serves to
    // look, and to reach the swap chains' methods through a throwaway one.
    ID3D11Device* ownDevice = nullptr;
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                   nullptr, 0, D3D11_SDK_VERSION, &ownDevice, nullptr, nullptr);
    if (FAILED(hr)) {
        printf("SKIPPED: no Direct3D 11 device (%s)\n", wine_stand_ins::hresultText(hr).c_str());
        return 77;
    }
    hr = wine_stand_ins::probeSharedHandle(ownDevice, &why);
    if (FAILED(hr)) {
        if (!wine_stand_ins::installSharedHandleStandIn(ownDevice, &why)) {
            printf("the GetSharedHandle stand-in could not be installed: %s\n", why.c_str());
            return 1;
        }
        printf("stand-in: IDXGIResource::GetSharedHandle returns %s here (no legacy shared handles); this "
               "process replaces that one method with one that hands out non-zero handles\n",
               wine_stand_ins::hresultText(hr).c_str());
    }

    int width = 640, height = 360;
    HostWindow window(L"ferrowin demo", 40, 40, width, height);
    if (window.closed()) {
        printf("SKIPPED: no window can be created\n");
        return 77;
    }
    // wine loads its display driver with the first window.
    const bool compositor = GetModuleHandleW(L"winewayland.drv") != nullptr;
    printf("display: %s\n", compositor ? "wine's Wayland driver, on a compositor (the picture file is buffer 0 at "
                                         "the last Present)"
                                       : "a screen (the picture file is read from it)");
    bool watched = false;
    {
        HostWindow probe(L"ferrowin demo probe", 720, 520, 64, 48);
        watched = library_watch::installDeviceWatch(ferrowin.handle(), &why) &&
                  library_watch::installSwapChainWatch(ownDevice, probe.hwnd(), &why) &&
                  (!compositor || library_watch::installPresentWatch(ownDevice, probe.hwnd(), &why));
    }
    ownDevice->Release();
    if (!watched) {
        printf("the swap chain's colour space cannot be watched: %s\n", why.c_str());
        return 1;
    }
    const jlong context = ferrowin.create(window.hwnd(), width, height, options.format, options.tearing);
    library_watch::Opened opened = library_watch::takeOpened();
    if (!context) {
        printf("nCreate failed: %s\n", ferrowin.lastError().text.c_str());
        return 1;
    }
    ColorSpaceLog colorSpace;
    logColorSpaceCalls(opened.queries, opened.changes, &colorSpace);
    ferrowin.setSwapInterval(context, options.tearing ? 0 : 1);
    printf("context on a %d x %d window: device %p, texture %p, shared handle %p, interval %d\n", width, height,
           static_cast<void*>(ferrowin.device(context)), static_cast<void*>(ferrowin.interopTexture(context)),
           ferrowin.sharedHandle(context), options.tearing ? 0 : 1);

    Picture picture(width, height);
    const bool extendedRange = options.format == DXGI_FORMAT_R16G16B16A16_FLOAT;
    const bool hdrPicture = compositor && options.format != DXGI_FORMAT_B8G8R8A8_UNORM;
    if (hdrPicture)
        printf("picture: HDR, a colour sweep in BT.2020 over one in BT.709 and a PQ ramp to 10000 nits\n");
    int presented = 0;
    int failures = 0;
    bool resized = false;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    double elapsed = 0.0;
    while ((elapsed = secondsSince(start)) < options.seconds && IsWindow(window.hwnd())) {
        if (!resized && elapsed >= options.seconds / 2) {
            resized = true;
            width = 800;
            height = 450;
            window.resizeClient(width, height);
            if (ferrowin.resize(context, width, height)) {
                // Every resize makes a new texture: what was lent before is gone.
                printf("resized to %d x %d: texture %p, shared handle %p\n", width, height,
                       static_cast<void*>(ferrowin.interopTexture(context)), ferrowin.sharedHandle(context));
                std::vector<library_watch::ColorSpaceQuery> queries;
                std::vector<library_watch::ColorSpaceChange> changes;
                library_watch::takeColorSpaceCalls(&queries, &changes);
                logColorSpaceCalls(queries, changes, &colorSpace);
            } else {
                ++failures;
                printf("nResize(%d x %d) failed\n", width, height);
            }
            picture = Picture(width, height);
        }
        if (hdrPicture)
            renderHdrPicture(picture, elapsed, options.format);
        else
            renderPicture(picture, elapsed, extendedRange);
        if (!uploadPicture(ferrowin, context, picture, &why)) {
            ++failures;
            printf("frame %d not uploaded: %s\n", presented + failures, why.c_str());
        } else if (ferrowin.present(context)) {
            ++presented;
        } else {
            ++failures;
        }
        pumpMessages();
    }
    const double seconds = secondsSince(start);

    bool saved = false;
    int shotWidth = 0, shotHeight = 0;
    if (IsWindow(window.hwnd())) {
        finishGpuWork(ferrowin.device(context));
        pumpMessages();
        library_watch::PresentedBuffer lastFrame;
        if (!compositor) {
            saved = saveScreenshot(window, options.out, &shotWidth, &shotHeight);
        } else if (library_watch::lastPresented(window.hwnd(), &lastFrame) && lastFrame.failure.empty()) {
            saved = savePresented(lastFrame, options.out);
            shotWidth = lastFrame.width;
            shotHeight = lastFrame.height;
        }
    }
    ferrowin.destroy(context);
    // The watch's own references, which nDestroy left alone.
    for (IDXGISwapChain* swapChain : opened.swapChains)
        library_watch::dropSwapChain(swapChain);
    for (ID3D11Device* device : opened.devices)
        device->Release();
    printf("swap chain colour space: %d (%s), %s\n", static_cast<int>(colorSpace.current),
           colorSpaceName(colorSpace.current),
           colorSpace.set ? "set by SetColorSpace1" : "DXGI's default: SetColorSpace1 never succeeded");

    printf("frames presented: %d, failures: %d, %.1f frames per second over %.1f s\n", presented, failures,
           presented / seconds, seconds);
    if (saved)
        printf("%s: %s (%d x %d)\n", compositor ? "buffer 0 at the last Present" : "screenshot", options.out.c_str(),
               shotWidth, shotHeight);
    else
        printf("no screenshot written to %s\n", options.out.c_str());
    return failures == 0 && saved && presented > 0 ? 0 : 1;
}
