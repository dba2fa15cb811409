#pragma once

#include <string>

#include "IPlugConfig.h"
#include "IPlugEditorDelegate.h"
#include "IPlugStructs.h"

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

    // The saved state. [main]
    // Appends the plug-in's state; by default every parameter's value.
    virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
    // Reads the state from startPos; returns the position after it, or -1 when it was not whole.
    virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

    // Appends every parameter's value (float64, index order).
    bool SerializeParams(IByteChunk& chunk) const;
    // Reads the values in index order from startPos, each constrained to its parameter, until one
    // is not held whole (that parameter and the later ones keep their values; a NaN keeps its
    // parameter's too); then OnParamChange for every index. Returns startPos + 8 x NParams(), or
    // -1 when not every value was read.
    int UnserializeParams(const IByteChunk& chunk, int startPos);
    // Appends the editor record: int32 width, int32 height, float32 scale.
    bool SerializeEditorState(IByteChunk& chunk) const;
    // Reads the editor record from startPos; a field not held whole and every field after it
    // count as 0. The record goes to SetEditorState. Returns startPos + 12, or -1 when not whole.
    int UnserializeEditorState(const IByteChunk& chunk, int startPos);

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
