// Any bytes as the data of a state chunk: restored with SetChunk and compared with
// CompareActiveChunk. The record holds exactly the input, so a read beyond its data is a read
// beyond the allocation. After every restore, each parameter lies in its range, and the chunk the
// instance writes compares equal to its state.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DORVANT.h"
#include "aax_test_support.h"

namespace {

constexpr AAX_CTypeID kChunkID = AAX_FourCC("DVT1");

struct Fixture {
    Fixture()
    {
        plug = static_cast<DORVANT*>(static_cast<AAX_CIPlugParameters*>(iplug::IPlugAAX::Create()));
        controller.applyTo = plug;
        plug->Initialize(&controller);
    }
    aax_test::TestController controller;
    DORVANT* plug = nullptr;
};

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    DORVANT& plug = *fixture.plug;
    fixture.controller.posted.clear();

    auto bytes = std::make_unique<unsigned char[]>(kAAX_ChunkHeaderBytes + size);
    auto* record = reinterpret_cast<AAX_SPlugInChunk*>(bytes.get());
    std::memset(record, 0, kAAX_ChunkHeaderBytes);
    record->fChunkID = kChunkID;
    record->fSize = static_cast<int32_t>(size);
    if (size > 0) {
        std::memcpy(AAX_ChunkData(record), data, size);
    }

    AAX_CBoolean equal = 0;
    Check(plug.CompareActiveChunk(record, &equal) == AAX_SUCCESS);
    Check(plug.SetChunk(kChunkID, record) == AAX_SUCCESS);
    Check(plug.CompareActiveChunk(record, &equal) == AAX_SUCCESS);

    for (int i = 0; i < kNumParams; ++i) {
        const iplug::IParam* param = plug.GetParam(i);
        const double v = param->Value();
        Check(!std::isnan(v) && v >= param->GetMin() && v <= param->GetMax());
    }

    uint32_t stateSize = 0;
    Check(plug.GetChunkSize(kChunkID, &stateSize) == AAX_SUCCESS && stateSize == 108);
    auto written = std::make_unique<unsigned char[]>(kAAX_ChunkHeaderBytes + stateSize);
    auto* out = reinterpret_cast<AAX_SPlugInChunk*>(written.get());
    std::memset(out, 0, kAAX_ChunkHeaderBytes);
    out->fChunkID = kChunkID;
    out->fSize = static_cast<int32_t>(stateSize);
    Check(plug.GetChunk(kChunkID, out) == AAX_SUCCESS);
    Check(plug.CompareActiveChunk(out, &equal) == AAX_SUCCESS && equal == 1);
    return 0;
}
