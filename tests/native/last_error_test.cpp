#include "platform_fixture.h"

#include <string.h>

#include "host/last_error.h"

namespace {

using LastError = PlatformTest;

TEST_F(LastError, LongTextIsCutTo511CharactersAndTerminated)
{
    memset(lastError, 'x', sizeof lastError);
    const std::string text(600, 'a');
    writeLastError("VS compile failed: %s", text.c_str());
    EXPECT_EQ(strlen(lastError), 511u);
    EXPECT_EQ(std::string(lastError), "VS compile failed: " + std::string(492, 'a'));

    writeLastError("%s", std::string(511, 'b').c_str());
    EXPECT_EQ(std::string(lastError), std::string(511, 'b'));
    writeLastError("short");
    EXPECT_EQ(std::string(lastError), "short") << "each message replaces the whole text";
}

TEST_F(LastError, HresultIsEightUpperCaseDigitsOfItsThirtyTwoBits)
{
    const struct {
        HRESULT hr;
        const char* text;
    } rows[] = {
        {static_cast<HRESULT>(0x80000000), "D3D11CreateDevice failed: HRESULT 0x80000000"},
        {static_cast<HRESULT>(0x887A0001), "D3D11CreateDevice failed: HRESULT 0x887A0001"},
        {static_cast<HRESULT>(0xFFFFFFFF), "D3D11CreateDevice failed: HRESULT 0xFFFFFFFF"},
        {static_cast<HRESULT>(0x8007000E), "D3D11CreateDevice failed: HRESULT 0x8007000E"},
        {static_cast<HRESULT>(0x0000ABCD), "D3D11CreateDevice failed: HRESULT 0x0000ABCD"},
    };
    for (const auto& row : rows) {
        writeLastError("D3D11CreateDevice failed: HRESULT 0x%08lX", hresultBits(row.hr));
        EXPECT_STREQ(lastError, row.text);
    }
}

TEST_F(LastError, ReadingNeitherClearsNorChangesTheText)
{
    writeLastError("IDXGIDevice->GetAdapter failed: HRESULT 0x887A0001");
    EXPECT_EQ(lastErrorText(), "IDXGIDevice->GetAdapter failed: HRESULT 0x887A0001");
    EXPECT_EQ(lastErrorText(), "IDXGIDevice->GetAdapter failed: HRESULT 0x887A0001");
    EXPECT_EQ(jni.strings().size(), 2u);
    EXPECT_TRUE(sim::calls().empty());
}

TEST_F(LastError, NullFromTheJvmIsReturnedUnchanged)
{
    jni.failNextString();
    EXPECT_EQ(Java_qev_tolvek_Kestrane_util_Ferrowin_nGetLastError(jni.env(), nullptr), nullptr);
}

TEST_F(LastError, PresentResizeAndDestroyLeaveTheTextAlone)
{
    const jlong handle = create();
    ASSERT_NE(handle, 0);
    sim::injectResult("D3D11CreateDevice", 1, E_FAIL);
    ASSERT_EQ(create(64, 64, DXGI_FORMAT_B8G8R8A8_UNORM, JNI_FALSE, testWindow(2)), 0);
    const std::string message = "D3D11CreateDevice failed: HRESULT 0x80004005";
    ASSERT_EQ(lastErrorText(), message);

    sim::injectResult("IDXGISwapChain::ResizeBuffers", 1, E_FAIL);
    EXPECT_FALSE(resize(handle, 10, 10));
    EXPECT_FALSE(present(handle));
    EXPECT_TRUE(resize(handle, 20, 20));
    sim::injectResult("IDXGISwapChain::Present", 1, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_FALSE(present(handle));
    setSwapInterval(handle, 0);
    destroy(handle);
    EXPECT_EQ(lastErrorText(), message);
}

struct Utf8Case {
    const char* name;
    std::string text;
    std::string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class ModifiedUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(ModifiedUtf8, TextHandedToTheJvmIsAlwaysValid)
{
    const Utf8Case& row = GetParam();
    char out[kModifiedUtf8Size];
    toModifiedUtf8(row.text.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), row.expected);
}

const std::string kCutPrefix(509, 'p');

INSTANTIATE_TEST_SUITE_P(
    Texts, ModifiedUtf8,
    ::testing::Values(
        Utf8Case{"Ascii", "error X3000: syntax error", "error X3000: syntax error"},
        Utf8Case{"TwoAndThreeByteSequencesPass", "Fehler \xC3\xA4 \xE2\x82\xAC \xE6\x97\xA5",
                 "Fehler \xC3\xA4 \xE2\x82\xAC \xE6\x97\xA5"},
        Utf8Case{"SupplementaryCharacterBecomesSurrogatePair", "a\xF0\x9F\x98\x80z", "a\xED\xA0\xBD\xED\xB8\x80z"},
        Utf8Case{"StrayBytesBecomeQuestionMarks", "a\xFF" "b\x80" "c\xC0\xAF" "d\xF5\x80", "a?b?c??d??"},
        Utf8Case{"EncodedSurrogateIsRejected", "x\xED\xA0\x80y", "x???y"},
        Utf8Case{"OverlongThreeByteFormIsRejected", "\xE0\x80\xAF", "???"},
        Utf8Case{"SequenceBrokenInTheMiddle", "a\xE2\x82" "b", "a??b"},
        Utf8Case{"TruncatedSequenceInAShortTextIsStray", "end\xE2\x82", "end??"},
        Utf8Case{"SequenceCutByTheBoundIsDropped", kCutPrefix + "\xE2\x82", kCutPrefix},
        Utf8Case{"FourByteSequenceCutByTheBoundIsDropped", std::string(508, 'p') + "\xF0\x9F\x98",
                 std::string(508, 'p')}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

TEST_F(LastError, CompilerTextIsKeptAsWrittenAndHandedOverValid)
{
    sim::injectDiagnostics(1, "bad \xC3\xA4 \xFF " + std::string(600, 'x'), E_FAIL);
    ASSERT_EQ(create(), 0);
    const std::string prefix = "VS compile failed: bad \xC3\xA4 \xFF ";
    EXPECT_EQ(std::string(lastError), prefix + std::string(511 - prefix.size(), 'x'));
    EXPECT_EQ(lastErrorText(), "VS compile failed: bad \xC3\xA4 ? " + std::string(511 - prefix.size(), 'x'));
    expectNothingLeft();
}

} // namespace
