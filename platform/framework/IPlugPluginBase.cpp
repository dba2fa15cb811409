#include "IPlugPluginBase.h"

namespace iplug {

namespace {
const char* OrEmpty(const char* s)
{
    return s ? s : "";
}
} // namespace

IPluginBase::IPluginBase(const Config& config)
    : IGEditorDelegate(config.nParams),
      mPluginName(OrEmpty(config.pluginName)),
      mProductName(OrEmpty(config.productName)),
      mMfrName(OrEmpty(config.mfrName)),
      mBundleID(OrEmpty(config.bundleID)),
      mVersion(config.vendorVersion),
      mUniqueID(config.uniqueID),
      mMfrID(config.mfrID),
      mNPresets(config.nPresets),
      mDoesMIDIIn(config.plugDoesMidiIn),
      mDoesMIDIOut(config.plugDoesMidiOut),
      mDoesMPE(config.plugDoesMPE),
      mDoesChunks(config.plugDoesChunks),
      mPlugType(config.plugType),
      mHasUI(config.plugHasUI),
      mHostResize(config.plugHostResize),
      mWidth(config.plugWidth),
      mHeight(config.plugHeight)
{
    SetEditorSizeLimits(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight,
                        config.plugMaxHeight);
}

IPluginBase::~IPluginBase() = default;

} // namespace iplug
