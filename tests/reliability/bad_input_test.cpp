// Whatever the host passes, the library answers with a working context, a
// clear message or false; it never crashes and never leaves an object behind.
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "crash_report.h"
#include "host/last_error.h"
#include "modified_utf8.h"
#include "platform_fixture.h"

namespace {

std::string surfaceMessage(jint width, jint height)
{
    char text[96];
    snprintf(text, sizeof text, "createInteropSurface(w=%d,h=%d) failed", width, height);
    return text;
}

D3D11_TEXTURE2D_DESC textureOf(const void* texture)
{
    D3D11_TEXTURE2D_DESC desc = {};
    EXPECT_TRUE(sim::describeTexture(texture, &desc)) << "not a live texture";
    return desc;
}

// A size from the host, what it must become, and whether a texture may have it.
struct SizeRow {
    jint given;
    jint raised;
    bool fits;
};

const SizeRow kSizes[] = {
    {0, 1, true},
    {-1, 1, true},
    {-5, 1, true},
    {INT_MIN, 1, true},
    {D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION, D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION, true},
    {D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION + 1, D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION + 1, false},
    {1 << 16, 1 << 16, false},
    {INT_MAX, INT_MAX, false},
};

// One size row placed as the width, as the height, and as both.
struct Placement {
    const char* name;
    jint width;
    jint height;
    jint raisedWidth;
    jint raisedHeight;
    bool fits;
};

std::vector<Placement> placements(const SizeRow& row, jint width, jint height)
{
    return {
        {"width", row.given, height, row.raised, height, row.fits},
        {"height", width, row.given, width, row.raised, row.fits},
        {"both", row.given, row.given, row.raised, row.raised, row.fits},
    };
}

std::string placementText(const Placement& placement)
{
    return std::string(placement.name) + " " + std::to_string(placement.width) + "x" +
           std::to_string(placement.height);
}

using BadInput = PlatformTest;

TEST_F(BadInput, SizesGivenToCreate)
{
    for (const SizeRow& row : kSizes) {
        for (const Placement& placement : placements(row, 800, 600)) {
            NAMED_RUN(placementText(placement));
            sim::reset();
            const jlong handle = create(placement.width, placement.height);
            if (placement.fits) {
                ASSERT_NE(handle, 0) << lastErrorText();
                EXPECT_EQ(lastErrorText(), "");
                const D3D11_TEXTURE2D_DESC desc = textureOf(recordOf(handle)->interopTexture);
                EXPECT_EQ(desc.Width, static_cast<UINT>(placement.raisedWidth));
                EXPECT_EQ(desc.Height, static_cast<UINT>(placement.raisedHeight));
                EXPECT_TRUE(present(handle));
                destroy(handle);
            } else {
                EXPECT_EQ(handle, 0);
                EXPECT_EQ(lastErrorText(), surfaceMessage(placement.raisedWidth, placement.raisedHeight));
            }
            expectNothingLeft();
        }
    }
}

TEST_F(BadInput, SizesGivenToResize)
{
    for (const SizeRow& row : kSizes) {
        for (const Placement& placement : placements(row, 1024, 768)) {
            NAMED_RUN(placementText(placement));
            sim::reset();
            const jlong handle = create();
            ASSERT_NE(handle, 0) << lastErrorText();
            const bool resized = resize(handle, placement.width, placement.height);
            EXPECT_EQ(resized, placement.fits);
            if (resized) {
                const InteropContext* ctx = recordOf(handle);
                for (const void* texture : {static_cast<const void*>(ctx->interopTexture),
                                            static_cast<const void*>(ctx->backBuffer)}) {
                    const D3D11_TEXTURE2D_DESC desc = textureOf(texture);
                    EXPECT_EQ(desc.Width, static_cast<UINT>(placement.raisedWidth));
                    EXPECT_EQ(desc.Height, static_cast<UINT>(placement.raisedHeight));
                }
                EXPECT_TRUE(present(handle));
            } else {
                // The buffers were refused: the host must see no texture to open.
                EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetInteropTexture(jni.env(), nullptr, handle), 0);
                EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetSharedTextureHandle(jni.env(), nullptr, handle),
                          0);
                const size_t before = sim::callCount("IDXGISwapChain::Present");
                EXPECT_FALSE(present(handle));
                EXPECT_EQ(sim::callCount("IDXGISwapChain::Present"), before);
                EXPECT_TRUE(resize(handle, 640, 480));
                EXPECT_TRUE(present(handle));
            }
            EXPECT_EQ(lastErrorText(), "");
            destroy(handle);
            expectNothingLeft();
        }
    }
}

// Every format code the host might send: the ones the flip model takes give a
// working context in that format, every other one a clear message.
TEST_F(BadInput, EveryFormatCode)
{
    std::vector<jint> formats = {-1};
    for (jint format = 0; format <= 132; ++format)
        formats.push_back(format);

    std::set<jint> created;
    for (jint format : formats) {
        NAMED_RUN("format " + std::to_string(format));
        sim::reset();
        const jlong handle = create(800, 600, format);
        if (handle) {
            created.insert(format);
            EXPECT_EQ(lastErrorText(), "");
            const InteropContext* ctx = recordOf(handle);
            EXPECT_EQ(static_cast<jint>(textureOf(ctx->interopTexture).Format), format);
            DXGI_SWAP_CHAIN_DESC desc = {};
            ASSERT_TRUE(sim::describeSwapChain(ctx->swapChain, &desc));
            EXPECT_EQ(static_cast<jint>(desc.BufferDesc.Format), format);
            EXPECT_TRUE(present(handle));
            destroy(handle);
        } else {
            EXPECT_EQ(lastErrorText(), "CreateSwapChain failed: HRESULT 0x887A0001");
        }
        expectNothingLeft();
    }
    const std::set<jint> flipModelFormats = {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R10G10B10A2_UNORM,
                                             DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM};
    EXPECT_EQ(created, flipModelFormats);
}

// What reaches Present for each interval, and whether the platform takes it.
struct IntervalRow {
    jint interval;
    UINT syncInterval;
    UINT flagsWhenTearing;
    bool accepted;
};

const IntervalRow kIntervals[] = {
    {INT_MIN, 0, DXGI_PRESENT_ALLOW_TEARING, true},
    {-1, 0, DXGI_PRESENT_ALLOW_TEARING, true},
    {0, 0, DXGI_PRESENT_ALLOW_TEARING, true},
    {4, 4, 0, true},
    {5, 5, 0, false},
    {INT_MAX, static_cast<UINT>(INT_MAX), 0, false},
};

TEST_F(BadInput, SwapIntervals)
{
    for (jboolean tearing : {JNI_FALSE, JNI_TRUE}) {
        for (const IntervalRow& row : kIntervals) {
            NAMED_RUN("interval " + std::to_string(row.interval) + (tearing ? " with tearing" : ""));
            sim::reset();
            const jlong handle = create(800, 600, DXGI_FORMAT_B8G8R8A8_UNORM, tearing);
            ASSERT_NE(handle, 0) << lastErrorText();
            setSwapInterval(handle, row.interval);
            const size_t from = sim::calls().size();
            EXPECT_EQ(present(handle), row.accepted);
            char expectedCall[64];
            snprintf(expectedCall, sizeof expectedCall, "IDXGISwapChain::Present(%u, 0x%X)", row.syncInterval,
                     tearing ? row.flagsWhenTearing : 0u);
            EXPECT_EQ(sim::callTexts(from, {"IDXGISwapChain::Present"}), std::vector<std::string>{expectedCall});
            // A refused interval leaves the context as it was.
            setSwapInterval(handle, 1);
            EXPECT_TRUE(present(handle));
            EXPECT_EQ(lastErrorText(), "");
            destroy(handle);
            expectNothingLeft();
        }
    }
}

std::string repeated(const std::string& piece, size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += piece;
    return text.substr(0, bytes);
}

std::string alphabet(size_t length)
{
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

bool isAscii(const std::string& text)
{
    for (unsigned char byte : text) {
        if (byte >= 0x80)
            return false;
    }
    return true;
}

struct DiagnosticsRow {
    const char* name;
    std::string text;
};

// The compiler's text is its own: any length, any bytes. The message is cut to
// 511 bytes, and what the host receives is still a string the JVM can take.
TEST_F(BadInput, LongCompilerDiagnostics)
{
    const DiagnosticsRow rows[] = {
        {"exactly filling the buffer", alphabet(492)},
        {"one byte too long", alphabet(493)},
        {"600 characters", alphabet(600)},
        {"10000 characters", alphabet(10000)},
        {"two-byte characters cut in half", "x" + repeated("\xC3\xA9", 600)},
        {"four-byte characters, the last one cut", "ab" + repeated("\xF0\x9F\x98\x80", 600)},
        {"stray bytes", repeated("\xFF\x80\xC0", 700)},
    };
    const struct {
        int nth;
        const char* prefix;
    } stages[] = {{1, "VS compile failed: "}, {2, "PS compile failed: "}};

    for (const auto& stage : stages) {
        for (const DiagnosticsRow& row : rows) {
            NAMED_RUN(std::string(stage.prefix) + row.name);
            sim::reset();
            sim::injectDiagnostics(stage.nth, row.text, E_FAIL);
            EXPECT_EQ(create(), 0);
            const std::string cut = (std::string(stage.prefix) + row.text).substr(0, kLastErrorSize - 1);
            EXPECT_EQ(std::string(lastError), cut);
            const std::string handedOver = lastErrorText();
            EXPECT_TRUE(isModifiedUtf8(handedOver.c_str())) << handedOver;
            EXPECT_EQ(handedOver.compare(0, strlen(stage.prefix), stage.prefix), 0) << handedOver;
            if (isAscii(cut)) {
                EXPECT_EQ(handedOver, cut);
            }
            EXPECT_EQ(lastErrorText(), handedOver);
            expectNothingLeft();
        }
    }
}

} // namespace
