#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace iplug {

class IParam;

// One parameter of a plug-in. Its value is an atomic double that any thread may read or set;
// everything else (name, range, shape, display texts) is written once on the main thread while
// the plug-in is constructed and only read afterwards.
class IParam {
public:
    enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };

    enum EFlags {
        kFlagsNone = 0,
        kFlagCannotAutomate = 1,
        kFlagStepped = 2,
    };

    enum EParamUnit {
        kUnitPercentage,
        kUnitSeconds,
        kUnitMilliseconds,
        kUnitSamples,
        kUnitDB,
        kUnitLinearGain,
        kUnitPan,
        kUnitPhase,
        kUnitDegrees,
        kUnitMeters,
        kUnitRate,
        kUnitRatio,
        kUnitFrequency,
        kUnitOctaves,
        kUnitCents,
        kUnitAbsCents,
        kUnitSemitones,
        kUnitMIDINote,
        kUnitMIDICtrlNum,
        kUnitBPM,
        kUnitBeats,
        kUnitCustom = 21,
    };

    // Maps a normalised position 0..1 onto the parameter's range and back.
    struct Shape {
        virtual ~Shape() = default;
        virtual std::unique_ptr<Shape> Clone() const = 0;
        virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
        virtual double ValueToNormalized(double value, const IParam& param) const = 0;
    };

    struct ShapeLinear : Shape {
        std::unique_ptr<Shape> Clone() const override;
        double NormalizedToValue(double normalized, const IParam& param) const override;
        double ValueToNormalized(double value, const IParam& param) const override;
    };

    // value = min + (max - min) * n^shape; shapes above 1 give finer control near the minimum.
    struct ShapePowCurve : Shape {
        explicit ShapePowCurve(double shape);
        std::unique_ptr<Shape> Clone() const override;
        double NormalizedToValue(double normalized, const IParam& param) const override;
        double ValueToNormalized(double value, const IParam& param) const override;
        double mShape;
    };

    // Formats a value (in the parameter's own unit) for the editor, replacing the numeric form.
    using DisplayFunc = std::function<void(double, std::string&)>;

    // An undefined slot: no name or label, kind none, value and default 0, range 0..1, step 1,
    // linear, no flags.
    IParam();
    ~IParam();
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // [main] Defines a continuous parameter; its value becomes the constrained default.
    // The step sets only the number of decimals the editor shows; values are not rounded to it.
    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", int flags = 0, const char* group = "",
                    const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom,
                    DisplayFunc displayFunc = nullptr);

    // [main] Defines a stepped whole-number parameter (step 1, linear shape).
    void InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
                 int flags = 0, const char* group = "");

    // [main] Text shown by the editor for exactly this value; a second call for the same value
    // replaces the text.
    void SetDisplayText(double value, const char* text);
    // [any] nullptr when no text is set for exactly this value.
    const char* GetDisplayText(double value) const;
    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }

    // [any] Relaxed atomic access: the value carries no other data with it.
    double Value() const { return mValue.load(std::memory_order_relaxed); }
    // [any] Constrains, then stores. A NaN is not a value: it leaves the stored value unchanged.
    void Set(double value);
    double GetNormalized() const { return ToNormalized(Value()); }
    // [any] Through the shape, then constrained and stored (NaN ignored as in Set).
    void SetNormalized(double normalized);

    // Through the shape; the normalised side is clamped to 0..1.
    double ToNormalized(double value) const;
    double FromNormalized(double normalized) const;
    // Stepped: rounded to a whole number, halves away from zero; then clamped to the range.
    // NaN gives the default.
    double Constrain(double value) const;

    double GetDefault(bool normalized = false) const;
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetRange() const { return mMax - mMin; }
    double GetStep() const { return mStep; }
    int GetDisplayPrecision() const { return mDisplayPrecision; }
    EParamType Type() const { return mType; }
    EParamUnit Unit() const { return mUnit; }
    int GetFlags() const { return mFlags; }
    bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
    bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
    const char* GetName() const { return mName.c_str(); }
    const char* GetLabel() const { return mLabel.c_str(); }
    const char* GetGroup() const { return mGroup.c_str(); }
    const Shape& GetShape() const { return *mShape; }

    // [main] Editor text of the current value, without the label: the display text for the exact
    // value (when withDisplayText), else the display function, else the value with the step's
    // number of decimals.
    void GetDisplay(std::string& out, bool withDisplayText = true) const;
    void GetDisplay(double value, bool normalized, std::string& out, bool withDisplayText = true) const;
    // [main] As GetDisplay, then a blank and the label unless a display text was used or the
    // label is empty.
    void GetDisplayWithLabel(std::string& out, bool withDisplayText = true) const;
    // [any] Host text: doubles with two decimals, whole numbers otherwise, the label directly
    // after ("10.30ms", "1"). Display texts are not used.
    void GetDisplayForHost(double value, bool normalized, std::string& out) const;

private:
    void Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal,
              double step, const char* label, int flags, const char* group, const Shape& shape,
              EParamUnit unit, DisplayFunc displayFunc);
    bool FindDisplayText(double value, const std::string** text) const;

    std::atomic<double> mValue{0.0};
    EParamType mType = kTypeNone;
    EParamUnit mUnit = kUnitCustom;
    int mFlags = kFlagsNone;
    double mDefault = 0.0;
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    int mDisplayPrecision = 0;  // decimal places of the step
    std::string mName;
    std::string mLabel;
    std::string mGroup;
    std::unique_ptr<Shape> mShape;
    DisplayFunc mDisplayFunc;
    std::vector<std::pair<double, std::string>> mDisplayTexts;
};

} // namespace iplug
