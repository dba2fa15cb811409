#pragma once

#include "IPlugPluginBase.h"
#include "IPlugQueue.h"

namespace iplug {

// The host-API-independent part of a plug-in: the idle tick and the queue that carries host
// parameter values to the editor.
class IPlugAPIBase : public IPluginBase {
public:
    static constexpr int kIdleTimerMs = 20;        // period of OnTimer
    static constexpr int kParamQueueSize = 512;    // host values waiting for the editor

    explicit IPlugAPIBase(const Config& config);
    ~IPlugAPIBase() override;

    // [main] The idle tick, every kIdleTimerMs: queued host values go to the editor, then OnIdle.
    virtual void OnTimer();
    // [main] Called at the end of every tick.
    virtual void OnIdle() {}

    // [main] Whether the stored state at data + startPos equals the current one. The caller
    // passes data that holds at least as many bytes as SerializeState writes now. By default the
    // bytes are compared.
    virtual bool CompareState(const uint8_t* data, int startPos) const;

protected:
    struct ParamTuple {
        int idx = 0;
        double value = 0.0;  // the parameter's own value, not normalised
    };

    // [the host's parameter thread, the queue's one producer] Remembers a host change for the
    // editor; dropped when the editor has not collected 512 of them.
    void EnqueueParamForEditor(int paramIdx, double value);

private:
    IPlugQueue<ParamTuple> mParamChangeToEditor;
};

} // namespace iplug
