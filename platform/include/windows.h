// Linux stand-in for the few Win32 and COM basics the library uses.
// Widths follow the Windows LLP64 model, not the host's: LONG and ULONG
// stay 32-bit even though `long` is 64-bit here.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define STDMETHODCALLTYPE
#define WINAPI

typedef uint8_t BYTE;
typedef uint8_t UINT8;
typedef int32_t BOOL;
typedef int32_t INT;
typedef int64_t LONGLONG;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint64_t UINT64;
typedef float FLOAT;
typedef size_t SIZE_T;
typedef void* HANDLE;
typedef void* HMODULE;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef wchar_t WCHAR;
typedef const WCHAR* LPCWSTR;
typedef const void* LPCVOID;
typedef void* LPVOID;
typedef int32_t HRESULT;

struct HWND__;
typedef HWND__* HWND;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;

// A locally unique identifier: an adapter's, for one boot of the system.
struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

#define TRUE 1
#define FALSE 0

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const IID& REFIID;
typedef const GUID& REFGUID;

inline bool IsEqualGUID(REFIID a, REFIID b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFIID a, REFIID b) { return !IsEqualGUID(a, b); }

#define PLATFORM_API extern "C" __attribute__((visibility("default")))

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

PLATFORM_API const IID IID_IUnknown;

// user32: the few window functions the library and its Java wrapper ask about
// the host's window.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

PLATFORM_API BOOL WINAPI IsWindow(HWND window);
PLATFORM_API BOOL WINAPI GetClientRect(HWND window, RECT* rect);
PLATFORM_API BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data);
PLATFORM_API HANDLE WINAPI GetPropW(HWND window, LPCWSTR name);
PLATFORM_API HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name);

#define MONITOR_DEFAULTTONULL 0x00000000U
#define MONITOR_DEFAULTTOPRIMARY 0x00000001U
#define MONITOR_DEFAULTTONEAREST 0x00000002U

PLATFORM_API HMONITOR WINAPI MonitorFromWindow(HWND window, DWORD flags);

// kernel32: the NT handles of shared fences and the events a fence sets;
// every handle a call opens is closed with CloseHandle.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};

#define GENERIC_ALL 0x10000000UL
#define INFINITE 0xFFFFFFFFUL
#define WAIT_OBJECT_0 0x00000000UL
#define WAIT_TIMEOUT 0x00000102UL
#define WAIT_FAILED 0xFFFFFFFFUL

PLATFORM_API BOOL WINAPI CloseHandle(HANDLE handle);
PLATFORM_API HANDLE WINAPI CreateEventW(const SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState,
                                        LPCWSTR name);
PLATFORM_API BOOL WINAPI SetEvent(HANDLE event);
PLATFORM_API DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// The display configuration (wingdi.h, user32): the paths from the desktop's
// sources to the monitors that show them, and what each end reports. Laid
// out as on Windows x64, strings in UTF-16, as the Java wrapper reads them.
#define ERROR_SUCCESS 0L
#define ERROR_GEN_FAILURE 31L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L

#define QDC_ALL_PATHS 0x00000001U
#define QDC_ONLY_ACTIVE_PATHS 0x00000002U
#define QDC_DATABASE_CURRENT 0x00000004U

#define DISPLAYCONFIG_PATH_ACTIVE 0x00000001U
#define DISPLAYCONFIG_PATH_MODE_IDX_INVALID 0xffffffffU

enum DISPLAYCONFIG_DEVICE_INFO_TYPE : uint32_t {
    DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME = 1,
    DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME = 2,
    DISPLAYCONFIG_DEVICE_INFO_GET_SDR_WHITE_LEVEL = 11,
};

enum DISPLAYCONFIG_MODE_INFO_TYPE : uint32_t {
    DISPLAYCONFIG_MODE_INFO_TYPE_SOURCE = 1,
    DISPLAYCONFIG_MODE_INFO_TYPE_TARGET = 2,
};

struct DISPLAYCONFIG_RATIONAL {
    uint32_t Numerator;
    uint32_t Denominator;
};

struct DISPLAYCONFIG_PATH_SOURCE_INFO {
    LUID adapterId;
    uint32_t id;
    uint32_t modeInfoIdx;
    uint32_t statusFlags;
};

struct DISPLAYCONFIG_PATH_TARGET_INFO {
    LUID adapterId;
    uint32_t id;
    uint32_t modeInfoIdx;
    uint32_t outputTechnology;
    uint32_t rotation;
    uint32_t scaling;
    DISPLAYCONFIG_RATIONAL refreshRate;
    uint32_t scanLineOrdering;
    BOOL targetAvailable;
    uint32_t statusFlags;
};

struct DISPLAYCONFIG_PATH_INFO {
    DISPLAYCONFIG_PATH_SOURCE_INFO sourceInfo;
    DISPLAYCONFIG_PATH_TARGET_INFO targetInfo;
    uint32_t flags;
};

// Only the source mode's size and position are modelled; the union of the
// target, source and desktop-image modes is 48 bytes.
struct DISPLAYCONFIG_SOURCE_MODE {
    uint32_t width;
    uint32_t height;
    uint32_t pixelFormat;
    LONG positionX;
    LONG positionY;
};

struct DISPLAYCONFIG_MODE_INFO {
    DISPLAYCONFIG_MODE_INFO_TYPE infoType;
    uint32_t id;
    LUID adapterId;
    union {
        DISPLAYCONFIG_SOURCE_MODE sourceMode;
        uint64_t modeBytes[6];
    };
};

struct DISPLAYCONFIG_DEVICE_INFO_HEADER {
    DISPLAYCONFIG_DEVICE_INFO_TYPE type;
    uint32_t size;
    LUID adapterId;
    uint32_t id;
};

struct DISPLAYCONFIG_SOURCE_DEVICE_NAME {
    DISPLAYCONFIG_DEVICE_INFO_HEADER header;
    char16_t viewGdiDeviceName[32];
};

struct DISPLAYCONFIG_SDR_WHITE_LEVEL {
    DISPLAYCONFIG_DEVICE_INFO_HEADER header;
    ULONG SDRWhiteLevel;
};

static_assert(sizeof(DISPLAYCONFIG_PATH_INFO) == 72 && sizeof(DISPLAYCONFIG_MODE_INFO) == 64 &&
                  sizeof(DISPLAYCONFIG_DEVICE_INFO_HEADER) == 20 && sizeof(DISPLAYCONFIG_SOURCE_DEVICE_NAME) == 84 &&
                  sizeof(DISPLAYCONFIG_SDR_WHITE_LEVEL) == 24,
              "the Windows x64 layouts");

PLATFORM_API LONG WINAPI GetDisplayConfigBufferSizes(uint32_t flags, uint32_t* numPathArrayElements,
                                                     uint32_t* numModeInfoArrayElements);
PLATFORM_API LONG WINAPI QueryDisplayConfig(uint32_t flags, uint32_t* numPathArrayElements,
                                            DISPLAYCONFIG_PATH_INFO* pathArray, uint32_t* numModeInfoArrayElements,
                                            DISPLAYCONFIG_MODE_INFO* modeInfoArray, uint32_t* currentTopologyId);
PLATFORM_API LONG WINAPI DisplayConfigGetDeviceInfo(DISPLAYCONFIG_DEVICE_INFO_HEADER* requestPacket);
