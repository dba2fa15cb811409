#pragma once

// A host side for tests: records what the plug-in asks of the host and, when told to, applies
// posted set-value requests as a host would (through the parameter update).

#include <string>
#include <utility>
#include <vector>

#include "IPlugAAX.h"

namespace dorvant::test {

class RecordingHost : public iplug::IPlugAAXHost {
public:
    struct Posted {
        std::string id;
        double normalized;
    };

    iplug::IPlugAAX* applyTo = nullptr;  // apply posted requests to this instance
    bool takeMouseDown = false;
    bool acceptResize = true;

    std::vector<Posted> posted;
    std::vector<AAX_Result> postResults;
    std::vector<std::string> touched;
    std::vector<std::string> released;
    std::vector<int> latencies;
    std::vector<std::pair<std::string, uint32_t>> mouseDowns;
    std::vector<std::pair<int, int>> resizes;

    AAX_Result PostSetValueRequest(const char* hostID, double normalized) override
    {
        posted.push_back({hostID ? hostID : "", normalized});
        const AAX_Result r = applyTo ? applyTo->UpdateParameterNormalizedValue(hostID, normalized)
                                     : AAX_SUCCESS;
        postResults.push_back(r);
        return r;
    }
    void TouchParameter(const char* hostID) override { touched.emplace_back(hostID); }
    void ReleaseParameter(const char* hostID) override { released.emplace_back(hostID); }
    void SetSignalLatency(int samples) override { latencies.push_back(samples); }
    bool HandleParameterMouseDown(const char* hostID, uint32_t modifiers) override
    {
        mouseDowns.emplace_back(hostID, modifiers);
        return takeMouseDown;
    }
    bool ResizeView(int width, int height) override
    {
        resizes.emplace_back(width, height);
        return acceptResize;
    }
};

} // namespace dorvant::test
