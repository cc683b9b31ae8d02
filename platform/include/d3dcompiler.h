// Linux stand-in: the HLSL compiler entry point.
#pragma once

#include <d3dcommon.h>

PLATFORM_API HRESULT WINAPI D3DCompile(LPCVOID srcData, SIZE_T srcDataSize, LPCSTR sourceName,
                                       const D3D_SHADER_MACRO* defines, ID3DInclude* include,
                                       LPCSTR entrypoint, LPCSTR target, UINT flags1, UINT flags2,
                                       ID3DBlob** code, ID3DBlob** errorMsgs);
