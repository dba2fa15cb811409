// The saved state of DORVANT through the AAX chunk calls: the 108 bytes, restores of every length,
// constraining, the requests posted to the host, and the comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "DORVANT.h"
#include "aax_test_support.h"

namespace {

using aax_test::ChunkRecord;
using aax_test::TestController;

constexpr AAX_CTypeID kChunkID = AAX_FourCC("DVT1");

// DORVANT with its parameter changes recorded.
class ObservedDorvant final : public DORVANT {
public:
    ObservedDorvant() : DORVANT(iplug::InstanceInfo{}) {}
    using DORVANT::OnParamChange;
    void OnParamChange(int paramIdx) override
    {
        changes.push_back(paramIdx);
        DORVANT::OnParamChange(paramIdx);
    }
    std::vector<int> changes;
};

void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    }
}

void PutFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    PutInt(out, static_cast<int32_t>(bits));
}

void PutDouble(std::vector<uint8_t>& out, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
    }
}

// A chunk in the plug-in's layout, built independently of it.
std::vector<uint8_t> MakeChunk(int32_t width, int32_t height, float scale, const std::vector<double>& values)
{
    std::vector<uint8_t> bytes;
    PutInt(bytes, width);
    PutInt(bytes, height);
    PutFloat(bytes, scale);
    for (double v : values) {
        PutDouble(bytes, v);
    }
    return bytes;
}

const std::vector<double> kDefaults = {0, 4, 0, 200, 10, 0, 100, 15, 0, 0, 0, 0};
// Every parameter away from its default, each within its range.
const std::vector<double> kRestored = {0.5, 7, 3, 500, 20, 5, 50, -3, 1, 1, 1, 0.25};

class StateTest : public ::testing::Test {
protected:
    void SetUp() override { Make(); }
    void TearDown() override { Destroy(); }

    // A fresh instance on a fresh controller that applies what the instance posts.
    void Make()
    {
        controller = TestController{};
        plug = new ObservedDorvant();
        controller.applyTo = plug;
        ASSERT_EQ(plug->Initialize(&controller), AAX_SUCCESS);
        plug->changes.clear();
    }
    void Destroy()
    {
        plug->Uninitialize();
        plug->Release();
        plug = nullptr;
    }

    std::vector<uint8_t> Save()
    {
        uint32_t size = 0;
        EXPECT_EQ(plug->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
        ChunkRecord record = ChunkRecord::WithRoom(size);
        EXPECT_EQ(plug->GetChunk(kChunkID, record.Get()), AAX_SUCCESS);
        return record.Data();
    }
    AAX_Result Restore(const std::vector<uint8_t>& bytes, AAX_CTypeID id = kChunkID)
    {
        ChunkRecord record = ChunkRecord::WithData(id, bytes);
        return plug->SetChunk(id, record.Get());
    }
    bool Compare(const std::vector<uint8_t>& bytes, AAX_CTypeID id = kChunkID)
    {
        ChunkRecord record = ChunkRecord::WithData(id, bytes);
        AAX_CBoolean equal = 2;
        EXPECT_EQ(plug->CompareActiveChunk(record.Get(), &equal), AAX_SUCCESS);
        return equal != 0;
    }
    std::vector<double> Values() const
    {
        std::vector<double> v;
        for (int i = 0; i < kNumParams; ++i) {
            v.push_back(plug->GetParam(i)->Value());
        }
        return v;
    }
    void SetValue(int paramIdx, double value)
    {
        plug->UpdateParameterNormalizedValue(plug->GetParamHostID(paramIdx),
                                             plug->GetParam(paramIdx)->ToNormalized(value));
    }

    TestController controller;
    ObservedDorvant* plug = nullptr;
};

TEST_F(StateTest, TheDefaultStateIsTheseBytes)
{
    // As written out: the editor record 0, 0, 0.0, then the twelve defaults as float64.
    std::vector<uint8_t> expected(12, 0x00);
    const std::vector<std::vector<uint8_t>> values = {
        {0, 0, 0, 0, 0, 0, 0x00, 0x00}, {0, 0, 0, 0, 0, 0, 0x10, 0x40}, {0, 0, 0, 0, 0, 0, 0x00, 0x00},
        {0, 0, 0, 0, 0, 0, 0x69, 0x40}, {0, 0, 0, 0, 0, 0, 0x24, 0x40}, {0, 0, 0, 0, 0, 0, 0x00, 0x00},
        {0, 0, 0, 0, 0, 0, 0x59, 0x40}, {0, 0, 0, 0, 0, 0, 0x2E, 0x40},
    };
    for (const auto& v : values) {
        expected.insert(expected.end(), v.begin(), v.end());
    }
    expected.insert(expected.end(), 32, 0x00);
    ASSERT_EQ(expected.size(), 108u);

    uint32_t size = 0;
    EXPECT_EQ(plug->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 108u);
    EXPECT_EQ(Save(), expected);
    EXPECT_EQ(Save(), MakeChunk(0, 0, 0.0f, kDefaults));
}

TEST_F(StateTest, OneChunkNamedByTheUniqueID)
{
    int32_t count = 0;
    EXPECT_EQ(plug->GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 0;
    EXPECT_EQ(plug->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kChunkID);
    for (int32_t index : {1, -1, 2}) {
        id = 123;
        EXPECT_EQ(plug->GetChunkIDFromIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX) << index;
        EXPECT_EQ(id, 0u) << index;
    }
}

TEST_F(StateTest, AnotherChunkIDIsRefusedEverywhereAndChangesNothing)
{
    const AAX_CTypeID other = AAX_FourCC("DVT2");
    uint32_t size = 99;
    EXPECT_EQ(plug->GetChunkSize(other, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    ChunkRecord room = ChunkRecord::WithRoom(108);
    EXPECT_EQ(plug->GetChunk(other, room.Get()), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(room.Get()->fSize, 108);

    EXPECT_EQ(Restore(MakeChunk(731, 254, 1.0f, kRestored), other), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(Values(), kDefaults);
    EXPECT_TRUE(plug->changes.empty());
    EXPECT_TRUE(controller.posted.empty());
    int32_t changes = -1;
    EXPECT_EQ(plug->GetNumberOfChanges(&changes), AAX_SUCCESS);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(plug->GetEditorWidth(), 0);

    // A record of another chunk is no part of this state: it compares equal, whatever it holds.
    EXPECT_TRUE(Compare(MakeChunk(1, 2, 3.0f, kRestored), other));
}

TEST_F(StateTest, GetChunkNeedsRoomForTheWholeChunk)
{
    ChunkRecord small = ChunkRecord::WithRoom(107);
    EXPECT_EQ(plug->GetChunk(kChunkID, small.Get()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(small.Get()->fSize, 107);
    EXPECT_EQ(plug->GetChunk(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(StateTest, RestoresAsMuchAsTheDataHoldsWhole)
{
    // What a restore of the first n bytes of a full chunk (200: followed by junk) changes.
    std::vector<uint8_t> full = MakeChunk(731, 254, 1.5f, kRestored);
    full.resize(200, 0xAB);
    for (std::size_t n : {0u, 3u, 4u, 8u, 11u, 12u, 19u, 20u, 60u, 64u, 107u, 108u, 200u}) {
        Destroy();
        Make();
        const std::vector<uint8_t> data(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Restore(data), AAX_SUCCESS) << n;

        // Values only behind a whole editor record, up to the first value not held whole.
        const std::size_t whole = n < 12 ? 0 : std::min<std::size_t>(12, (n - 12) / 8);
        std::vector<double> expected = kDefaults;
        std::copy_n(kRestored.begin(), whole, expected.begin());
        EXPECT_EQ(Values(), expected) << n;

        // With no editor open, the fields held whole become the remembered size, the others 0.
        EXPECT_EQ(plug->GetEditorWidth(), n >= 4 ? 731 : 0) << n;
        EXPECT_EQ(plug->GetEditorHeight(), n >= 8 ? 254 : 0) << n;
        EXPECT_EQ(plug->GetEditorScale(), n >= 12 ? 1.5f : 0.0f) << n;

        // Every index once, then the host parameters again as the host applies the posted values.
        std::vector<int> changes;
        for (int i = 0; i < kNumParams; ++i) {
            changes.push_back(i);
        }
        for (int i = kRatio; i <= kOversample; ++i) {
            changes.push_back(i);
        }
        EXPECT_EQ(plug->changes, changes) << n;

        // Every current value, normalised, posted in index order; 1 and 12 name no host parameter.
        ASSERT_EQ(controller.posted.size(), 12u) << n;
        for (int i = 0; i < kNumParams; ++i) {
            const auto& post = controller.posted[static_cast<std::size_t>(i)];
            EXPECT_EQ(post.id, std::to_string(i + 1));
            EXPECT_EQ(post.normalized, plug->GetParam(i)->GetNormalized());
            EXPECT_EQ(post.result, i == kReserved || i == kMeter ? AAX_ERROR_INVALID_PARAMETER_ID : AAX_SUCCESS);
        }
        int32_t count = 0;
        plug->GetNumberOfChanges(&count);
        EXPECT_EQ(count, 1) << n;
    }
}

TEST_F(StateTest, RestoredValuesAreConstrainedToTheirParameters)
{
    const struct {
        int param;
        double stored;
        double restored;
    } cases[] = {
        {kRatio, 20.0, 10.0},
        {kMix, -5.0, 0.0},
        {kBypass, 0.5, 1.0},
        {kBypass, 0.4, 0.0},
        {kBypass, -0.5, 0.0},
        {kMeter, 3.0, 1.0},
        {kReserved, -1.0, 0.0},
        {kThreshold, -1e300, -15.0},
        {kOversample, std::numeric_limits<double>::infinity(), 1.0},
        // Not a value: the parameter keeps the one it has, the later ones are still read.
        {kAttack, std::numeric_limits<double>::quiet_NaN(), 10.0},
    };
    for (const auto& c : cases) {
        std::vector<double> values = kDefaults;
        values[static_cast<std::size_t>(c.param)] = c.stored;
        values[kExternalSidechain] = 1.0;  // read after every case's value but Oversample's
        EXPECT_EQ(Restore(MakeChunk(0, 0, 0.0f, values)), AAX_SUCCESS);
        EXPECT_EQ(plug->GetParam(c.param)->Value(), c.restored) << c.param << " " << c.stored;
        EXPECT_EQ(plug->GetParam(kExternalSidechain)->Value(), 1.0);
        Restore(MakeChunk(0, 0, 0.0f, kDefaults));
    }
}

TEST_F(StateTest, ARestoreDrivesTheProcessingFields)
{
    std::vector<double> values = kDefaults;
    values[kOversample] = 1.0;
    values[kMix] = 25.0;
    Restore(MakeChunk(0, 0, 0.0f, values));
    EXPECT_EQ(plug->oversampleFactor.load(), 2);
    EXPECT_EQ(plug->latencySamples.load(), 64);
    EXPECT_EQ(plug->mix.load(), 0.25);
}

TEST_F(StateTest, AWrittenChunkRestoresEveryValueExactly)
{
    SetValue(kRatio, 6.3);
    SetValue(kAttack, 10.3);
    SetValue(kThreshold, -7.25);
    SetValue(kOversample, 1.0);
    plug->SetEditorState(731, 254, 1.5f);
    const std::vector<double> before = Values();
    const std::vector<uint8_t> saved = Save();
    // At scale 1.5 the editor record reads DB 02 00 00 FE 00 00 00 00 00 C0 3F.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 12),
              (std::vector<uint8_t>{0xDB, 0x02, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0xC0, 0x3F}));

    Restore(MakeChunk(0, 0, 0.0f, kRestored));
    ASSERT_NE(Values(), before);
    EXPECT_EQ(Restore(saved), AAX_SUCCESS);
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(Save(), saved);
}

TEST_F(StateTest, ComparisonInSinglePrecision)
{
    const std::vector<uint8_t> current = Save();
    EXPECT_TRUE(Compare(current));

    // The editor record takes no part.
    EXPECT_TRUE(Compare(MakeChunk(1462, 508, 2.0f, kDefaults)));

    // Differences measured as the plug-in does: both sides in single precision.
    const auto differs = [](double stored) {
        const float d = std::fabs(static_cast<float>(4.0) - static_cast<float>(stored));
        return !(static_cast<double>(d) < 0.00001);
    };
    for (double stored : {4.0, 4.000001, 3.999995, 4.00002, 4.1, 3.9}) {
        std::vector<double> values = kDefaults;
        values[kRatio] = stored;
        EXPECT_EQ(Compare(MakeChunk(0, 0, 0.0f, values)), !differs(stored)) << stored;
    }
    std::vector<double> nan = kDefaults;
    nan[kMeter] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Compare(MakeChunk(0, 0, 0.0f, nan)));
    std::vector<double> huge = kDefaults;
    huge[kReserved] = 1e300;
    EXPECT_FALSE(Compare(MakeChunk(0, 0, 0.0f, huge)));

    SetValue(kRatio, 4.1);
    EXPECT_FALSE(Compare(current));
}

TEST_F(StateTest, ARecordShorterThanTheStateComparesUnequal)
{
    // The record lacks part of the state; nothing beyond its data is read (the records here are
    // allocated to their data exactly).
    const std::vector<uint8_t> current = Save();
    for (std::size_t n : {0u, 11u, 12u, 100u, 107u}) {
        EXPECT_FALSE(Compare(std::vector<uint8_t>(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(n))))
            << n;
    }
    std::vector<uint8_t> longer = current;
    longer.resize(200, 0xAB);
    EXPECT_TRUE(Compare(longer));
}

} // namespace
