#pragma once

#include <cstdint>

#include "AAX.h"
#include "AAX_Enums.h"

// The framework's record of one processing component, filled per channel configuration by the
// host description and declared by AAX_CIPlugParameters::StaticDescribe. The texts must stay valid
// until StaticDescribe returns; the arrays hold as many entries as their counts say.
struct AAX_SIPlugSetupInfo {
    AAX_CTypeID mManufacturerID = kAAX_NoTypeID;
    AAX_CTypeID mProductID = kAAX_NoTypeID;
    AAX_CTypeID mPluginID = kAAX_NoTypeID;       // the native type ID
    AAX_CTypeID mAudioSuiteID = kAAX_NoTypeID;   // left out of the description while "none"

    bool mCanBypass = true;

    bool mNeedsGlobalMIDI = false;
    const char* mGlobalMIDINodeName = "GlobalMIDI";
    uint32_t mGlobalMIDIEventMask = 0xFFFF;

    bool mNeedsInputMIDI = false;
    const char* mInputMIDINodeName = "InputMIDI";
    uint32_t mInputMIDIChannelMask = 0xFFFF;

    bool mNeedsOutputMIDI = false;
    const char* mOutputMIDINodeName = "OutputMIDI";
    uint32_t mOutputMIDIChannelMask = 0xFFFF;

    bool mNeedsTransport = false;
    const char* mTransportMIDINodeName = "Transport";

    int32_t mNumAdditionalInputMIDINodes = 0;
    const char* mAdditionalInputMIDINodeName = "InputMIDI";
    uint32_t mAdditionalInputMIDIChannelMask = 0xFFFF;

    int32_t mNumMeters = 0;
    const AAX_CTypeID* mMeterIDs = nullptr;

    AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Mono;
    AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Mono;
    int32_t mNumAuxOutputStems = 0;
    const char* const* mAuxOutputStemNames = nullptr;
    const AAX_EStemFormat* mAuxOutputStemFormats = nullptr;
    AAX_EStemFormat mHybridInputStemFormat = AAX_eStemFormat_None;
    AAX_EStemFormat mHybridOutputStemFormat = AAX_eStemFormat_None;

    bool mWantsSideChain = false;
    int32_t mLatency = 0;                         // samples, the starting value
};
