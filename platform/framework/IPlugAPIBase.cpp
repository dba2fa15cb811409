/*
 * Carries host parameter changes through a queue to the editor on the timer tick, and compares a
 * stored state with a freshly serialized one.
 */
#include "IPlugAPIBase.h"

#include <cstring>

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

bool IPlugAPIBase::CompareState(const uint8_t* data, int startPos) const
{
    IByteChunk state;
    SerializeState(state);
    // With nothing serialized there are no bytes to differ, so data is not read.
    if (state.Size() == 0) {
        return true;
    }
    return std::memcmp(data + startPos, state.GetData(), static_cast<std::size_t>(state.Size())) == 0;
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
