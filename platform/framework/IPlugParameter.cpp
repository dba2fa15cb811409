/*
 * Holds a parameter's range, shape and texts, and converts between its own value, the normalised
 * 0..1 position and display text. Init must fill in the range and flags before the default can be
 * constrained and stored. After that, a normalised input passes through the shape and then
 * Constrain on its way to the atomic value, so stepped and out-of-range inputs are settled in one
 * place. The editor text and the host text are built by separate paths with different precision.
 */
#include "IPlugParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iplug {

namespace {

double Clamp01(double n)
{
    if (!(n > 0.0)) {
        return 0.0;  // NaN included
    }
    return n < 1.0 ? n : 1.0;
}

// Decimal places of a step: 0.1 and 0.5 give 1, 1 gives 0. Six places at most, so a step that
// has no short decimal form still gives a readable value.
int DecimalPlaces(double step)
{
    int places = 0;
    double s = std::fabs(step);
    // The tolerance grows with s because multiplying by 10 leaves small rounding errors. For 0.25,
    // s goes 0.25, 2.5, 25 and the result is 2.
    while (places < 6 && std::fabs(s - std::round(s)) > 1e-9 * std::max(1.0, s)) {
        s *= 10.0;
        ++places;
    }
    return places;
}

void FormatFixed(double value, int decimals, std::string& out)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    out = buf;
}

} // namespace

std::unique_ptr<IParam::Shape> IParam::ShapeLinear::Clone() const
{
    return std::make_unique<ShapeLinear>(*this);
}

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const
{
    return param.GetMin() + normalized * param.GetRange();
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
    const double range = param.GetRange();
    // An empty range, where min equals max, maps to position 0 instead of dividing by zero.
    return range > 0.0 ? (value - param.GetMin()) / range : 0.0;
}

IParam::ShapePowCurve::ShapePowCurve(double shape) : mShape(shape) {}

std::unique_ptr<IParam::Shape> IParam::ShapePowCurve::Clone() const
{
    return std::make_unique<ShapePowCurve>(*this);
}

double IParam::ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const
{
    // With range 0..100 and mShape 2, position 0.5 gives 100 * 0.25 = 25; ValueToNormalized takes
    // the square root of 0.25 to get back to 0.5.
    return param.GetMin() + param.GetRange() * std::pow(normalized, mShape);
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const
{
    const double range = param.GetRange();
    if (!(range > 0.0)) {
        return 0.0;
    }
    // Clamped before the root, since std::pow of a negative base with a fractional exponent is
    // NaN.
    const double linear = Clamp01((value - param.GetMin()) / range);
    return std::pow(linear, 1.0 / mShape);
}

// Starts with a linear shape so that conversions have one to call before Init runs.
IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

IParam::~IParam() = default;

void IParam::Init(EParamType type, const char* name, double defaultVal, double minVal,
                  double maxVal, double step, const char* label, int flags, const char* group,
                  const Shape& shape, EParamUnit unit, DisplayFunc displayFunc)
{
    mType = type;
    mName = name ? name : "";
    mLabel = label ? label : "";
    mGroup = group ? group : "";
    mFlags = flags;
    mUnit = unit;
    // A reversed range would make every clamp ambiguous; keep min <= max.
    mMin = std::min(minVal, maxVal);
    mMax = std::max(minVal, maxVal);
    mStep = step;
    mDisplayPrecision = DecimalPlaces(step);
    // The parameter keeps its own copy because the caller's shape may be a temporary, as the
    // default argument of InitDouble is.
    mShape = shape.Clone();
    mDisplayFunc = std::move(displayFunc);
    mDefault = mMin;  // Constrain falls back on the default for NaN
    // Needs mFlags, mMin and mMax from above: Constrain rounds by the flag and clamps to the
    // range.
    mDefault = Constrain(defaultVal);
    mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group,
                        const Shape& shape, EParamUnit unit, DisplayFunc displayFunc)
{
    Init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group, shape, unit,
         std::move(displayFunc));
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label,
                     int flags, const char* group)
{
    // The stepped flag is added to the caller's flags, so Constrain rounds every value of an int
    // parameter.
    Init(kTypeInt, name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group,
         ShapeLinear(), kUnitCustom, nullptr);
}

void IParam::SetDisplayText(double value, const char* text)
{
    const std::string t = text ? text : "";
    for (auto& entry : mDisplayTexts) {
        // Exact comparison, so a text is found only for a value that is bit for bit the same
        // number, apart from the sign of zero.
        if (entry.first == value) {
            entry.second = t;
            return;
        }
    }
    mDisplayTexts.emplace_back(value, t);
}

bool IParam::FindDisplayText(double value, const std::string** text) const
{
    for (const auto& entry : mDisplayTexts) {
        if (entry.first == value) {
            *text = &entry.second;
            return true;
        }
    }
    return false;
}

const char* IParam::GetDisplayText(double value) const
{
    const std::string* text = nullptr;
    return FindDisplayText(value, &text) ? text->c_str() : nullptr;
}

void IParam::Set(double value)
{
    // Tested here because Constrain would turn NaN into the default and overwrite the stored
    // value.
    if (std::isnan(value)) {
        return;
    }
    mValue.store(Constrain(value), std::memory_order_relaxed);
}

void IParam::SetNormalized(double normalized)
{
    // Tested before the conversion: Clamp01 turns NaN into 0, which would move the parameter to
    // the start of its range.
    if (std::isnan(normalized)) {
        return;
    }
    // Set rounds a stepped result: on an int range 0..4, position 0.4 gives 1.6 and stores 2.
    Set(FromNormalized(normalized));
}

double IParam::ToNormalized(double value) const
{
    return Clamp01(mShape->ValueToNormalized(value, *this));
}

double IParam::FromNormalized(double normalized) const
{
    return mShape->NormalizedToValue(Clamp01(normalized), *this);
}

double IParam::Constrain(double value) const
{
    if (std::isnan(value)) {
        return mDefault;
    }
    if (GetStepped()) {
        value = std::round(value);  // halves away from zero
    }
    // Clamping comes after rounding, so a value rounded past a limit is still brought back into
    // range.
    return std::clamp(value, mMin, mMax);
}

double IParam::GetDefault(bool normalized) const
{
    return normalized ? ToNormalized(mDefault) : mDefault;
}

void IParam::GetDisplay(std::string& out, bool withDisplayText) const
{
    GetDisplay(Value(), false, out, withDisplayText);
}

void IParam::GetDisplay(double value, bool normalized, std::string& out, bool withDisplayText) const
{
    if (normalized) {
        value = FromNormalized(value);
    }
    const std::string* text = nullptr;
    if (withDisplayText && FindDisplayText(value, &text)) {
        out = *text;
        return;
    }
    // A display function takes over the whole number format, so the step's decimals do not apply
    // to its text.
    if (mDisplayFunc) {
        mDisplayFunc(value, out);
        return;
    }
    const bool whole = mType == kTypeInt || mType == kTypeBool || mType == kTypeEnum;
    FormatFixed(value, whole ? 0 : mDisplayPrecision, out);
}

void IParam::GetDisplayWithLabel(std::string& out, bool withDisplayText) const
{
    GetDisplay(out, withDisplayText);
    // GetDisplay does not report which form it chose, so the lookup is repeated. Text from the
    // display function still gets the label.
    const bool usedText = withDisplayText && GetDisplayText(Value()) != nullptr;
    if (!usedText && !mLabel.empty()) {
        out += ' ';
        out += mLabel;
    }
}

void IParam::GetDisplayForHost(double value, bool normalized, std::string& out) const
{
    if (normalized) {
        value = FromNormalized(value);
    }
    // Shown as it would be stored: a switch half way shows the whole number it rounds to.
    value = Constrain(value);
    // Doubles get two decimals whatever their step. For an int range 0..1, position 0.5 is
    // constrained to 1 and prints as "1".
    FormatFixed(value, mType == kTypeDouble ? 2 : 0, out);
    out += mLabel;
}

} // namespace iplug
