/*
 * Owns the parameter array and gives the editor calls their base behaviour. A value from the UI is
 * stored and then reported through OnParamChange, while the host, resize and restore calls do
 * nothing or answer false unless overridden.
 */
#include "IPlugEditorDelegate.h"

namespace iplug {

// A negative count becomes 0, which makes GetParam return nullptr for every index.
IEditorDelegate::IEditorDelegate(int nParams)
    : mNParams(nParams > 0 ? nParams : 0), mParams(std::make_unique<IParam[]>(mNParams))
{
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx)
{
    return paramIdx >= 0 && paramIdx < mNParams ? &mParams[paramIdx] : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
    return paramIdx >= 0 && paramIdx < mNParams ? &mParams[paramIdx] : nullptr;
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
    if (IParam* param = GetParam(paramIdx)) {
        // Stored before the callback, so OnParamChange already reads the new value.
        param->SetNormalized(normalizedValue);
        OnParamChange(paramIdx, kUI, -1);
    }
}

void IEditorDelegate::BeginInformHostOfParamChangeFromUI(int) {}

void IEditorDelegate::EndInformHostOfParamChangeFromUI(int) {}

bool IEditorDelegate::HostHandlesParameterMouseDown(int, uint32_t)
{
    return false;
}

bool IEditorDelegate::EditorResizeFromUI(int, int, bool)
{
    return false;
}

void IEditorDelegate::SendParameterValueFromDelegate(int, double, bool) {}

void IEditorDelegate::OnParamChange(int) {}

void IEditorDelegate::OnParamChange(int paramIdx, EParamSource, int)
{
    // The source and offset are dropped here; override the three-argument form to see them.
    OnParamChange(paramIdx);
}

void IEditorDelegate::OnParamReset(EParamSource source)
{
    for (int i = 0; i < mNParams; ++i) {
        OnParamChange(i, source, -1);
    }
}

void IEditorDelegate::OnRestoreState() {}

} // namespace iplug
