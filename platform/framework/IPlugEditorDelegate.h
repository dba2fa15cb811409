#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "IPlugParameter.h"

namespace iplug {

// Where a parameter change came from.
enum EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kUnknown };

// Modifier bits passed to HostHandlesParameterMouseDown.
enum EModifierKeys : uint32_t {
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,      // option on macOS
    kModCommand = 8,
};

// What the editor sees of the plug-in: the parameters, and the calls an editor makes and receives.
// Every call here runs on the main thread unless its line says otherwise.
class IEditorDelegate {
public:
    explicit IEditorDelegate(int nParams);
    virtual ~IEditorDelegate();
    IEditorDelegate(const IEditorDelegate&) = delete;
    IEditorDelegate& operator=(const IEditorDelegate&) = delete;

    // [any] nullptr outside 0..NParams()-1.
    IParam* GetParam(int paramIdx);
    const IParam* GetParam(int paramIdx) const;
    int NParams() const { return mNParams; }

    // [main] An editor gesture: store the value, OnParamChange, then post it to the host.
    virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
    // [main] The start (touch) and end (release) of an editor gesture on a parameter.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx);
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx);
    // [main] true: the host took the mouse press (modifier bits of EModifierKeys).
    virtual bool HostHandlesParameterMouseDown(int paramIdx, uint32_t modifiers);
    // [main] The editor changed its size; true when the host accepted it.
    virtual bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize);

    // [main] A value from the plug-in to the editor's controls bound to paramIdx; the parameter's
    // own value is not changed. Without an open editor nothing happens.
    virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);

    // [any] Called after every stored change of a parameter's value.
    virtual void OnParamChange(int paramIdx);
    // [any] Forwards to OnParamChange(paramIdx) whatever the source.
    virtual void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
    // [main] OnParamChange for every index in increasing order.
    void OnParamReset(EParamSource source);
    // [main] After a state restore: every parameter's normalised value to the open editor.
    virtual void OnRestoreState();

private:
    int mNParams;
    std::unique_ptr<IParam[]> mParams;
};

namespace igraphics {
class IGraphics;
} // namespace igraphics

// The editor delegate of a plug-in with a graphics editor. The graphics object is made by the
// factory slot each time the editor opens and dies when it closes; only the size and scale
// survive a close. Empty slots mean no editor: opening then does nothing.
class IGEditorDelegate : public IEditorDelegate {
public:
    explicit IGEditorDelegate(int nParams);
    ~IGEditorDelegate() override;

    std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;   // the graphics factory slot
    std::function<void(igraphics::IGraphics*)> mLayoutFunc;     // the layout slot

    // [main] The open editor's graphics, nullptr while closed.
    igraphics::IGraphics* GetUI() const { return mGraphics; }

    // [main] Calls the factory slot (nullptr when empty).
    igraphics::IGraphics* CreateGraphics();
    // [main] Calls the layout slot on graphics (nothing when empty or graphics is null).
    void LayoutUI(igraphics::IGraphics* graphics);
    // [main] Opens the editor in the host's parent view; returns the editor's view, or nullptr.
    virtual void* OpenWindow(void* parent);
    // [main] Closes the editor, remembering its size and scale.
    virtual void CloseWindow();
    // [main] Sends every parameter's value to the newly opened editor's controls.
    virtual void OnUIOpen();

    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;
    void OnRestoreState() override;

    // [main] The remembered editor size in UI units and its scale.
    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }
    float GetEditorScale() const { return mEditorScale; }
    void SetEditorSize(int width, int height, float scale)
    {
        mEditorWidth = width;
        mEditorHeight = height;
        mEditorScale = scale;
    }

    // The editor record of the saved state. [main]
    // Width, height and draw scale: the open editor's, else the remembered ones.
    virtual void GetEditorState(int& width, int& height, float& scale) const;
    // A restored record: an open editor is resized to it when all three are non-zero (else left
    // as it is); with no editor open the three, zeros included, become the remembered ones.
    virtual void SetEditorState(int width, int height, float scale);

    // The limits an editor resize is clamped to, in UI units (set from the plug-in's Config).
    int GetMinEditorWidth() const { return mMinWidth; }
    int GetMaxEditorWidth() const { return mMaxWidth; }
    int GetMinEditorHeight() const { return mMinHeight; }
    int GetMaxEditorHeight() const { return mMaxHeight; }
    void SetEditorSizeLimits(int minWidth, int maxWidth, int minHeight, int maxHeight)
    {
        mMinWidth = minWidth;
        mMaxWidth = maxWidth;
        mMinHeight = minHeight;
        mMaxHeight = maxHeight;
    }

protected:
    igraphics::IGraphics* mGraphics = nullptr;  // owned while the editor is open

private:
    // Before the first close or restore nothing is remembered: 0, 0 and 0.0.
    int mEditorWidth = 0;
    int mEditorHeight = 0;
    float mEditorScale = 0.0f;
    int mMinWidth = 0;
    int mMaxWidth = 0;
    int mMinHeight = 0;
    int mMaxHeight = 0;
};

} // namespace iplug
