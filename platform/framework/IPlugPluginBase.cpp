/*
 * Copies the Config's names, numbers and flags into the plug-in object and moves parameter values
 * and the editor size in and out of byte chunks. The writers append bare values without tags or a
 * count, so each reader must take the same fields in the same order. A reader hands the position
 * from one read to the next, and -1 means that a value was not held whole.
 */
#include "IPlugPluginBase.h"

namespace iplug {

namespace {
// A std::string must not be built from a null pointer, so a missing name becomes an empty one.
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

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
    for (int i = 0; i < NParams(); ++i) {
        const double value = GetParam(i)->Value();
        chunk.Put(&value);
    }
    return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
    int pos = startPos;
    // With three parameters and 20 bytes from position 0, the reads return 8, 16 and -1, and the
    // third parameter stays as it was.
    for (int i = 0; i < NParams() && pos >= 0; ++i) {
        double value = 0.0;
        pos = chunk.Get(&value, pos);
        if (pos >= 0) {
            GetParam(i)->Set(value);
        }
    }
    // Runs after a short read too, because the parameters before the break have already changed.
    OnParamReset(kPresetRecall);
    return pos;
}

bool IPluginBase::SerializeEditorState(IByteChunk& chunk) const
{
    int32_t width = 0;
    int32_t height = 0;
    float scale = 0.0f;
    int w = 0;
    int h = 0;
    GetEditorState(w, h, scale);
    width = w;
    height = h;
    chunk.Put(&width);
    chunk.Put(&height);
    chunk.Put(&scale);
    return true;
}

int IPluginBase::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
    // A failed Get leaves its target alone, so these starting zeros are what a missing field
    // counts as.
    int32_t width = 0;
    int32_t height = 0;
    float scale = 0.0f;
    int pos = chunk.Get(&width, startPos);
    if (pos >= 0) {
        pos = chunk.Get(&height, pos);
    }
    if (pos >= 0) {
        pos = chunk.Get(&scale, pos);
    }
    SetEditorState(width, height, scale);
    return pos;
}

} // namespace iplug
