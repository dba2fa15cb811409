#pragma once

#include <string>

#include "IPlugConfig.h"
#include "IPlugEditorDelegate.h"

namespace iplug {

// The plug-in's identity, kept from its Config.
class IPluginBase : public IGEditorDelegate {
public:
    explicit IPluginBase(const Config& config);
    ~IPluginBase() override;

    const char* GetPluginName() const { return mPluginName.c_str(); }
    const char* GetProductName() const { return mProductName.c_str(); }
    const char* GetMfrName() const { return mMfrName.c_str(); }
    const char* GetBundleID() const { return mBundleID.c_str(); }
    int GetPluginVersion() const { return mVersion; }
    int GetUniqueID() const { return mUniqueID; }
    int GetMfrID() const { return mMfrID; }
    int NPresets() const { return mNPresets; }
    bool DoesMIDIIn() const { return mDoesMIDIIn; }
    bool DoesMIDIOut() const { return mDoesMIDIOut; }
    bool DoesMPE() const { return mDoesMPE; }
    bool DoesStateChunks() const { return mDoesChunks; }
    bool IsInstrument() const { return mPlugType == 1; }
    int GetPlugType() const { return mPlugType; }
    bool HasUI() const { return mHasUI; }
    bool GetHostResizeEnabled() const { return mHostResize; }
    int GetConfigEditorWidth() const { return mWidth; }
    int GetConfigEditorHeight() const { return mHeight; }

private:
    std::string mPluginName;
    std::string mProductName;
    std::string mMfrName;
    std::string mBundleID;
    int mVersion;
    int mUniqueID;
    int mMfrID;
    int mNPresets;
    bool mDoesMIDIIn;
    bool mDoesMIDIOut;
    bool mDoesMPE;
    bool mDoesChunks;
    int mPlugType;
    bool mHasUI;
    bool mHostResize;
    int mWidth;
    int mHeight;
};

} // namespace iplug
