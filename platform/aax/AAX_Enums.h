#pragma once

#include <cstdint>

// A channel layout: the high 16 bits are the layout's index, the low 16 bits its channel count.
enum AAX_EStemFormat : uint32_t {
    AAX_eStemFormat_Mono = 0x00000001,
    AAX_eStemFormat_Stereo = 0x00010002,
    AAX_eStemFormat_LCR = 0x00020003,
    AAX_eStemFormat_Quad = 0x000E0004,
    AAX_eStemFormat_5_0 = 0x00050005,
    AAX_eStemFormat_5_1 = 0x00060006,
    AAX_eStemFormat_7_0 = 0x000B0007,
    AAX_eStemFormat_7_1 = 0x000C0008,
    AAX_eStemFormat_7_0_2 = 0x00120009,
    AAX_eStemFormat_7_1_2 = 0x000D000A,
    AAX_eStemFormat_9_1_6 = 0x00130010,
    AAX_eStemFormat_None = 0xFF9C0000,
};

constexpr int AAX_StemFormatChannelCount(AAX_EStemFormat format)
{
    return format == AAX_eStemFormat_None ? 0 : static_cast<int>(format & 0xFFFFu);
}

// Keys of a component's property map.
enum AAX_EProperty : int32_t {
    AAX_eProperty_ManufacturerID = 11,
    AAX_eProperty_ProductID = 12,
    AAX_eProperty_PlugInID_Native = 13,
    AAX_eProperty_PlugInID_AudioSuite = 14,
    AAX_eProperty_InputStemFormat = 51,
    AAX_eProperty_OutputStemFormat = 52,
    AAX_eProperty_LatencyContribution = 56,
    AAX_eProperty_CanBypass = 60,
    AAX_eProperty_HybridInputStemFormat = 90,
    AAX_eProperty_HybridOutputStemFormat = 91,
    AAX_eProperty_SupportsSideChainInput = 116,
    AAX_eProperty_UsesTransport = 306,
};

// Category bits of an effect.
enum AAX_EPlugInCategory : uint32_t {
    AAX_ePlugInCategory_None = 0,
    AAX_ePlugInCategory_EQ = 1,
    AAX_ePlugInCategory_Dynamics = 2,
};

// What a creation function registered with AddProcPtr makes.
enum AAX_EProcPtrID : int32_t {
    kAAX_ProcPtrID_Create_EffectParameters = 0,
    kAAX_ProcPtrID_Create_EffectGUI = 1,
};

enum AAX_EMIDINodeType : int32_t {
    AAX_eMIDINodeType_LocalInput = 0,
    AAX_eMIDINodeType_LocalOutput = 1,
    AAX_eMIDINodeType_Global = 2,
    AAX_eMIDINodeType_Transport = 3,   // the host's transport state, not MIDI events
};

// How a host parameter moves.
enum AAX_EParameterType : int32_t {
    AAX_eParameterType_Discrete = 0,    // whole steps (switches, counts)
    AAX_eParameterType_Continuous = 1,
};
