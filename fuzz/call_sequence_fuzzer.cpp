// Drives the nine entry points with a sequence of calls that the input
// chooses, on a simulated platform whose faults and settings the input also
// chooses, and aborts at the first result a host could not rely on. Several
// contexts are alive at once, and a handle is never used after its nDestroy,
// as a well-behaved host does.
//
// The input is a series of steps. Each step is an opcode byte followed by its
// argument bytes; a byte past the end reads as 0. Operands:
//   slot     byte % 5: one of four context slots, 4 for the handle 0
//   window   byte % 5: window 1..4, or 0 for a null window handle
//   size     byte: < 14 one of kSizes (0, -1, INT_MIN, INT_MAX, 16385, ...), else the byte's value
//   format   byte: < 4 one of 87, 10, 24, 28; 255 for -1; else byte - 4
//   interval byte % 8: one of kIntervals (INT_MIN, -1, 0, 1, 2, 4, 5, INT_MAX)
//   hr       byte % 8: one of kResults (failures and informational successes)
//   call     byte % 22: one of kCalls, the platform calls that return an HRESULT
//   nth      1 + byte % 4
// Steps, by opcode % 16:
//    0 nCreate          slot window size(width) size(height) format tearing
//    1 nDestroy         slot
//    2 nPresent         slot          (15 too, so that frames are frequent)
//    3 nResize          slot size(width) size(height)
//    4 nSetSwapInterval slot interval
//    5 the three getters                slot
//    6 fail a call      call nth hr
//    7 null output      byte % 3 (device, texture, swap chain QueryInterface) nth
//    8 diagnostics      nth(1 + byte % 4) hr repeat(1 + byte % 16) length, then length bytes
//                       of text, repeated; the nth D3DCompile from now returns it
//    9 tearing system   byte % 3 (supported, not reported, no IDXGIFactory5)
//   10 colour support   byte % 3 (colour spaces 0, 1, 12) flags(byte % 4)
//   11 feature level    byte & 1 (10_0 or 11_1)
//   12 window size      window size(width) size(height), each used as unsigned
//   13 nGetLastError
//   14 every entry point with the handle 0
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ferrowin.h"
#include "host/interop_context.h"
#include "host/last_error.h"
#include "modified_utf8.h"
#include "sim_control.h"

namespace {

const int kSlots = 4;

const jint kSizes[] = {0, -1, -5, INT_MIN, INT_MAX, 1 << 16, 16384, 16385, 1, 2, 800, 600, 1024, 768};
const jint kFormats[] = {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R10G10B10A2_UNORM,
                         DXGI_FORMAT_R8G8B8A8_UNORM};
const jint kIntervals[] = {INT_MIN, -1, 0, 1, 2, 4, 5, INT_MAX};
const HRESULT kResults[] = {E_FAIL,        DXGI_ERROR_UNSUPPORTED, DXGI_ERROR_DEVICE_REMOVED, E_OUTOFMEMORY,
                            E_INVALIDARG,  E_NOINTERFACE,          S_FALSE,                   DXGI_STATUS_OCCLUDED};
const char* const kCalls[] = {
    "D3D11CreateDevice",
    "ID3D11Device::QueryInterface",
    "IDXGIDevice::GetAdapter",
    "IDXGIAdapter::GetParent",
    "IDXGIFactory::CreateSwapChain",
    "D3DCompile",
    "ID3D11Device::CreateVertexShader",
    "ID3D11Device::CreatePixelShader",
    "IDXGISwapChain::GetBuffer",
    "ID3D11Device::CreateTexture2D",
    "ID3D11Texture2D::QueryInterface",
    "IDXGIResource::GetSharedHandle",
    "ID3D11Device::CreateShaderResourceView",
    "ID3D11Device::CreateRenderTargetView",
    "IDXGISwapChain::ResizeBuffers",
    "IDXGISwapChain::QueryInterface",
    "IDXGISwapChain3::CheckColorSpaceSupport",
    "IDXGISwapChain3::SetColorSpace1",
    "IDXGISwapChain::Present",
    "IDXGIFactory::QueryInterface",
    "IDXGIFactory5::CheckFeatureSupport",
    "ID3D11Device::CreateSamplerState",
};
// The calls that report a device's removal, and whose removal code removes it.
const char* const kDeviceCalls[] = {
    "IDXGIFactory::CreateSwapChain",         "ID3D11Device::CreateVertexShader",
    "ID3D11Device::CreatePixelShader",       "ID3D11Device::CreateSamplerState",
    "ID3D11Device::CreateTexture2D",         "ID3D11Device::CreateShaderResourceView",
    "ID3D11Device::CreateRenderTargetView",  "IDXGISwapChain::ResizeBuffers",
    "IDXGISwapChain::Present",
};
const sim::TearingSystem kTearingSystems[] = {sim::TearingSystem::Supported, sim::TearingSystem::Unreported,
                                              sim::TearingSystem::NoFactory5};
const char* const kQueries[] = {"ID3D11Device::QueryInterface", "ID3D11Texture2D::QueryInterface",
                                "IDXGISwapChain::QueryInterface"};
const DXGI_COLOR_SPACE_TYPE kColorSpaces[] = {DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709,
                                              DXGI_COLOR_SPACE_RGB_FULL_G10_NONE_P709,
                                              DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020};

// Messages that end in an HRESULT; every one the library writes is listed
// but the compiler's, whose exact text follows from what was injected.
const char* const kHresultMessages[] = {
    "D3D11CreateDevice failed: HRESULT 0x",
    "ID3D11Device->QueryInterface(IID_IDXGIDevice) failed: HRESULT 0x",
    "IDXGIDevice->GetAdapter failed: HRESULT 0x",
    "IDXGIAdapter->GetParent(IDXGIFactory) failed: HRESULT 0x",
    "CreateSwapChain failed: HRESULT 0x",
    "CreateVertexShader failed: HRESULT 0x",
    "CreatePixelShader failed: HRESULT 0x",
    "CreateSamplerState failed: HRESULT 0x",
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return position_ >= size_; }
    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    std::string bytes(size_t count)
    {
        const size_t available = position_ < size_ ? size_ - position_ : 0;
        const size_t taken = count < available ? count : available;
        std::string text(reinterpret_cast<const char*>(data_ + position_), taken);
        position_ += taken;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

jint sizeFrom(uint8_t byte)
{
    return byte < sizeof kSizes / sizeof kSizes[0] ? kSizes[byte] : byte;
}

jint formatFrom(uint8_t byte)
{
    if (byte < 4)
        return kFormats[byte];
    return byte == 255 ? -1 : byte - 4;
}

jint raised(jint size)
{
    return size < 1 ? 1 : size;
}

HWND windowFrom(uint8_t byte)
{
    const uintptr_t n = byte % (kSlots + 1);
    return n ? reinterpret_cast<HWND>(0x10000 + n * 0x10) : nullptr;
}

// The one JNI service the library uses; it keeps the last text it was given.
class JniEnvironment {
public:
    JniEnvironment()
    {
        table_.NewStringUTF = &JniEnvironment::newStringUtf;
        env_.functions = &table_;
    }
    JNIEnv* env() { return &env_; }
    const std::string& last() const { return last_; }
    bool lastWasModifiedUtf8() const { return lastWasModifiedUtf8_; }

private:
    static jstring newStringUtf(JNIEnv* env, const char* text)
    {
        JniEnvironment* self = reinterpret_cast<JniEnvironment*>(env);
        self->lastWasModifiedUtf8_ = isModifiedUtf8(text);
        self->last_ = text;
        return reinterpret_cast<jstring>(static_cast<intptr_t>(1));
    }

    JNIEnv env_{}; // first, so the JNIEnv pointer is the object's address
    JNINativeInterface_ table_{};
    std::string last_;
    bool lastWasModifiedUtf8_ = true;
};

struct Slot {
    jlong handle = 0;
    HWND window = nullptr;
    bool surfaceComplete = false;
    bool deviceRemoved = false;
    jint swapInterval = 1;
};

bool isFlipModelFormat(jint format)
{
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_R10G10B10A2_UNORM ||
           format == DXGI_FORMAT_R8G8B8A8_UNORM || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

class Session {
public:
    void run(Input& input)
    {
        sim::reset();
        while (!input.done()) {
            ++step_;
            this->step(input);
            require(sim::misuses().empty(), "the platform saw misuse");
        }
        for (Slot& slot : slots_) {
            if (slot.handle)
                destroy(slot);
        }
        require(sim::liveObjects() == 0 && sim::outstandingReferences() == 0,
                "objects outlive every context");
    }

private:
    void require(bool condition, const char* what)
    {
        if (condition)
            return;
        fprintf(stderr, "\n*** violated at step %d (%s): %s\n", step_, operation_, what);
        fprintf(stderr, "lastError: \"%s\"\nledger:\n%s", lastError, sim::ledger().c_str());
        for (const std::string& misuse : sim::misuses())
            fprintf(stderr, "misuse: %s\n", misuse.c_str());
        const std::vector<sim::Call>& log = sim::calls();
        const size_t tail = log.size() > 40 ? log.size() - 40 : 0;
        fprintf(stderr, "last platform calls:\n%s", sim::logText(tail).c_str());
        abort();
    }

    JNIEnv* env() { return jni_.env(); }

    std::string lastErrorText()
    {
        Java_qev_tolvek_Kestrane_util_Ferrowin_nGetLastError(env(), nullptr);
        require(jni_.lastWasModifiedUtf8(), "nGetLastError handed NewStringUTF bytes that are not modified UTF-8");
        return jni_.last();
    }

    Slot* slotFrom(uint8_t byte)
    {
        const int index = byte % (kSlots + 1);
        return index < kSlots ? &slots_[index] : nullptr;
    }

    static InteropContext* record(jlong handle)
    {
        return reinterpret_cast<InteropContext*>(static_cast<intptr_t>(handle));
    }

    bool noContextLeft() const
    {
        for (const Slot& slot : slots_) {
            if (slot.handle)
                return false;
        }
        return true;
    }

    static std::vector<sim::Call> callsSince(size_t from, const char* name)
    {
        std::vector<sim::Call> found;
        const std::vector<sim::Call>& log = sim::calls();
        for (size_t i = from; i < log.size(); ++i) {
            if (log[i].name == name)
                found.push_back(log[i]);
        }
        return found;
    }

    static std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)))
    {
        char buffer[128];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        return buffer;
    }

    void requireTextureOfSize(const void* texture, jint width, jint height, const char* what)
    {
        D3D11_TEXTURE2D_DESC desc = {};
        require(sim::describeTexture(texture, &desc), what);
        require(desc.Width == static_cast<UINT>(width) && desc.Height == static_cast<UINT>(height), what);
    }

    bool isKnownFailure(const std::string& text, jint width, jint height)
    {
        char surface[96];
        snprintf(surface, sizeof surface, "createInteropSurface(w=%d,h=%d) failed", width, height);
        if (text == surface || text == "calloc failed: out of memory")
            return true;
        for (const char* prefix : kHresultMessages) {
            const size_t length = strlen(prefix);
            if (text.compare(0, length, prefix) != 0)
                continue;
            const std::string digits = text.substr(length);
            if (digits.size() != 8 || digits[0] < '8' || digits.find_first_not_of("0123456789ABCDEF") != std::string::npos)
                return false;
            return true;
        }
        return false;
    }

    // What the compiler hands back is known from what was injected: the
    // platform gives the nth D3DCompile from the injection its diagnostics,
    // and of several that come due at once, the first injected.
    struct PendingDiagnostics {
        int remaining;
        std::string text;
    };

    // Follows the compiles made from log position `from` on, and gives the
    // message the last one must have left if it failed, "" if it did not.
    std::string compileMessageSince(size_t from)
    {
        std::string message;
        for (const sim::Call& compile : callsSince(from, "D3DCompile")) {
            bool withDiagnostics = false;
            std::string diagnostics;
            for (auto it = diagnostics_.begin(); it != diagnostics_.end();) {
                if (--it->remaining == 0) {
                    if (!withDiagnostics)
                        diagnostics = it->text;
                    withDiagnostics = true;
                    it = diagnostics_.erase(it);
                } else {
                    ++it;
                }
            }
            message.clear();
            if (compile.result >= 0)
                continue;
            const bool vertex = compile.args.find("mainVS") != std::string::npos;
            message = vertex ? "VS compile failed: " : "PS compile failed: ";
            // The blob's text ends at its first NUL.
            message += withDiagnostics ? std::string(diagnostics.c_str())
                                       : text("HRESULT 0x%08X", static_cast<unsigned>(compile.result));
        }
        return message.substr(0, kLastErrorSize - 1);
    }

    void step(Input& input)
    {
        const uint8_t opcode = input.byte() % 16;
        switch (opcode) {
        case 0: {
            operation_ = "nCreate";
            Slot* slot = slotFrom(input.byte());
            const HWND window = windowFrom(input.byte());
            const jint width = sizeFrom(input.byte());
            const jint height = sizeFrom(input.byte());
            const jint format = formatFrom(input.byte());
            const jboolean tearing = input.byte();
            if (slot && !slot->handle)
                create(*slot, window, width, height, format, tearing);
            break;
        }
        case 1: {
            operation_ = "nDestroy";
            Slot* slot = slotFrom(input.byte());
            if (slot && slot->handle)
                destroy(*slot);
            break;
        }
        case 2:
        case 15:
            operation_ = "nPresent";
            present(slotFrom(input.byte()));
            break;
        case 3: {
            operation_ = "nResize";
            Slot* slot = slotFrom(input.byte());
            const jint width = sizeFrom(input.byte());
            const jint height = sizeFrom(input.byte());
            resize(slot, width, height);
            break;
        }
        case 4: {
            operation_ = "nSetSwapInterval";
            Slot* slot = slotFrom(input.byte());
            const jint interval = kIntervals[input.byte() % 8];
            if (slot && slot->handle) {
                Java_qev_tolvek_Kestrane_util_Ferrowin_nSetSwapInterval(env(), nullptr, slot->handle, interval);
                require(record(slot->handle)->swapInterval == interval, "the interval was not stored as given");
                slot->swapInterval = interval;
            }
            break;
        }
        case 5:
            operation_ = "getters";
            getters(slotFrom(input.byte()));
            break;
        case 6: {
            operation_ = "fault";
            const char* call = kCalls[input.byte() % (sizeof kCalls / sizeof kCalls[0])];
            const int nth = 1 + input.byte() % 4;
            sim::injectResult(call, nth, kResults[input.byte() % 8]);
            break;
        }
        case 7: {
            operation_ = "null output";
            const char* query = kQueries[input.byte() % 3];
            sim::injectNullOutput(query, 1 + input.byte() % 4);
            break;
        }
        case 8: {
            operation_ = "diagnostics";
            const int nth = 1 + input.byte() % 4;
            const HRESULT hr = kResults[input.byte() % 8];
            const size_t repeat = 1 + input.byte() % 16;
            const std::string piece = input.bytes(input.byte());
            std::string text;
            for (size_t i = 0; i < repeat; ++i)
                text += piece;
            sim::injectDiagnostics(nth, text, hr);
            diagnostics_.push_back(PendingDiagnostics{nth, text});
            break;
        }
        case 9:
            operation_ = "tearing system";
            tearingSystem_ = kTearingSystems[input.byte() % 3];
            sim::setTearingSystem(tearingSystem_);
            break;
        case 10: {
            operation_ = "colour space support";
            const DXGI_COLOR_SPACE_TYPE colorSpace = kColorSpaces[input.byte() % 3];
            sim::setColorSpaceSupport(colorSpace, input.byte() % 4);
            break;
        }
        case 11:
            operation_ = "feature level";
            sim::setFeatureLevel(input.byte() & 1 ? D3D_FEATURE_LEVEL_11_1 : D3D_FEATURE_LEVEL_10_0);
            break;
        case 12: {
            operation_ = "window size";
            const HWND window = windowFrom(input.byte());
            const UINT width = static_cast<UINT>(sizeFrom(input.byte()));
            const UINT height = static_cast<UINT>(sizeFrom(input.byte()));
            if (window) {
                sim::setWindowClientSize(window, width, height);
                windowSizes_[reinterpret_cast<uintptr_t>(window) >> 4 & 7] = {width, height};
            }
            break;
        }
        case 13: {
            operation_ = "nGetLastError";
            const std::string first = lastErrorText();
            require(strlen(lastError) < kLastErrorSize, "lastError is not terminated inside its buffer");
            require(lastErrorText() == first, "reading the text changed it");
            break;
        }
        case 14:
            operation_ = "handle 0";
            zeroHandle();
            break;
        }
    }

    // What Windows refuses at CreateSwapChain, and the library before it
    // makes anything: "" where creation may go on.
    std::string refusalFor(HWND window, jint format) const
    {
        if (!isFlipModelFormat(format) || !window)
            return "CreateSwapChain failed: HRESULT 0x887A0001";
        for (const Slot& other : slots_) {
            if (other.handle && other.window == window)
                return "CreateSwapChain failed: HRESULT 0x80070005";
        }
        const std::pair<UINT, UINT>& client = windowSizes_[reinterpret_cast<uintptr_t>(window) >> 4 & 7];
        if (client.first > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || client.second > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION)
            return "CreateSwapChain failed: HRESULT 0x80070057";
        return "";
    }

    void create(Slot& slot, HWND window, jint width, jint height, jint format, jboolean tearing)
    {
        const size_t objectsBefore = sim::liveObjects();
        const unsigned long referencesBefore = sim::outstandingReferences();
        const size_t mark = sim::calls().size();
        const std::string refusal = refusalFor(window, format);
        const jlong handle = Java_qev_tolvek_Kestrane_util_Ferrowin_nCreate(
            env(), nullptr, static_cast<jlong>(reinterpret_cast<intptr_t>(window)), width, height, format, tearing);
        const std::string error = lastErrorText();
        require((handle == 0) == !error.empty(), "nCreate's result disagrees with the last-error text");
        if (!refusal.empty()) {
            require(!handle && error == refusal, "an input Windows refuses was not refused as Windows refuses it");
            require(callsSince(mark, "D3D11CreateDevice").empty(), "a refused input reached Direct3D");
        }
        const std::string compileMessage = compileMessageSince(mark);
        if (!handle) {
            if (!compileMessage.empty())
                require(lastError == compileMessage, "a failed compile left another message than its own");
            else
                require(isKnownFailure(error, raised(width), raised(height)), "nCreate failed with an unknown message");
            require(sim::liveObjects() == objectsBefore && sim::outstandingReferences() == referencesBefore,
                    "a failed nCreate left objects behind");
            return;
        }
        for (const Slot& other : slots_)
            require(other.handle != handle, "nCreate returned the handle of a live context");
        const InteropContext* ctx = record(handle);
        require(static_cast<jint>(ctx->format) == format, "the record's format is not the one asked for");
        require(ctx->allowTearing == 0 || (tearing && ctx->allowTearing == 1), "tearing on that was not asked for");
        require(ctx->allowTearing == 0 || tearingSystem_ == sim::TearingSystem::Supported,
                "tearing on where the factory does not report it");
        DXGI_SWAP_CHAIN_DESC desc = {};
        require(sim::describeSwapChain(ctx->swapChain, &desc), "the record holds no live swap chain");
        require(((desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) != 0) == (ctx->allowTearing == 1),
                "allowTearing disagrees with the swap chain");
        requireTextureOfSize(ctx->interopTexture, raised(width), raised(height), "the interop texture has the wrong size");
        requireSurfaceLent(handle);
        slot.handle = handle;
        slot.window = window;
        slot.surfaceComplete = true;
    }

    // Follows the removal of the slot's device through the calls made for it.
    void noteRemoval(Slot& slot, size_t from)
    {
        for (const char* name : kDeviceCalls) {
            for (const sim::Call& call : callsSince(from, name))
                slot.deviceRemoved |= call.result == DXGI_ERROR_DEVICE_REMOVED;
        }
    }

    void destroy(Slot& slot)
    {
        operation_ = "nDestroy";
        const std::string before = lastErrorText();
        Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(env(), nullptr, slot.handle);
        slot = Slot{};
        require(lastErrorText() == before, "nDestroy changed the last-error text");
        if (noContextLeft())
            require(sim::liveObjects() == 0 && sim::outstandingReferences() == 0,
                    "objects outlive every context");
    }

    void present(Slot* slot)
    {
        const jlong handle = slot ? slot->handle : 0;
        const std::string before = lastErrorText();
        const size_t from = sim::calls().size();
        const bool presented = Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(env(), nullptr, handle);
        require(lastErrorText() == before, "nPresent changed the last-error text");
        if (!handle) {
            require(!presented && sim::calls().size() == from, "nPresent(0) did something");
            return;
        }
        require(!presented || !slot->deviceRemoved, "a frame was presented on a removed device");
        noteRemoval(*slot, from);
        const std::vector<sim::Call> presents = callsSince(from, "IDXGISwapChain::Present");
        require(presents.size() <= 1, "nPresent presented more than once");
        require(presented == (presents.size() == 1 && SUCCEEDED(presents[0].result)),
                "nPresent's result is not that of its Present call");
        if (!slot->surfaceComplete)
            require(!presented && presents.empty(), "nPresent presented an incomplete surface");
        const InteropContext* ctx = record(handle);
        if (!presents.empty()) {
            // Negative intervals present as 0; tearing only at 0, on a swap chain that allows it.
            const UINT syncInterval = slot->swapInterval < 0 ? 0u : static_cast<UINT>(slot->swapInterval);
            const UINT flags = syncInterval == 0 && ctx->allowTearing ? DXGI_PRESENT_ALLOW_TEARING : 0u;
            require(presents[0].args == text("%u, 0x%X", syncInterval, flags),
                    "Present was given another interval or other flags");
        }
        if (!presents.empty()) {
            const std::vector<sim::Call> targets = callsSince(from, "ID3D11DeviceContext::OMSetRenderTargets");
            require(targets.size() == 1 && targets[0].args == "1, [" + sim::label(ctx->backBufferRtv) + "], null",
                    "the frame was drawn elsewhere than into the back buffer's view");
            // A successful flip-model present unbinds the back buffer; a failed one leaves it.
            require(sim::boundRenderTarget(ctx->immediateContext) ==
                        (presented ? std::string() : sim::label(ctx->backBufferRtv)),
                    "the back buffer's binding is not what the present left");
        }
    }

    void resize(Slot* slot, jint width, jint height)
    {
        const jlong handle = slot ? slot->handle : 0;
        const std::string before = lastErrorText();
        const size_t from = sim::calls().size();
        const bool resized = Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(env(), nullptr, handle, width, height);
        require(lastErrorText() == before, "nResize changed the last-error text");
        if (!handle) {
            require(!resized && sim::calls().size() == from, "nResize(0) did something");
            return;
        }
        require(!resized || !slot->deviceRemoved, "a resize succeeded on a removed device");
        noteRemoval(*slot, from);
        slot->surfaceComplete = resized;
        const InteropContext* ctx = record(handle);
        if (resized) {
            requireTextureOfSize(ctx->interopTexture, raised(width), raised(height), "the new texture has the wrong size");
            requireTextureOfSize(ctx->backBuffer, raised(width), raised(height), "the back buffer has the wrong size");
            requireSurfaceLent(handle);
        }
        const std::vector<sim::Call> resizes = callsSince(from, "IDXGISwapChain::ResizeBuffers");
        // No texture side may pass 16384: such a size never reaches the platform.
        if (raised(width) > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || raised(height) > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
            require(resizes.empty() && !resized, "a size past the largest texture reached ResizeBuffers");
            require(!Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(env(), nullptr, handle) &&
                        !Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(env(), nullptr, handle),
                    "a texture is lent after a refused size");
            return;
        }
        require(resizes.size() == 1, "nResize did not resize the buffers once");
        const UINT flags = ctx->allowTearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0u;
        require(resizes[0].args == text("0, %u, %u, 0, 0x%X", static_cast<UINT>(raised(width)),
                                        static_cast<UINT>(raised(height)), flags),
                "ResizeBuffers was given another size or other flags");
        if (FAILED(resizes[0].result)) {
            require(!resized, "nResize succeeded although its buffers were refused");
            require(!Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(env(), nullptr, handle) &&
                        !Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(env(), nullptr, handle),
                    "a texture is lent after the buffers were refused");
        }
    }

    // What the host may open: a live device and a live texture with its handle.
    void requireSurfaceLent(jlong handle)
    {
        JNIEnv* e = env();
        const jlong device = Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(e, nullptr, handle);
        const jlong texture = Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(e, nullptr, handle);
        const jlong shared = Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(e, nullptr, handle);
        require(device && sim::refCount(reinterpret_cast<void*>(device)) > 0, "no live device is lent");
        require(texture && sim::refCount(reinterpret_cast<void*>(texture)) > 0, "no live texture is lent");
        require(shared != 0, "no shared handle is lent");
    }

    void getters(Slot* slot)
    {
        JNIEnv* e = env();
        const jlong handle = slot ? slot->handle : 0;
        const size_t from = sim::calls().size();
        if (!handle) {
            require(!Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(e, nullptr, 0) &&
                        !Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(e, nullptr, 0) &&
                        !Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(e, nullptr, 0),
                    "a getter lent something for the handle 0");
            return;
        }
        const InteropContext* ctx = record(handle);
        const ULONG deviceReferences = sim::refCount(ctx->device);
        const ULONG textureReferences = sim::refCount(ctx->interopTexture);
        const jlong device = Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(e, nullptr, handle);
        const jlong texture = Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(e, nullptr, handle);
        const jlong shared = Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(e, nullptr, handle);
        require(sim::calls().size() == from, "a getter called the platform");
        require(device == static_cast<jlong>(reinterpret_cast<intptr_t>(ctx->device)) &&
                    texture == static_cast<jlong>(reinterpret_cast<intptr_t>(ctx->interopTexture)) &&
                    shared == static_cast<jlong>(reinterpret_cast<intptr_t>(ctx->sharedHandle)),
                "a getter disagrees with the record");
        require(sim::refCount(ctx->device) == deviceReferences && sim::refCount(ctx->interopTexture) == textureReferences,
                "a getter changed a reference count");
        require(device && sim::refCount(reinterpret_cast<void*>(device)) > 0, "the lent device is not alive");
        if (texture) {
            require(sim::refCount(reinterpret_cast<void*>(texture)) > 0, "the lent texture is not alive");
            require(shared != 0, "a texture is lent without its shared handle");
        }
        if (slot->surfaceComplete)
            require(texture != 0, "a complete surface lends no texture");
    }

    void zeroHandle()
    {
        JNIEnv* e = env();
        const std::string before = lastErrorText();
        const size_t from = sim::calls().size();
        Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(e, nullptr, 0);
        Java_qev_tolvek_Kestrane_util_Ferrowin_nSetSwapInterval(e, nullptr, 0, 0);
        const bool anything = Java_qev_tolvek_Kestrane_util_Ferrowin_nGetDevice(e, nullptr, 0) ||
                              Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(e, nullptr, 0) ||
                              Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(e, nullptr, 0) ||
                              Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(e, nullptr, 0) ||
                              Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(e, nullptr, 0, 64, 64);
        require(!anything && sim::calls().size() == from, "the handle 0 did something");
        require(lastErrorText() == before, "the handle 0 changed the last-error text");
    }

    JniEnvironment jni_;
    Slot slots_[kSlots];
    sim::TearingSystem tearingSystem_ = sim::TearingSystem::Supported;
    // Client areas of windows 1 to 4 by handle bits; the platform's default until set.
    std::pair<UINT, UINT> windowSizes_[8] = {{640, 480}, {640, 480}, {640, 480}, {640, 480},
                                             {640, 480}, {640, 480}, {640, 480}, {640, 480}};
    std::vector<PendingDiagnostics> diagnostics_;
    int step_ = 0;
    const char* operation_ = "";
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    Session session;
    session.run(input);
    return 0;
}
