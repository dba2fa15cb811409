#pragma once

// Host-side doubles for the AAX layer's tests: the host services, a controller, and chunk records
// of exact sizes.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AAX_CHostServices.h"
#include "AAX_IController.h"
#include "AAX_IEffectParameters.h"
#include "AAX_SPlugInChunk.h"

namespace aax_test {

// Installed as the host services for its lifetime; records every report.
class RecordingHostServices final : public AAX_IHost {
public:
    struct Assertion {
        std::string file;
        int32_t line;
        std::string note;
        int32_t flags;
    };

    RecordingHostServices() { AAX_CHostServices::Set(this); }
    ~RecordingHostServices() { AAX_CHostServices::Set(nullptr); }
    RecordingHostServices(const RecordingHostServices&) = delete;
    RecordingHostServices& operator=(const RecordingHostServices&) = delete;

    void Trace(const char* message) override { traces.emplace_back(message); }
    void HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) override
    {
        assertions.push_back({file, line, note, flags});
    }

    std::vector<std::string> traces;
    std::vector<Assertion> assertions;
};

// A controller that records the instance's requests and, when told to, applies posted values as
// a host does.
class TestController final : public AAX_IController {
public:
    struct Posted {
        std::string id;
        double normalized;
        AAX_Result result;
    };

    float sampleRate = 48000.0f;
    AAX_EStemFormat input = AAX_eStemFormat_Stereo;
    AAX_EStemFormat output = AAX_eStemFormat_Stereo;
    AAX_IEffectParameters* applyTo = nullptr;

    std::vector<Posted> posted;
    std::vector<std::string> touched;
    std::vector<std::string> released;
    std::vector<int32_t> latencies;

    AAX_Result GetSampleRate(float* rate) const override
    {
        *rate = sampleRate;
        return AAX_SUCCESS;
    }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override
    {
        *format = input;
        return AAX_SUCCESS;
    }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override
    {
        *format = output;
        return AAX_SUCCESS;
    }
    AAX_Result PostSetValueRequest(AAX_CParamID id, double normalized) override
    {
        // Like a host: an ID that names no host parameter is refused.
        AAX_Result result = AAX_ERROR_INVALID_PARAMETER_ID;
        if (applyTo != nullptr) {
            result = applyTo->UpdateParameterNormalizedValue(id, normalized);
        } else if (knownIDs.empty() || Known(id)) {
            result = AAX_SUCCESS;
        }
        posted.push_back({id ? id : "", normalized, result});
        return result;
    }
    AAX_Result PostTouchRequest(AAX_CParamID id) override
    {
        touched.emplace_back(id);
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID id) override
    {
        released.emplace_back(id);
        return AAX_SUCCESS;
    }
    AAX_Result SetSignalLatency(int32_t samples) override
    {
        latencies.push_back(samples);
        return AAX_SUCCESS;
    }
    AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t, AAX_CBoolean* handled) override
    {
        *handled = 0;
        return AAX_SUCCESS;
    }
    AAX_Result SetViewSize(int32_t, int32_t) override { return AAX_SUCCESS; }

    std::vector<std::string> knownIDs;  // without applyTo: the IDs accepted (empty: all)

private:
    bool Known(const char* id) const
    {
        for (const auto& known : knownIDs) {
            if (id && known == id) {
                return true;
            }
        }
        return false;
    }
};

// A chunk record allocated to exactly the header and its data: any read past the data is a read
// past the allocation, which the sanitizer builds catch.
class ChunkRecord {
public:
    // A record whose data is bytes.
    static ChunkRecord WithData(AAX_CTypeID chunkID, const std::vector<uint8_t>& bytes)
    {
        ChunkRecord record(bytes.size());
        record.Get()->fChunkID = chunkID;
        record.Get()->fSize = static_cast<int32_t>(bytes.size());
        if (!bytes.empty()) {
            std::memcpy(AAX_ChunkData(record.Get()), bytes.data(), bytes.size());
        }
        return record;
    }
    // An empty record with room for capacity data bytes, fSize telling that room.
    static ChunkRecord WithRoom(std::size_t capacity)
    {
        ChunkRecord record(capacity);
        record.Get()->fSize = static_cast<int32_t>(capacity);
        return record;
    }

    AAX_SPlugInChunk* Get() { return reinterpret_cast<AAX_SPlugInChunk*>(mBytes.get()); }
    std::vector<uint8_t> Data()
    {
        const auto* p = reinterpret_cast<const uint8_t*>(AAX_ChunkData(Get()));
        return std::vector<uint8_t>(p, p + Get()->fSize);
    }

private:
    // Exactly the header and the data, not rounded up to sizeof(AAX_SPlugInChunk).
    explicit ChunkRecord(std::size_t capacity)
        : mBytes(std::make_unique<unsigned char[]>(kAAX_ChunkHeaderBytes + capacity))
    {
        std::memset(mBytes.get(), 0, kAAX_ChunkHeaderBytes);
    }
    std::unique_ptr<unsigned char[]> mBytes;
};

} // namespace aax_test
