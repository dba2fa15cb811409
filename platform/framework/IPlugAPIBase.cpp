#include "IPlugAPIBase.h"

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const Config& config)
    : IPluginBase(config), mParamChangeToEditor(kParamQueueSize)
{
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::EnqueueParamForEditor(int paramIdx, double value)
{
    if (HasUI()) {
        mParamChangeToEditor.Push(ParamTuple{paramIdx, value});
    }
}

void IPlugAPIBase::OnTimer()
{
    ParamTuple change;
    while (mParamChangeToEditor.Pop(change)) {
        SendParameterValueFromDelegate(change.idx, change.value, false);
    }
    OnIdle();
}

} // namespace iplug
