#pragma once

// The basic types shared by a host and a bundle of this AAX layer. Everything that crosses the
// boundary between them is one of these types, a plain record, or an abstract interface of the
// AAX_I* headers: no standard-library object travels between the two.

#include <cstdint>

#include "AAX_Errors.h"

using AAX_CTypeID = uint32_t;          // four-character code, first character in the top byte
using AAX_CPropertyValue = int32_t;
using AAX_CBoolean = uint8_t;          // 0 false, anything else true
using AAX_CParamID = const char*;      // a host parameter ID, a NUL-terminated text
using AAX_CProcPtrID = int32_t;        // what a registered creation function makes

// The version of the host/bundle interface: a host refuses a bundle built for another one.
// Upper 32 bits major (incompatible changes), lower 32 bits minor.
constexpr uint64_t kAAX_InterfaceVersion = (uint64_t{1} << 32) | 0u;

// Packs a four-character code with its first character in the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(const char (&code)[5])
{
    return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<AAX_CTypeID>(static_cast<unsigned char>(code[3]));
}

// The framework's "no ID": the code "none".
constexpr AAX_CTypeID kAAX_NoTypeID = AAX_FourCC("none");

// The four characters of a code, for messages; out must hold 5 bytes.
inline void AAX_FourCCToText(AAX_CTypeID code, char* out)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFFu);
    }
    out[4] = '\0';
}
