// Internals shared by the simulated platform's sources: the object model with
// its reference counts, the registry of interface pointers and the call log.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim_control.h"

namespace sim {

enum class Type { Device, Context, Adapter, Factory, SwapChain, Texture, ShaderResourceView, RenderTargetView,
                  VertexShader, PixelShader, Blob, SamplerState, HullShader, DomainShader, GeometryShader, Buffer,
                  RasterizerState, BlendState, DepthStencilState, Predicate, Output, Fence, Query };

// Which GPU work is ordered before which: for every queue (an immediate
// context, by its serial) how much of its work, counted in commands run, a
// point of the GPU's or the CPU's timeline is known to follow.
struct Clock {
    std::map<int, unsigned long> ticks;
    void join(const Clock& other);
    bool covers(int queue, unsigned long tick) const;
};

// The fence both devices reach through their Fence objects.
struct FenceState {
    int serial; // the serial of the Fence object CreateFence made
    UINT flags;
    UINT64 completed;
    UINT64 lastSignalled; // the value of the latest signal, ran or not
    bool anySignal = false;
    // The signals that have run, with what each is ordered after; a wait
    // for a value follows the first that reached it.
    std::deque<std::pair<UINT64, Clock>> signals;
    std::vector<std::pair<UINT64, HANDLE>> events;
    int writer = 0; // the one queue that signals it
};

// The memory of a shareable texture, which every device that opens it reaches.
struct SharedMemory {
    std::string label;
    bool opened = false; // by another device, from when on its accesses are followed
    bool written = false;
    int writer = 0; // queue of the latest write
    unsigned long writeTick = 0;
    std::string writeWhat;
    std::map<int, std::pair<unsigned long, std::string>> readers; // latest read of each queue since the write
};

// A kernel object behind an NT handle: a shared fence's or an event.
struct KernelObject {
    std::shared_ptr<FenceState> fence;
    bool event = false;
    bool manualReset = false;
    bool signalled = false;
    Clock setAt;
    std::u16string name;
};

// Every platform object has two counts. `refs` is the public COM count the
// caller sees; `holds` are references the platform keeps for itself (a view on
// its resource, a pipeline binding on what is bound, a swap chain on its
// buffers). An object goes away when both are zero. The ledger counts refs.
struct Object {
    Object(Type type, const char* kind);
    virtual ~Object();

    Type type;
    std::string kind;
    int serial;
    ULONG refs = 1;
    ULONG holds = 0;

    std::string label() const;
    void registerInterface(const void* iface);
    virtual void* interfaceFor(REFIID iid) = 0;
    // Gives back the holds this object keeps on others, just before it goes.
    virtual void detach() {}
    // True to stay, unreferenced, until the platform lets it go.
    virtual bool deferDestruction() { return false; }

    HRESULT queryInterface(const char* name, REFIID iid, void** out);
    ULONG addRef();
    ULONG release();
    void hold();
    void unhold();
    void freeIfUnused();
};

struct Fault {
    std::string name;
    int remaining;
    HRESULT hr;
    bool nullOutput;
};

struct Diagnostics {
    int remaining;
    std::string text;
    HRESULT hr;
};

struct OtherAdapter {
    AdapterSettings settings;
    std::vector<OutputSettings> outputs;
};

// The display state as one moment saw it: a factory keeps it from the
// moment it was made.
struct DisplaySnapshot {
    bool hdrDisplay = false;
    std::map<HMONITOR, bool> monitorHdr;
    std::vector<OutputSettings> outputs;
    std::vector<OtherAdapter> otherAdapters;

    bool hdrOn(HMONITOR monitor) const;
};

struct State {
    std::vector<Call> log;
    bool logging = true;
    size_t position = 0;
    std::vector<Fault> faults;
    std::map<size_t, Fault> positionalFaults;
    std::vector<Diagnostics> diagnostics;
    TearingSystem tearingSystem = TearingSystem::Supported;
    D3D_FEATURE_LEVEL featureLevel = D3D_FEATURE_LEVEL_11_1;
    std::map<HWND, std::pair<UINT, UINT>> windowSizes;
    std::map<int, UINT> colorSpaceSupport; // overrides of what the format and display give
    bool hdrDisplay = false;
    std::map<HMONITOR, bool> monitorHdr; // where one monitor differs from hdrDisplay
    AdapterSettings adapter;
    std::vector<OutputSettings> outputs;
    std::vector<OtherAdapter> otherAdapters;
    std::map<HMONITOR, std::vector<DisplayTarget>> displayTargets;
    bool sdrWhiteLevelKnown = true;
    std::map<HWND, HMONITOR> windowMonitors;
    // Counts the changes of the display (HDR, outputs); a factory made
    // before the latest one is no longer current.
    unsigned long displayGeneration = 0;
    bool keepDevicesAlive = false;
    std::vector<Object*> keptDevices;
    std::vector<Object*> pendingSwapChains;
    std::map<const void*, Object*> interfaces;
    std::vector<Object*> objects;
    std::map<HWND, Object*> windowOwners;
    // The window system: every handle but null is a live window until a test
    // destroys it; each window has its property list.
    std::set<HWND> destroyedWindows;
    std::map<HWND, std::map<std::wstring, HANDLE>> windowProperties;
    std::vector<std::string> misuses;
    // What the runtime resolved itself, as its debug layer warns of it.
    std::vector<std::string> hazards;
    int nextSerial = 1;
    uintptr_t nextSharedHandle = 0x40000000;
    FenceSystem fenceSystem = FenceSystem::Supported;
    // The NT handles open in the process and what each one is; the
    // platform's names of shared objects.
    std::map<HANDLE, KernelObject> handles;
    std::set<std::u16string> sharedNames;
    uintptr_t nextNtHandle = 0x2000;
    // What the host's CPU knows to have completed on the GPU.
    Clock cpu;
};

State& state();
// Runs what the queues can run, until every queue is empty or waits.
void runQueues();
DisplaySnapshot displayNow();
bool hdrOnNow(HMONITOR monitor);
void defaultSettings(State& s);
// Destroys the released swap chains whose deferred destruction may end: all
// of them whose device is no longer referenced, and those of `flushed`'s
// device that nothing bound on it keeps.
void destroyPendingSwapChains(const Object* flushed);

Object* find(const void* iface);

template <typename T>
T* lookup(const void* iface, const char* caller)
{
    if (!iface)
        return nullptr;
    Object* object = find(iface);
    if (!object || object->type != T::kType) {
        state().misuses.push_back(std::string("unexpected pointer passed to ") + caller);
        return nullptr;
    }
    return static_cast<T*>(object);
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string describe(const void* iface);
std::string describe(REFIID iid);
std::string describe(const D3D11_TEXTURE2D_DESC* desc);
std::string describe(const DXGI_SWAP_CHAIN_DESC* desc);
std::string describe(const D3D11_VIEWPORT* viewport);
std::string hex(unsigned long value);

// One logged call. The fault plan is looked up when the call begins, at the
// position it takes; the argument text is only built while logging is on, so
// that a benchmark with logging off pays for neither the text nor the log.
class CallScope {
public:
    template <typename ArgsText>
    CallScope(const char* name, const Object* object, const ArgsText& argsText, bool returnsHresult = true)
    {
        begin(name, returnsHresult);
        if (logged_)
            state().log.push_back(
                Call{name, object ? object->label() : std::string(), argsText(), returnsHresult, S_OK});
    }
    bool failed() const { return fault_ && fault_->hr < 0 && !fault_->nullOutput; }
    bool nullOutput() const { return fault_ && fault_->nullOutput; }
    HRESULT injected() const { return fault_ ? fault_->hr : S_OK; }
    // The success code to return: an injected informational code, else `hr`.
    HRESULT succeed(HRESULT hr = S_OK) { return done(fault_ && fault_->hr >= 0 && !fault_->nullOutput ? fault_->hr : hr); }
    HRESULT done(HRESULT hr);

private:
    void begin(const char* name, bool returnsHresult);

    size_t logIndex_ = 0;
    bool logged_ = false;
    Fault faultValue_{};
    const Fault* fault_ = nullptr;
};

// The IUnknown methods, forwarded once for every base interface of a class.
#define SIM_IUNKNOWN(queryName)                                                                   \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override                     \
    {                                                                                             \
        return queryInterface(queryName, iid, out);                                               \
    }                                                                                             \
    ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }                                \
    ULONG STDMETHODCALLTYPE Release() override { return release(); }

} // namespace sim
