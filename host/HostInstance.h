#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "AAX_IController.h"
#include "AAX_IEffectParameters.h"
#include "HostBundle.h"

namespace dorvant_host {

// The host's side of one instance. All calls come on the main thread.
class HostController final : public AAX_IController {
public:
    HostController(float sampleRate, AAX_EStemFormat input, AAX_EStemFormat output);

    AAX_Result GetSampleRate(float* sampleRate) const override;
    AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override;
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override;
    AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) override;
    AAX_Result PostTouchRequest(AAX_CParamID id) override;
    AAX_Result PostReleaseRequest(AAX_CParamID id) override;
    AAX_Result SetSignalLatency(int32_t samples) override;
    AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers, AAX_CBoolean* handled) override;
    AAX_Result SetViewSize(int32_t width, int32_t height) override;

    // The instance whose host parameter IDs the requests are checked against.
    void Attach(AAX_IEffectParameters* effect) { mEffect = effect; }
    // Applies the set-value requests posted since the last call, in order.
    void ApplyPendingRequests();

    int Latency() const { return mLatency; }
    int32_t ViewWidth() const { return mViewWidth; }
    int32_t ViewHeight() const { return mViewHeight; }
    // Called on a view resize request; true accepts it. Without one every request is accepted.
    std::function<bool(int32_t, int32_t)> onViewResize;
    // Called on a press on a parameter's control; true takes it. Without one the plug-in keeps it.
    std::function<bool(const char*, uint32_t)> onParameterMouseDown;

private:
    bool Knows(AAX_CParamID id) const;

    struct Request {
        std::string id;
        double normalized;
    };
    float mSampleRate;
    AAX_EStemFormat mInput;
    AAX_EStemFormat mOutput;
    AAX_IEffectParameters* mEffect = nullptr;
    std::vector<Request> mPending;
    int mLatency = 0;
    int32_t mViewWidth = 0;
    int32_t mViewHeight = 0;
};

// A host parameter as the host lists it.
struct HostParameter {
    std::string id;
    std::string name;
    double minValue = 0.0;
    double maxValue = 1.0;
    double defaultValue = 0.0;
    double defaultNormalized = 0.0;
    int numSteps = 0;
    bool discrete = false;
    bool automatable = true;
};

// One chunk of an instance's state.
struct SavedChunk {
    AAX_CTypeID id = 0;
    std::vector<char> data;
};

// One instance of a component, created and initialised; uninitialised and released at the end.
// [main thread]
class HostInstance {
public:
    HostInstance(const HostBundle& bundle, const AAX_SComponentDefinition& component, float sampleRate);
    ~HostInstance();
    HostInstance(const HostInstance&) = delete;
    HostInstance& operator=(const HostInstance&) = delete;

    AAX_IEffectParameters& Effect() { return *mEffect; }
    HostController& Controller() { return mController; }
    const AAX_SComponentDefinition& Component() const { return mComponent; }

    const std::vector<HostParameter>& Parameters() const { return mParameters; }
    // By exact name, else by name ignoring case; nullptr when none.
    const HostParameter* FindParameter(const std::string& name) const;
    // The parameter's host display of a normalised value.
    std::string Display(const HostParameter& param, double normalized) const;
    // Sets a parameter to a value in its own unit, as the host does: through its normalised value.
    void SetValue(const HostParameter& param, double value);

    // The host's idle tick: the instance's timer, then the requests it posted.
    void Tick();

    std::vector<SavedChunk> SaveState() const;
    // Throws HostError for a chunk ID the instance does not have.
    void LoadState(const std::vector<SavedChunk>& chunks);

private:
    const AAX_SComponentDefinition& mComponent;
    HostController mController;
    AAX_IEffectParameters* mEffect = nullptr;
    bool mInitialized = false;
    std::vector<HostParameter> mParameters;
};

std::string FourCCText(AAX_CTypeID code);

} // namespace dorvant_host
