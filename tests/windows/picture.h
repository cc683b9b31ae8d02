// The picture the host renders, and the window read back from the screen
// against it.
#pragma once

#include <windows.h>
#include <d3d11.h>

#include <string>

#include "ferrowin.h"
#include "host_window.h"
#include "texels.h"

// 4 x 4 bands of the texture, each its own colour: red tells the column band,
// green the row band, so a vertical flip or a horizontal mirror changes what a
// band shows. Blue changes with every frame, so a frame that was never
// presented cannot pass for the new one.
struct Frame {
    int width = 0;
    int height = 0;
    int generation = 0;
    // The swap chain's, which decides how the screen shows its levels.
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
};

extern const float kBandLevels[4];

// The generation of the next frame any host draws.
int nextGeneration();
int bandOf(int index, int extent);
LinearColor bandColor(int rowBand, int columnBand, int generation);

// Writes a new frame into the context's interop texture from the CPU.
bool uploadPattern(jlong context, Frame* frame, std::string* whyNot);

// Empty once the window shows `frame`: row 0 at the bottom, column 0 at the
// left, stretched over the whole client area; else what differs.
std::string windowMismatch(const HostWindow& window, ID3D11Device* device, const Frame& frame);

// Uploads a new frame, presents it and reads the window back; `shown` gets
// the frame.
bool presentsPattern(const HostWindow& window, jlong context, std::string* whyNot, Frame* shown = nullptr);

// The most read-backs one frame needed before it showed.
int mostReadBacks();

// Where no screen can be read, windowMismatch reads what the library's swap
// chain held when it presented to the window (library_watch's copy of
// buffer 0), and asks for the texels the host wrote, bit for bit.
extern bool picturesFromBackBuffers;

// What the window shows, top row first, 8 bits a channel: read from the
// screen, or where none can be read, buffer 0 at the library's last Present
// to it (10-bit codes and half floats scaled to 255, clipped to [0, 1]).
bool readWindow(const HostWindow& window, WindowPicture* picture);

// Empty when `texel`, in `format`, is `color` as the host's format encodes
// it; else both, as codes.
std::string texelMismatch(DXGI_FORMAT format, const uint8_t* texel, const LinearColor& color);
