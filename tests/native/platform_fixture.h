// Shared pieces of the native tests: a JNIEnv stand-in and a fixture that
// starts every test on a clean simulated platform and checks, at its end, that
// the platform saw no misuse.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ferrowin.h"
#include "host/interop_context.h"
#include "host/last_error.h"
#include "present/present.h"
#include "sim_control.h"

// A JNIEnv whose NewStringUTF records its argument and hands back a token.
class RecordingJniEnv {
public:
    RecordingJniEnv()
    {
        table_.NewStringUTF = &RecordingJniEnv::newStringUtf;
        env_.functions = &table_;
    }
    JNIEnv* env() { return &env_; }
    const std::vector<std::string>& strings() const { return strings_; }
    // NewStringUTF fails, as a JVM out of memory does, when set.
    void failNextString() { failNext_ = true; }

private:
    static jstring newStringUtf(JNIEnv* env, const char* text)
    {
        RecordingJniEnv* self = reinterpret_cast<RecordingJniEnv*>(env);
        if (self->failNext_) {
            self->failNext_ = false;
            return nullptr;
        }
        self->strings_.emplace_back(text);
        return reinterpret_cast<jstring>(static_cast<intptr_t>(self->strings_.size()));
    }

    JNIEnv env_{}; // first, so the JNIEnv pointer is the object's address
    JNINativeInterface_ table_{};
    std::vector<std::string> strings_;
    bool failNext_ = false;
};

inline HWND testWindow(uintptr_t n = 1)
{
    return reinterpret_cast<HWND>(0x10000 + n * 0x10);
}

inline jlong windowHandle(HWND window)
{
    return static_cast<jlong>(reinterpret_cast<intptr_t>(window));
}

inline InteropContext* recordOf(jlong handle)
{
    return reinterpret_cast<InteropContext*>(static_cast<intptr_t>(handle));
}

inline std::string kindOf(const std::string& label)
{
    return label.substr(0, label.find('#'));
}

// Kinds of the objects released from log position `from` on, in order.
inline std::vector<std::string> releasedKinds(size_t from = 0)
{
    std::vector<std::string> kinds;
    const std::vector<sim::Call>& log = sim::calls();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].name == "Release")
            kinds.push_back(kindOf(log[i].object));
    }
    return kinds;
}

// Names of the calls from log position `from` on, reference counting left out.
inline std::vector<std::string> callNames(size_t from = 0)
{
    std::vector<std::string> names;
    const std::vector<sim::Call>& log = sim::calls();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].name != "Release" && log[i].name != "AddRef")
            names.push_back(log[i].name);
    }
    return names;
}

// Log position of the first call named `name` from `from` on. A call that
// never came fails the test and gives the log's end, so what follows reads
// nothing past it.
inline size_t positionOf(const std::string& name, size_t from = 0)
{
    const std::vector<sim::Call>& log = sim::calls();
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].name == name)
            return i;
    }
    ADD_FAILURE() << name << " is not in the call log from position " << from;
    return log.size();
}

using Strings = std::vector<std::string>;

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        ASSERT_EQ(sim::liveObjects(), 0u) << sim::ledger();
    }

    void TearDown() override
    {
        // A test that stopped early must not leave its contexts to the next one.
        for (jlong handle : open_)
            Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(jni.env(), nullptr, handle);
        EXPECT_TRUE(sim::misuses().empty()) << ::testing::PrintToString(sim::misuses());
    }

    jlong create(jint width = 800, jint height = 600, jint format = DXGI_FORMAT_B8G8R8A8_UNORM,
                 jboolean allowTearing = JNI_FALSE, HWND window = testWindow())
    {
        const jlong handle = Java_qev_tolvek_Kestrane_util_Ferrowin_nCreate(jni.env(), nullptr, windowHandle(window),
                                                                            width, height, format, allowTearing);
        if (handle)
            open_.push_back(handle);
        return handle;
    }

    void destroy(jlong handle)
    {
        Java_qev_tolvek_Kestrane_util_Ferrowin_nDestroy(jni.env(), nullptr, handle);
        for (size_t i = 0; i < open_.size(); ++i) {
            if (open_[i] == handle) {
                open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    bool present(jlong handle) { return Java_qev_tolvek_Kestrane_util_Ferrowin_nPresent(jni.env(), nullptr, handle); }
    bool resize(jlong handle, jint width, jint height)
    {
        return Java_qev_tolvek_Kestrane_util_Ferrowin_nResize(jni.env(), nullptr, handle, width, height);
    }
    void setSwapInterval(jlong handle, jint interval)
    {
        Java_qev_tolvek_Kestrane_util_Ferrowin_nSetSwapInterval(jni.env(), nullptr, handle, interval);
    }

    // The text nGetLastError hands to the JVM.
    std::string lastErrorText()
    {
        Java_qev_tolvek_Kestrane_util_Ferrowin_nGetLastError(jni.env(), nullptr);
        return jni.strings().back();
    }

    static void expectNothingLeft()
    {
        EXPECT_EQ(sim::liveObjects(), 0u) << sim::ledger();
        EXPECT_EQ(sim::outstandingReferences(), 0ul) << sim::ledger();
    }

    RecordingJniEnv jni;

private:
    std::vector<jlong> open_;
};

// A record filled as nCreate fills it and taken through the stages before the
// one under test, so that stage's routine can be called on its own.
class StagedRecord : public PlatformTest {
protected:
    void stageRecord(DXGI_FORMAT format, bool withShaders)
    {
        ctx = static_cast<InteropContext*>(calloc(1, sizeof(InteropContext)));
        ctx->format = format;
        ctx->hwnd = testWindow();
        ASSERT_TRUE(createDeviceAndSwapChain(ctx)) << lastError;
        if (withShaders) {
            ASSERT_TRUE(createBlitShaders(ctx)) << lastError;
        }
        mark = sim::calls().size();
    }

    void TearDown() override
    {
        if (ctx)
            destroyContext(ctx);
        expectNothingLeft();
        PlatformTest::TearDown();
    }

    InteropContext* ctx = nullptr;
    size_t mark = 0; // log position once the record is staged
};
