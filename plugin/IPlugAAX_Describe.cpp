// The description of DORVANT to the AAX host: names, category, one component per main channel
// layout (each with a side-chain input), the creation functions and the package identity.
// Compiled with the plug-in's build configuration; it runs before any instance exists.

#include "IPlugAAX_Describe.h"

#include <string>
#include <vector>

#include "AAX_CEffectGUI_IPLUG.h"
#include "AAX_CHostServices.h"
#include "AAX_CIPlugParameters.h"
#include "AAX_SIPlugSetupInfo.h"
#include "DorvantInfo.h"
#include "IPlugAAX.h"
#include "IPlugProcessor.h"

namespace dorvant {

namespace {

// One entry per described configuration, in order.
constexpr AAX_CTypeID kNativeTypeIDs[] = {kNativeTypeIDMono, kNativeTypeIDStereo};
constexpr AAX_CTypeID kAudioSuiteTypeIDs[] = {kAudioSuiteTypeIDMono, kAudioSuiteTypeIDStereo};
constexpr int kNumTypeIDs = static_cast<int>(sizeof(kNativeTypeIDs) / sizeof(kNativeTypeIDs[0]));

constexpr const char* kMIDINodeName = "DORVANT Midi";

// Stem format by channel count - 1.
constexpr AAX_EStemFormat kStemFormats[16] = {
    AAX_eStemFormat_Mono,  AAX_eStemFormat_Stereo, AAX_eStemFormat_LCR,    AAX_eStemFormat_Quad,
    AAX_eStemFormat_5_0,   AAX_eStemFormat_5_1,    AAX_eStemFormat_7_0,    AAX_eStemFormat_7_1,
    AAX_eStemFormat_7_0_2, AAX_eStemFormat_7_1_2,  AAX_eStemFormat_None,   AAX_eStemFormat_None,
    AAX_eStemFormat_None,  AAX_eStemFormat_None,   AAX_eStemFormat_None,   AAX_eStemFormat_9_1_6,
};

void ReportFailure(int line)
{
    AAX_CHostServices::HandleAssertFailure(__FILE__, line, "err == AAX_SUCCESS", 1);
}

void FillSetupInfo(const iplug::IOConfig& config, AAX_CTypeID nativeID, AAX_CTypeID audioSuiteID,
                   AAX_SIPlugSetupInfo& setup)
{
    setup.mInputStemFormat = StemFormatForChannels(config.NChansOnBus(iplug::kInput, 0));
    setup.mOutputStemFormat = StemFormatForChannels(config.NChansOnBus(iplug::kOutput, 0));
    setup.mNumAuxOutputStems = config.NBuses(iplug::kOutput) - 1;
    setup.mManufacturerID = kMfrID;
    setup.mProductID = kUniqueID;
    setup.mPluginID = nativeID;
    setup.mAudioSuiteID = audioSuiteID;
    setup.mCanBypass = true;
    setup.mNeedsInputMIDI = false;
    setup.mInputMIDINodeName = kMIDINodeName;
    setup.mInputMIDIChannelMask = 1;
    setup.mNeedsOutputMIDI = false;
    setup.mOutputMIDINodeName = kMIDINodeName;
    setup.mOutputMIDIChannelMask = 1;
    setup.mNeedsTransport = true;
    setup.mLatency = 0;
}

} // namespace

AAX_EStemFormat StemFormatForChannels(int nChannels)
{
    // 0 wraps to the largest index and so falls outside the table like any count above 16.
    const unsigned index = static_cast<unsigned>(nChannels) - 1u;
    return index > 15u ? AAX_eStemFormat_None : kStemFormats[index];
}

AAX_Result DescribeNames(AAX_ICollection& collection, AAX_IEffectDescriptor& descriptor, const char* nameText)
{
    AAX_Result err = AAX_SUCCESS;
    const std::string text = nameText != nullptr ? nameText : "";
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = text.find('\n', pos);
        const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (line.empty()) {
            break;
        }
        err |= descriptor.AddName(line.c_str());
        collection.AddPackageName(line.c_str());
        if (end == std::string::npos) {
            break;
        }
        pos = end + 1;
    }
    return err;
}

} // namespace dorvant

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    using namespace dorvant;
    if (collection == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }
    AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
    if (descriptor == nullptr) {
        return AAX_ERROR_NULL_OBJECT;
    }

    AAX_Result err = DescribeNames(*collection, *descriptor, kPluginName);
    err |= descriptor->AddCategory(AAX_ePlugInCategory_Dynamics);

    std::vector<iplug::IOConfig> configs;
    int totalNInChans = 0;
    int totalNOutChans = 0;
    int maxNInBuses = 0;
    int maxNOutBuses = 0;
    iplug::IPlugProcessor::ParseChannelIOStr(kChannelIOStr, configs, totalNInChans, totalNOutChans,
                                             maxNInBuses, maxNOutBuses);

    // With side-chain configurations present, each one-input-bus configuration is described with a
    // side-chain input instead of describing those as types of their own. The type IDs go by the
    // count of configurations described.
    const bool sideChain = maxNInBuses > 1;
    int n = 0;
    for (const iplug::IOConfig& config : configs) {
        if (sideChain && config.NBuses(iplug::kInput) != 1) {
            continue;
        }
        if (n >= kNumTypeIDs) {
            break;  // no type IDs left to give
        }
        AAX_SIPlugSetupInfo setup;
        FillSetupInfo(config, kNativeTypeIDs[n], kAudioSuiteTypeIDs[n], setup);
        setup.mWantsSideChain = sideChain;
        err |= AAX_CIPlugParameters::StaticDescribe(descriptor, setup);
        if (err != AAX_SUCCESS) {
            ReportFailure(__LINE__);
        }
        ++n;
    }

    err |= descriptor->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&iplug::IPlugAAX::Create),
                                  kAAX_ProcPtrID_Create_EffectParameters);
    err |= descriptor->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&AAX_CEffectGUI_IPLUG::Create),
                                  kAAX_ProcPtrID_Create_EffectGUI);

    if (err == AAX_SUCCESS) {
        err = collection->AddEffect(kBundleID, descriptor);
    }
    if (err != AAX_SUCCESS) {
        ReportFailure(__LINE__);
    }

    collection->SetManufacturerName(kMfrName);
    collection->SetPackageVersion(static_cast<uint32_t>(kVersion));
    return err;
}
