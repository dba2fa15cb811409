// The saved state of DORVANT: 108 bytes, little-endian, no header.
//   0  int32    editor width (UI units)       4  int32    editor height
//   8  float32  editor draw scale            12  float64  value of parameter i at 12 + 8 i (i = 0..11)

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "DORVANT.h"

namespace {

constexpr int kEditorRecordBytes = 12;
constexpr int kValueBytes = 8;
// Strictly below: the double nearest to 10^-5.
constexpr double kMatchTolerance = 0.00001;

double ReadLittleEndianDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The IEEE conversion to single precision, rounding to nearest: a stored value beyond the float
// range becomes the largest float or an infinity, as the hardware gives, instead of a conversion
// the language leaves undefined.
float ToSingle(double x)
{
    // FLT_MAX plus half its spacing: from here on a value rounds to infinity.
    constexpr double kRoundsToInfinity = 3.4028235677973366e+38;
    if (std::isnan(x)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (x >= kRoundsToInfinity) {
        return std::numeric_limits<float>::infinity();
    }
    if (x <= -kRoundsToInfinity) {
        return -std::numeric_limits<float>::infinity();
    }
    if (x > FLT_MAX) {
        return FLT_MAX;
    }
    if (x < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(x);
}

} // namespace

bool DORVANT::SerializeState(iplug::IByteChunk& chunk) const
{
    SerializeEditorState(chunk);
    SerializeParams(chunk);
    return true;
}

int DORVANT::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
    // A record that is not whole gives -1, and then no value is read either; OnParamChange still
    // runs for every index.
    const int pos = UnserializeEditorState(chunk, startPos);
    return UnserializeParams(chunk, pos);
}

bool DORVANT::CompareState(const uint8_t* data, int startPos) const
{
    // The framework asks only with data that holds a whole state (12 + 8 x 12 bytes from
    // startPos); a shorter record compares unequal before this is reached. The editor record
    // takes no part.
    const uint8_t* values = data + startPos + kEditorRecordBytes;
    for (int i = 0; i < kNumParams; ++i) {
        const float a = ToSingle(GetParam(i)->Value());
        const float b = ToSingle(ReadLittleEndianDouble(values + kValueBytes * i));
        const float d = std::fabs(a - b);
        // A NaN on either side fails the comparison and so never matches.
        if (!(static_cast<double>(d) < kMatchTolerance)) {
            return false;
        }
    }
    return true;
}
