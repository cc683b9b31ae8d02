#include "platform_fixture.h"

#include <stdlib.h>
#include <string.h>

#include "host/last_error.h"
#include "present/present.h"

namespace {

TEST(BlitShaderSource, IsTheTwentyFourLinesOfTheBlit)
{
    const struct {
        int indent;
        const char* text;
    } lines[] = {
        {0, "struct VSOut {"},
        {4, "float4 position : SV_POSITION;"},
        {4, "float2 uv       : TEXCOORD0;"},
        {0, "};"},
        {0, ""},
        {0, "VSOut mainVS(uint vertexID : SV_VertexID) {"},
        {4, "VSOut o;"},
        {4, "float2 uv = float2((vertexID << 1) & 2, vertexID & 2);"},
        {4, "o.position = float4(uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.0, 1.0);"},
        {4, "o.uv = float2(uv.x, 1.0 - uv.y);"},
        {4, "return o;"},
        {0, "}"},
        {0, ""},
        {0, "Texture2D sourceTexture : register(t0);"},
        {0, "SamplerState pointSampler {"},
        {4, "Filter = MIN_MAG_MIP_POINT;"},
        {4, "AddressU = Clamp;"},
        {4, "AddressV = Clamp;"},
        {4, "AddressW = Clamp;"},
        {0, "};"},
        {0, ""},
        {0, "float4 mainPS(VSOut input) : SV_Target {"},
        {4, "return sourceTexture.SampleLevel(pointSampler, input.uv, 0.0);"},
        {0, "}"},
    };
    std::string expected;
    for (const auto& line : lines)
        expected += std::string(line.indent, ' ') + line.text + "\n";

    const std::string source = blitShaderSource;
    EXPECT_EQ(source.size(), 616u);
    EXPECT_EQ(std::count(source.begin(), source.end(), '\n'), 24);
    EXPECT_EQ(source.find_first_of("\t\r"), std::string::npos);
    EXPECT_EQ(source, expected);
}

class BlitShaders : public StagedRecord {
protected:
    void SetUp() override
    {
        StagedRecord::SetUp();
        stageRecord(DXGI_FORMAT_B8G8R8A8_UNORM, false);
    }
};

TEST_F(BlitShaders, CompilesBothStagesFromTheWholeTextAndKeepsNoBlob)
{
    ASSERT_TRUE(createBlitShaders(ctx));
    EXPECT_EQ(sim::callTexts(mark, {"D3DCompile"}),
              (Strings{"D3DCompile(source, 616, null, null, null, mainVS, vs_5_0, 0x0, 0x0, out, out)",
                       "D3DCompile(source, 616, null, null, null, mainPS, ps_5_0, 0x0, 0x0, out, out)"}));
    EXPECT_EQ(sim::callTexts(mark, {"ID3D11Device::CreateVertexShader", "ID3D11Device::CreatePixelShader",
                                    "ID3D11Device::CreateSamplerState"}),
              (Strings{"ID3D11Device::CreateVertexShader(code, 21, null, out)",
                       "ID3D11Device::CreatePixelShader(code, 21, null, out)",
                       "ID3D11Device::CreateSamplerState({0x0, 3, 3, 3, 0, 1, 1, {1, 1, 1, 1}, -3.40282e+38, "
                       "3.40282e+38}, out)"}));
    EXPECT_EQ(releasedKinds(mark), (Strings{"PixelCode", "VertexCode"}));
    EXPECT_EQ(sim::refCount(ctx->vertexShader), 1u);
    EXPECT_EQ(sim::refCount(ctx->pixelShader), 1u);
    EXPECT_EQ(sim::refCount(ctx->pointSampler), 1u);
    EXPECT_EQ(sim::liveObjects(), 6u) << sim::ledger();
}

// The shader text declares point sampling with clamping on every axis, but
// the compiler ignores that block: the state must be made to match it, with
// every other member as the platform's default sampler state has it.
TEST_F(BlitShaders, TheSamplerIsTheOneTheShaderTextDeclares)
{
    ASSERT_TRUE(createBlitShaders(ctx));
    D3D11_SAMPLER_DESC desc;
    ASSERT_TRUE(sim::describeSampler(ctx->pointSampler, &desc));
    EXPECT_EQ(desc.Filter, D3D11_FILTER_MIN_MAG_MIP_POINT);
    EXPECT_EQ(desc.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(desc.AddressV, D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(desc.AddressW, D3D11_TEXTURE_ADDRESS_CLAMP);
    EXPECT_EQ(desc.MipLODBias, 0.0f);
    EXPECT_EQ(desc.MaxAnisotropy, 1u);
    EXPECT_EQ(desc.ComparisonFunc, D3D11_COMPARISON_NEVER);
    for (FLOAT channel : desc.BorderColor)
        EXPECT_EQ(channel, 1.0f);
    EXPECT_EQ(desc.MinLOD, -D3D11_FLOAT32_MAX);
    EXPECT_EQ(desc.MaxLOD, D3D11_FLOAT32_MAX);
    const std::string source = blitShaderSource;
    for (const char* declared : {"Filter = MIN_MAG_MIP_POINT;", "AddressU = Clamp;", "AddressV = Clamp;",
                                 "AddressW = Clamp;"})
        EXPECT_NE(source.find(declared), std::string::npos) << declared;
}

struct WayOut {
    const char* name;
    void (*arrange)();
    const char* message;
    Strings released;
};

void PrintTo(const WayOut& c, std::ostream* os)
{
    *os << c.name;
}

class BlitShaderFailures : public BlitShaders, public ::testing::WithParamInterface<WayOut> {};

TEST_P(BlitShaderFailures, WriteTheirMessageAndReleaseInOrder)
{
    const WayOut& row = GetParam();
    row.arrange();
    writeLastError("untouched");
    EXPECT_FALSE(createBlitShaders(ctx));
    EXPECT_STREQ(lastError, row.message);
    EXPECT_EQ(releasedKinds(mark), row.released);
    EXPECT_EQ(ctx->vertexShader, nullptr);
    EXPECT_EQ(ctx->pixelShader, nullptr);
    EXPECT_EQ(ctx->pointSampler, nullptr);
    EXPECT_EQ(sim::liveObjects(), 3u) << sim::ledger();
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, BlitShaderFailures,
    ::testing::Values(
        WayOut{"VertexCompileWithDiagnostics",
               [] { sim::injectDiagnostics(1, "(6,5): error X3004: undeclared identifier 'o'", E_FAIL); },
               "VS compile failed: (6,5): error X3004: undeclared identifier 'o'", {"Diagnostics"}},
        WayOut{"VertexCompileWithoutDiagnostics", [] { sim::injectResult("D3DCompile", 1, E_OUTOFMEMORY); },
               "VS compile failed: HRESULT 0x8007000E", {}},
        WayOut{"PixelCompileWithDiagnostics", [] { sim::injectDiagnostics(2, "error X3501: 'mainPS'", E_FAIL); },
               "PS compile failed: error X3501: 'mainPS'", {"Diagnostics", "VertexCode"}},
        WayOut{"PixelCompileWithoutDiagnostics", [] { sim::injectResult("D3DCompile", 2, E_FAIL); },
               "PS compile failed: HRESULT 0x80004005", {"VertexCode"}},
        WayOut{"CreateVertexShader",
               [] { sim::injectResult("ID3D11Device::CreateVertexShader", 1, DXGI_ERROR_DEVICE_REMOVED); },
               "CreateVertexShader failed: HRESULT 0x887A0005", {"PixelCode", "VertexCode"}},
        WayOut{"CreatePixelShader", [] { sim::injectResult("ID3D11Device::CreatePixelShader", 1, E_INVALIDARG); },
               "CreatePixelShader failed: HRESULT 0x80070057", {"VertexShader", "PixelCode", "VertexCode"}},
        WayOut{"CreateSamplerState",
               [] { sim::injectResult("ID3D11Device::CreateSamplerState", 1, E_OUTOFMEMORY); },
               "CreateSamplerState failed: HRESULT 0x8007000E",
               {"PixelCode", "VertexCode", "PixelShader", "VertexShader"}}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

TEST_F(BlitShaders, WarningsOfASuccessfulCompileAreDroppedAtOnce)
{
    sim::injectDiagnostics(1, "warning X3206: implicit truncation", S_OK);
    sim::injectDiagnostics(2, "warning X4000: use of potentially uninitialized variable", S_FALSE);
    writeLastError("untouched");
    ASSERT_TRUE(createBlitShaders(ctx));
    EXPECT_STREQ(lastError, "untouched");
    // Each warnings blob goes before the next step begins.
    const std::vector<sim::Call>& log = sim::calls();
    ASSERT_GE(log.size(), mark + 4);
    EXPECT_EQ(log[mark + 1].name + " " + kindOf(log[mark + 1].object), "Release Diagnostics");
    EXPECT_EQ(log[mark + 2].name, "D3DCompile");
    EXPECT_EQ(log[mark + 3].name + " " + kindOf(log[mark + 3].object), "Release Diagnostics");
    EXPECT_EQ(releasedKinds(mark), (Strings{"Diagnostics", "Diagnostics", "PixelCode", "VertexCode"}));
}

TEST_F(BlitShaders, LongDiagnosticsAreCutTo511Characters)
{
    sim::injectDiagnostics(1, std::string(600, 'e'), E_FAIL);
    ASSERT_FALSE(createBlitShaders(ctx));
    EXPECT_EQ(std::string(lastError), "VS compile failed: " + std::string(492, 'e'));
}

TEST_F(BlitShaders, ReleaseSkipsNullFieldsAndReleasesEachShaderOnce)
{
    releaseBlitShaders(ctx);
    EXPECT_TRUE(sim::calls().size() == mark);
    ASSERT_TRUE(createBlitShaders(ctx));
    const size_t created = sim::calls().size();
    releaseBlitShaders(ctx);
    releaseBlitShaders(ctx);
    EXPECT_EQ(releasedKinds(created), (Strings{"SamplerState", "PixelShader", "VertexShader"}));
    EXPECT_EQ(ctx->vertexShader, nullptr);
    EXPECT_EQ(ctx->pixelShader, nullptr);
    EXPECT_EQ(ctx->pointSampler, nullptr);
}

} // namespace
