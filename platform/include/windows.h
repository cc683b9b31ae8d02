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
