#pragma once

// The identity of the plug-in: one set of constants read by the Config record, the host
// description and the editor.

#include <cstdint>

#ifndef DORVANT_BUNDLE_ID
#error "DORVANT_BUNDLE_ID must be defined by the build (CMake cache variable of the same name)"
#endif

namespace dorvant {

// First character in the most significant byte.
constexpr uint32_t FourCC(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr const char* kPluginName = "DORVANT";
inline constexpr const char* kProductName = "DORVANT";
inline constexpr const char* kMfrName = "Brimvale";
inline constexpr const char* kBundleID = DORVANT_BUNDLE_ID;

inline constexpr int kVersion = 0x00020000;  // 2.0.0: major << 16 | minor << 8 | revision

inline constexpr uint32_t kUniqueID = FourCC("DVT1");  // also the AAX product ID and the chunk ID
inline constexpr uint32_t kMfrID = FourCC("Brvl");
inline constexpr uint32_t kNativeTypeIDMono = FourCC("IEF1");
inline constexpr uint32_t kNativeTypeIDStereo = FourCC("IEF2");
inline constexpr uint32_t kAudioSuiteTypeIDMono = FourCC("IEA1");
inline constexpr uint32_t kAudioSuiteTypeIDStereo = FourCC("IEA2");

// Mono and stereo, each alone or with a side-chain bus.
inline constexpr const char* kChannelIOStr = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2";

inline constexpr int kNumPresets = 1;
inline constexpr int kLatency = 0;  // samples at start

// Editor size in UI units at scale 1, and the limits of a resize.
inline constexpr int kEditorWidth = 731;
inline constexpr int kEditorHeight = 254;
inline constexpr int kEditorMinWidth = 365;
inline constexpr int kEditorMaxWidth = 1462;
inline constexpr int kEditorMinHeight = 127;
inline constexpr int kEditorMaxHeight = 508;
inline constexpr int kEditorFPS = 60;
inline constexpr float kEditorScale = 1.0f;

} // namespace dorvant
