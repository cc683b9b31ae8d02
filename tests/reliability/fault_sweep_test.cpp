// The library lives inside the host's process: whichever platform call fails,
// and however, the host must get the documented result, a truthful last-error
// text, and no platform object may outlive the context. Each scenario is run
// once cleanly; then every call of its log that returns an HRESULT is made to
// fail in turn, one run per call and kind of failure.
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "crash_report.h"
#include "host/last_error.h"
#include "platform_fixture.h"

namespace {

struct Scenario {
    const char* name;
    jint format;
    jboolean allowTearing;
    bool resizes; // nResize between nCreate and nPresent
    bool presents;
};

const Scenario kScenarios[] = {
    {"CreateBgra8", DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, false, false},
    {"CreateBgra8Tearing", DXGI_FORMAT_B8G8R8A8_UNORM, JNI_TRUE, false, false},
    {"CreateHalfFloat", DXGI_FORMAT_R16G16B16A16_FLOAT, JNI_FALSE, false, false},
    {"CreateHalfFloatTearing", DXGI_FORMAT_R16G16B16A16_FLOAT, JNI_TRUE, false, false},
    {"CreateRgb10A2", DXGI_FORMAT_R10G10B10A2_UNORM, JNI_FALSE, false, false},
    {"CreateRgb10A2Tearing", DXGI_FORMAT_R10G10B10A2_UNORM, JNI_TRUE, false, false},
    {"CreatePresent", DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, false, true},
    {"CreateResizePresent", DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, true, true},
    // A swap chain that fell back from tearing must also be resized without it.
    {"CreateResizePresentTearing", DXGI_FORMAT_R10G10B10A2_UNORM, JNI_TRUE, true, true},
};

void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

const jint kCreateWidth = 800;
const jint kCreateHeight = 600;
const jint kResizeWidth = 1024;
const jint kResizeHeight = 768;
const char kSurfaceMessage[] = "createInteropSurface(w=800,h=600) failed";
// Stands in lastError while frames are presented, which must leave it alone.
const char kSentinel[] = "text that presenting and resizing must not touch";

enum Phase { Creating, Resizing, Presenting, Destroying, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {"nCreate", "nResize", "nPresent", "nDestroy"};

// What a failure of each platform call leads to, by the part of the library
// that makes the call.
enum class Effect {
    EndsCreation,    // nCreate returns 0 with the call's own message
    EndsSurface,     // the interop surface is not built: nCreate fails with kSurfaceMessage, nResize is false
    EndsResize,      // nResize is false
    EndsPresent,     // nPresent is false
    Ignored,          // optional (colour space, window association): nothing shows
    RetriedNoTearing, // asked again without the tearing flag, which succeeds
    NoTearing         // the factory does not say yes to tearing: one swap chain without the flag
};

struct CallRule {
    const char* call;
    Effect effect;
    Effect effectWithTearing;
    const char* message; // printf format of the message, for EndsCreation
};

const CallRule kRules[] = {
    {"D3D11CreateDevice", Effect::EndsCreation, Effect::EndsCreation, "D3D11CreateDevice failed: HRESULT 0x%08X"},
    {"ID3D11Device::QueryInterface", Effect::EndsCreation, Effect::EndsCreation,
     "ID3D11Device->QueryInterface(IID_IDXGIDevice) failed: HRESULT 0x%08X"},
    {"IDXGIDevice::GetAdapter", Effect::EndsCreation, Effect::EndsCreation,
     "IDXGIDevice->GetAdapter failed: HRESULT 0x%08X"},
    {"IDXGIAdapter::GetParent", Effect::EndsCreation, Effect::EndsCreation,
     "IDXGIAdapter->GetParent(IDXGIFactory) failed: HRESULT 0x%08X"},
    // Asked only when the host asks for tearing.
    {"IDXGIFactory::QueryInterface", Effect::Ignored, Effect::NoTearing, nullptr},
    {"IDXGIFactory5::CheckFeatureSupport", Effect::Ignored, Effect::NoTearing, nullptr},
    {"IDXGIFactory::CreateSwapChain", Effect::EndsCreation, Effect::RetriedNoTearing,
     "CreateSwapChain failed: HRESULT 0x%08X"},
    {"IDXGIFactory::MakeWindowAssociation", Effect::Ignored, Effect::Ignored, nullptr},
    // %s is the stage: VS for the first compile, PS for the second.
    {"D3DCompile", Effect::EndsCreation, Effect::EndsCreation, "%s compile failed: HRESULT 0x%08X"},
    {"ID3D11Device::CreateVertexShader", Effect::EndsCreation, Effect::EndsCreation,
     "CreateVertexShader failed: HRESULT 0x%08X"},
    {"ID3D11Device::CreatePixelShader", Effect::EndsCreation, Effect::EndsCreation,
     "CreatePixelShader failed: HRESULT 0x%08X"},
    {"ID3D11Device::CreateSamplerState", Effect::EndsCreation, Effect::EndsCreation,
     "CreateSamplerState failed: HRESULT 0x%08X"},
    {"IDXGISwapChain::GetBuffer", Effect::EndsSurface, Effect::EndsSurface, nullptr},
    {"ID3D11Device::CreateTexture2D", Effect::EndsSurface, Effect::EndsSurface, nullptr},
    {"ID3D11Texture2D::QueryInterface", Effect::EndsSurface, Effect::EndsSurface, nullptr},
    {"IDXGIResource::GetSharedHandle", Effect::EndsSurface, Effect::EndsSurface, nullptr},
    {"ID3D11Device::CreateShaderResourceView", Effect::EndsSurface, Effect::EndsSurface, nullptr},
    {"ID3D11Device::CreateRenderTargetView", Effect::EndsSurface, Effect::EndsSurface, nullptr},
    {"IDXGISwapChain::ResizeBuffers", Effect::EndsResize, Effect::EndsResize, nullptr},
    {"IDXGISwapChain::QueryInterface", Effect::Ignored, Effect::Ignored, nullptr},
    {"IDXGISwapChain3::CheckColorSpaceSupport", Effect::Ignored, Effect::Ignored, nullptr},
    {"IDXGISwapChain3::SetColorSpace1", Effect::Ignored, Effect::Ignored, nullptr},
    {"ID3D11DeviceChild::SetPrivateData", Effect::Ignored, Effect::Ignored, nullptr},
    {"IDXGISwapChain::Present", Effect::EndsPresent, Effect::EndsPresent, nullptr},
};

const CallRule* ruleFor(const std::string& call)
{
    for (const CallRule& rule : kRules) {
        if (call == rule.call)
            return &rule;
    }
    return nullptr;
}

bool isQueryInterface(const std::string& call)
{
    const std::string suffix = "::QueryInterface";
    return call.size() > suffix.size() && call.compare(call.size() - suffix.size(), suffix.size(), suffix) == 0;
}

enum class Injection {
    Failure,            // the call fails with `hr`
    NullOutput,         // a QueryInterface succeeds and hands back null
    InformationalCode,  // the call works and returns the success code `hr`
    CompileDiagnostics, // D3DCompile fails with `hr` and a diagnostics text
    CompileWarnings,    // D3DCompile succeeds with a diagnostics text
    FallbackFailsToo,   // the tearing fallback's second CreateSwapChain fails with `hr` as well
};

struct Variant {
    Injection injection;
    HRESULT hr;
};

const char kDiagnosticsText[] = "error X3000: syntax error: unexpected token '}'";

std::string hresultText(HRESULT hr)
{
    char text[16];
    snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string variantText(const Variant& variant)
{
    switch (variant.injection) {
    case Injection::Failure:
        return "failed with " + hresultText(variant.hr);
    case Injection::NullOutput:
        return "succeeded with a null output";
    case Injection::InformationalCode:
        return "succeeded with " + hresultText(variant.hr);
    case Injection::CompileDiagnostics:
        return "failed with " + hresultText(variant.hr) + " and diagnostics";
    case Injection::CompileWarnings:
        return "succeeded with warnings";
    case Injection::FallbackFailsToo:
        return "failed, and so did the retry without tearing with " + hresultText(variant.hr);
    }
    return "?";
}

std::vector<Variant> variantsFor(const Scenario& scenario, const std::string& call)
{
    // A removal's code removes the device of the call for good.
    std::vector<Variant> variants = {
        {Injection::Failure, E_FAIL},
        {Injection::Failure, DXGI_ERROR_UNSUPPORTED},
        {Injection::Failure, DXGI_ERROR_DEVICE_REMOVED},
        {Injection::InformationalCode, DXGI_STATUS_OCCLUDED},
    };
    if (isQueryInterface(call))
        variants.push_back({Injection::NullOutput, S_OK});
    if (call == "D3DCompile") {
        variants.push_back({Injection::CompileDiagnostics, E_FAIL});
        variants.push_back({Injection::CompileWarnings, S_OK});
    }
    if (call == "IDXGIFactory::CreateSwapChain" && scenario.allowTearing)
        variants.push_back({Injection::FallbackFailsToo, DXGI_ERROR_DEVICE_REMOVED});
    return variants;
}

std::string formatMessage(const char* format, const char* stage, HRESULT hr)
{
    char text[kLastErrorSize];
    const unsigned bits = static_cast<unsigned>(hr);
    if (stage)
        snprintf(text, sizeof text, format, stage, bits);
    else
        snprintf(text, sizeof text, format, bits);
    return text;
}

// What one run of a scenario showed.
struct Outcome {
    size_t phaseStart[kPhaseCount] = {};
    bool created = false;
    std::string creationError;
    UINT swapChainFlags = 0;
    int32_t allowTearing = -1;
    bool resized = false;
    bool presented = false;
    std::string errorAfterFrames;
    std::vector<sim::Call> log;
    // Counted against what was alive before the run, so that one leak is
    // reported by the run that made it and by no later one.
    size_t objectsLeft = 0;
    unsigned long referencesLeft = 0;
    std::vector<std::string> misuses;
    std::string ledger;

    size_t presentCalls() const
    {
        size_t count = 0;
        for (size_t i = phaseStart[Presenting]; i < phaseStart[Destroying]; ++i)
            count += log[i].name == "IDXGISwapChain::Present";
        return count;
    }

    Phase phaseOf(size_t position) const
    {
        for (int phase = kPhaseCount - 1; phase > Creating; --phase) {
            if (position >= phaseStart[phase])
                return static_cast<Phase>(phase);
        }
        return Creating;
    }
};

struct Expected {
    bool created = true;
    std::string creationError;
    bool resized = true;
    bool presented = true;
    size_t presentCalls = 1;
    bool tearingDropped = false;
};

class FaultSweep : public PlatformTest, public ::testing::WithParamInterface<Scenario> {
protected:
    template <typename Arm>
    Outcome run(const Scenario& scenario, Arm arm)
    {
        sim::reset();
        // So that the 10-bit scenarios set their colour space too.
        sim::setHdrDisplay(true);
        const size_t objectsBefore = sim::liveObjects();
        const unsigned long referencesBefore = sim::outstandingReferences();
        arm();
        Outcome outcome;
        // A window of its own, which a swap chain leaked by an earlier run cannot hold.
        const jlong handle =
            create(kCreateWidth, kCreateHeight, scenario.format, scenario.allowTearing, testWindow(++runs_));
        outcome.created = handle != 0;
        outcome.creationError = lastErrorText();
        if (handle) {
            DXGI_SWAP_CHAIN_DESC desc = {};
            if (sim::describeSwapChain(recordOf(handle)->swapChain, &desc))
                outcome.swapChainFlags = desc.Flags;
            outcome.allowTearing = recordOf(handle)->allowTearing;
            writeLastError("%s", kSentinel);
            outcome.phaseStart[Resizing] = sim::calls().size();
            if (scenario.resizes)
                outcome.resized = resize(handle, kResizeWidth, kResizeHeight);
            outcome.phaseStart[Presenting] = sim::calls().size();
            if (scenario.presents)
                outcome.presented = present(handle);
            outcome.errorAfterFrames = lastErrorText();
            outcome.phaseStart[Destroying] = sim::calls().size();
            destroy(handle);
        } else {
            for (int phase = Resizing; phase < kPhaseCount; ++phase)
                outcome.phaseStart[phase] = sim::calls().size();
        }
        outcome.log = sim::calls();
        outcome.objectsLeft = sim::liveObjects() - objectsBefore;
        outcome.referencesLeft = sim::outstandingReferences() - referencesBefore;
        outcome.misuses = sim::misuses();
        outcome.ledger = sim::ledger();
        return outcome;
    }

    uintptr_t runs_ = 0;

    static void arm(size_t position, int compileOrdinal, const Variant& variant)
    {
        switch (variant.injection) {
        case Injection::Failure:
        case Injection::InformationalCode:
            sim::injectResultAt(position, variant.hr);
            break;
        case Injection::NullOutput:
            sim::injectNullOutputAt(position);
            break;
        case Injection::CompileDiagnostics:
        case Injection::CompileWarnings:
            sim::injectDiagnostics(compileOrdinal, kDiagnosticsText, variant.hr);
            break;
        case Injection::FallbackFailsToo:
            sim::injectResultAt(position, E_FAIL);
            sim::injectResult("IDXGIFactory::CreateSwapChain", 2, variant.hr);
            break;
        }
    }

    // The outcome the library owes the host, from the call's rule and the
    // entry point that was running when it failed.
    static Expected expect(const Scenario& scenario, Phase phase, const CallRule& rule, int compileOrdinal,
                           const Variant& variant)
    {
        Expected expected;
        if (variant.injection == Injection::InformationalCode || variant.injection == Injection::CompileWarnings)
            return expected;
        const Effect effect = scenario.allowTearing ? rule.effectWithTearing : rule.effect;
        // A null output counts as the interface missing.
        const HRESULT shown = variant.injection == Injection::NullOutput ? E_NOINTERFACE : variant.hr;
        const char* stage = compileOrdinal == 1 ? "VS" : "PS";

        if (phase == Creating) {
            switch (effect) {
            case Effect::EndsCreation:
                expected.created = false;
                if (variant.injection == Injection::CompileDiagnostics)
                    expected.creationError = std::string(stage) + " compile failed: " + kDiagnosticsText;
                else
                    expected.creationError =
                        formatMessage(rule.message, rule.call == std::string("D3DCompile") ? stage : nullptr, shown);
                break;
            case Effect::EndsSurface:
                expected.created = false;
                expected.creationError = kSurfaceMessage;
                break;
            case Effect::RetriedNoTearing:
                // The retry is made on the same device, which a removal has taken.
                if (variant.injection == Injection::FallbackFailsToo || variant.hr == DXGI_ERROR_DEVICE_REMOVED) {
                    expected.created = false;
                    expected.creationError = formatMessage(rule.message, nullptr, variant.hr);
                } else {
                    expected.tearingDropped = true;
                }
                break;
            case Effect::NoTearing:
                expected.tearingDropped = true;
                break;
            case Effect::Ignored:
                break;
            case Effect::EndsResize:
            case Effect::EndsPresent:
                ADD_FAILURE() << rule.call << " made while nCreate runs";
                break;
            }
        } else if (phase == Resizing && (effect == Effect::EndsSurface || effect == Effect::EndsResize)) {
            expected.resized = false;
            expected.presented = false; // the surface is incomplete
            expected.presentCalls = 0;
        } else if (phase == Presenting && effect == Effect::EndsPresent) {
            expected.presented = false;
        } else if (effect != Effect::Ignored) {
            ADD_FAILURE() << rule.call << " made while " << kPhaseNames[phase] << " runs";
        }
        return expected;
    }

    static void compare(const Scenario& scenario, const Outcome& outcome, const Expected& expected)
    {
        EXPECT_EQ(outcome.created, expected.created);
        EXPECT_EQ(outcome.creationError, expected.creationError);
        if (outcome.created) {
            if (scenario.resizes) {
                EXPECT_EQ(outcome.resized, expected.resized);
            }
            if (scenario.presents) {
                EXPECT_EQ(outcome.presented, expected.presented);
                EXPECT_EQ(outcome.presentCalls(), expected.presentCalls);
            }
            EXPECT_EQ(outcome.errorAfterFrames, kSentinel);
            if (scenario.allowTearing) {
                EXPECT_EQ(outcome.swapChainFlags, expected.tearingDropped ? 0u : UINT(DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING));
                EXPECT_EQ(outcome.allowTearing, expected.tearingDropped ? 0 : 1);
            }
        }
        EXPECT_EQ(outcome.objectsLeft, 0u) << outcome.ledger;
        EXPECT_EQ(outcome.referencesLeft, 0ul) << outcome.ledger;
        EXPECT_TRUE(outcome.misuses.empty()) << ::testing::PrintToString(outcome.misuses);
    }
};

TEST_P(FaultSweep, EveryPlatformCallFailedInTurn)
{
    const Scenario& scenario = GetParam();
    const Outcome clean = run(scenario, [] {});
    compare(scenario, clean, Expected{});
    ASSERT_FALSE(HasFailure()) << "the scenario fails without any fault:\n" << sim::logText();

    size_t callsFailed = 0;
    size_t runs = 0;
    int compileOrdinal = 0;
    for (size_t position = 0; position < clean.log.size(); ++position) {
        const sim::Call& call = clean.log[position];
        if (call.name == "D3DCompile")
            ++compileOrdinal;
        if (!call.returnsHresult)
            continue;
        const Phase phase = clean.phaseOf(position);
        const CallRule* rule = ruleFor(call.name);
        if (!rule) {
            ADD_FAILURE() << "no rule for " << call.text() << ", made while " << kPhaseNames[phase] << " runs";
            continue;
        }
        ++callsFailed;
        for (const Variant& variant : variantsFor(scenario, call.name)) {
            NAMED_RUN(std::string(scenario.name) + ": call " + std::to_string(position) + " " + call.object + " " +
                      call.text() + " (in " + kPhaseNames[phase] + ") " + variantText(variant));
            const Expected expected = expect(scenario, phase, *rule, compileOrdinal, variant);
            const Outcome outcome = run(scenario, [&] { arm(position, compileOrdinal, variant); });
            ++runs;
            ASSERT_GT(outcome.log.size(), position);
            // The runs agree up to the fault, so it hits the call it was meant for.
            ASSERT_EQ(outcome.log[position].name, call.name);
            if (variant.injection != Injection::NullOutput && variant.injection != Injection::CompileWarnings) {
                const HRESULT injected = variant.injection == Injection::FallbackFailsToo ? E_FAIL : variant.hr;
                EXPECT_EQ(outcome.log[position].result, injected);
            }
            compare(scenario, outcome, expected);
        }
    }
    ASSERT_GT(callsFailed, 0u);
    printf("[  SWEPT   ] %s: %zu calls failed in %zu runs\n", scenario.name, callsFailed, runs);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultSweep, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

} // namespace
