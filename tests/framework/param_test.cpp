/*
 * Checks how a parameter converts between plain values, normalized values and display strings.
 * Apart from the first test, each one sets up its parameters with InitDouble or InitInt, which fix
 * the range, step, label and shape, and then goes through Set, SetNormalized, Constrain or the
 * display calls. Doubles are mostly compared with EXPECT_EQ, so a change in the order of
 * arithmetic inside IParam can fail a test by the last bit alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "IPlugParameter.h"

using iplug::IParam;

TEST(IParam, UndefinedSlotHasTheFrameworkDefaults)
{
    const IParam p;
    EXPECT_STREQ(p.GetName(), "");
    EXPECT_STREQ(p.GetLabel(), "");
    EXPECT_STREQ(p.GetGroup(), "");
    EXPECT_EQ(p.Type(), IParam::kTypeNone);
    EXPECT_EQ(p.Value(), 0.0);
    EXPECT_EQ(p.GetDefault(), 0.0);
    EXPECT_EQ(p.GetMin(), 0.0);
    EXPECT_EQ(p.GetMax(), 1.0);
    EXPECT_EQ(p.GetStep(), 1.0);
    EXPECT_EQ(p.GetFlags(), 0);
    EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
    EXPECT_EQ(p.ToNormalized(0.25), 0.25);  // linear over 0..1
    // The range 0..1 clamps a value handed to the editor.
    EXPECT_EQ(p.ToNormalized(1.7), 1.0);
    EXPECT_EQ(p.ToNormalized(-0.3), 0.0);
}

TEST(IParam, InitDoubleKeepsItsDefinitionAndConstrainsTheDefault)
{
    IParam p;
    p.InitDouble("Attack", 10.0, 1.5, 100.0, 0.5, "ms", 0, "grp");
    EXPECT_STREQ(p.GetName(), "Attack");
    EXPECT_STREQ(p.GetLabel(), "ms");
    EXPECT_STREQ(p.GetGroup(), "grp");
    EXPECT_EQ(p.Type(), IParam::kTypeDouble);
    EXPECT_FALSE(p.GetStepped());
    EXPECT_EQ(p.Value(), 10.0);
    // Passing true asks for the normalized default: 8.5 / 98.5, about 0.086.
    EXPECT_EQ(p.GetDefault(true), (10.0 - 1.5) / 98.5);
    // The precision follows the step: 0.5 needs one decimal.
    EXPECT_EQ(p.GetDisplayPrecision(), 1);

    IParam outside;
    // The default of 20 lies above the maximum, so both the value and the default end up at 15.
    outside.InitDouble("x", 20.0, 0.0, 15.0, 0.1);
    EXPECT_EQ(outside.Value(), 15.0);
    EXPECT_EQ(outside.GetDefault(), 15.0);
}

TEST(IParam, ConstrainRoundsOnlySteppedValuesHalvesAwayFromZero)
{
    IParam stepped;
    stepped.InitInt("Mode", 0, -3, 3);
    EXPECT_EQ(stepped.Type(), IParam::kTypeInt);
    EXPECT_TRUE(stepped.GetStepped());
    IParam smooth;
    smooth.InitDouble("Attack", 10.0, 1.5, 100.0, 0.5);

    struct Case {
        const IParam* param;
        double in;
        double expected;
    };
    // The halves pin the rounding rule: 2.5 to 3 rules out rounding to even, and -0.5 to -1 rules
    // out floor(x + 0.5). Rounding and clamping combine for 3.6, which would round to 4 but stops
    // at the maximum of 3. The smooth parameter keeps 10.3 although its step is 0.5, and is only
    // clamped.
    const Case cases[] = {
        {&stepped, 0.5, 1.0},   {&stepped, -0.5, -1.0}, {&stepped, 1.49, 1.0},
        {&stepped, 2.5, 3.0},   {&stepped, -2.5, -3.0}, {&stepped, 3.6, 3.0},
        {&stepped, -9.0, -3.0}, {&smooth, 10.3, 10.3},  {&smooth, 0.0, 1.5},
        {&smooth, 250.0, 100.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.param->Constrain(c.in), c.expected) << c.in;
    }
}

TEST(IParam, SetConstrainsAndIgnoresNaN)
{
    IParam p;
    p.InitInt("Bypass", 0, 0, 1);
    p.Set(0.5);
    EXPECT_EQ(p.Value(), 1.0);
    p.Set(0.4);
    EXPECT_EQ(p.Value(), 0.0);
    // Storing 1 first, which differs from the default of 0, tells an ignored NaN apart from a
    // reset to the default.
    p.Set(1.0);
    p.Set(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p.Value(), 1.0);
    p.SetNormalized(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(p.Value(), 1.0);
    p.Set(std::numeric_limits<double>::infinity());
    EXPECT_EQ(p.Value(), 1.0);
    // Constrain has to return some number, so NaN gives the default here, whereas Set leaves the
    // stored value alone.
    EXPECT_EQ(p.Constrain(std::numeric_limits<double>::quiet_NaN()), p.GetDefault());
}

TEST(IParam, ShapesMapThroughTheirCurveAndClampTheNormalisedSide)
{
    IParam lin;
    lin.InitDouble("Threshold", 15.0, -15.0, 15.0, 0.1);
    EXPECT_EQ(lin.FromNormalized(0.5), 0.0);
    EXPECT_EQ(lin.FromNormalized(1.5), 15.0);
    EXPECT_EQ(lin.FromNormalized(-1.0), -15.0);
    EXPECT_EQ(lin.ToNormalized(-15.0), 0.0);
    EXPECT_EQ(lin.ToNormalized(40.0), 1.0);

    IParam pow;
    pow.InitDouble("Ratio", 4.0, 1.0, 10.0, 0.1, ":1", 0, "", IParam::ShapePowCurve(1.6));
    for (double n : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        // The curve is min + range * n^1.6, so n = 0.5 gives about 1 + 9 * 0.33 = 3.97, well below
        // the linear midpoint of 5.5.
        EXPECT_EQ(pow.FromNormalized(n), 1.0 + 9.0 * std::pow(n, 1.6)) << n;
    }
    for (double v : {1.0, 2.0, 4.0, 9.5, 10.0}) {
        EXPECT_EQ(pow.ToNormalized(v), std::pow((v - 1.0) / 9.0, 1.0 / 1.6)) << v;
    }
    EXPECT_EQ(pow.ToNormalized(12.0), 1.0);
    // Clamping has to come before the inverse curve: (0 - 1) / 9 is negative, and std::pow of a
    // negative base with the exponent 1 / 1.6 is NaN.
    EXPECT_EQ(pow.ToNormalized(0.0), 0.0);
    pow.SetNormalized(0.5);
    EXPECT_EQ(pow.Value(), 1.0 + 9.0 * std::pow(0.5, 1.6));
    // Going through the curve and back takes two calls of std::pow, whose rounding need not
    // cancel, hence the tolerance.
    EXPECT_NEAR(pow.GetNormalized(), 0.5, 1e-15);
}

TEST(IParam, EditorDisplayUsesTextsOrTheStepsDecimalsThenTheLabel)
{
    IParam attack;
    attack.InitDouble("Attack", 10.0, 1.5, 100.0, 0.5, "ms");
    IParam release;
    release.InitDouble("Release", 200.0, 50.0, 2000.0, 1.0, "ms");
    IParam ratio;
    ratio.InitDouble("Ratio", 4.0, 1.0, 10.0, 0.1, ":1", 0, "", IParam::ShapePowCurve(1.6));
    IParam over;
    over.InitInt("Oversample", 0, 0, 1);
    over.SetDisplayText(0.0, "Oversampling Off");
    over.SetDisplayText(1.0, "Oversampling On");
    IParam sw;
    sw.InitInt("Bypass", 0, 0, 1);
    IParam labelled;
    labelled.InitInt("Steps", 2, 0, 4, "st");
    // Only 4 has a text, so 2 falls back to the number with its label.
    labelled.SetDisplayText(4.0, "All");

    struct Case {
        IParam* param;
        double value;
        const char* withLabel;
        const char* withoutText;  // GetDisplay(out, false)
    };
    // Steps of 0.5 and 0.1 show one decimal and a step of 1 shows none, so 1234.6 prints as
    // "1235". A display text stands alone, without the label: "All", not "All st".
    const Case cases[] = {
        {&attack, 10.3, "10.3 ms", "10.3"},
        {&attack, 10.0, "10.0 ms", "10.0"},
        {&release, 200.0, "200 ms", "200"},
        {&release, 1234.6, "1235 ms", "1235"},
        {&ratio, 4.0, "4.0 :1", "4.0"},
        {&over, 0.0, "Oversampling Off", "0"},
        {&over, 1.0, "Oversampling On", "1"},
        {&sw, 1.0, "1", "1"},
        {&labelled, 2.0, "2 st", "2"},
        {&labelled, 4.0, "All", "4"},
    };
    for (const Case& c : cases) {
        c.param->Set(c.value);
        std::string s;
        c.param->GetDisplayWithLabel(s);
        EXPECT_EQ(s, c.withLabel) << c.param->GetName() << " " << c.value;
        // With false the texts are skipped, and GetDisplay adds no label, so only the number is
        // left.
        c.param->GetDisplay(s, false);
        EXPECT_EQ(s, c.withoutText) << c.param->GetName() << " " << c.value;
    }
    // Without display texts the label follows the number again.
    labelled.Set(4.0);
    std::string s;
    labelled.GetDisplayWithLabel(s, false);
    EXPECT_EQ(s, "4 st");
}

TEST(IParam, DisplayTextsAreExactAndReplaceable)
{
    IParam p;
    p.InitInt("Mode", 0, 0, 2);
    p.SetDisplayText(1.0, "One");
    // A second text for the same value replaces the first, so the count stays at 1.
    p.SetDisplayText(1.0, "Uno");
    EXPECT_EQ(p.NDisplayTexts(), 1);
    EXPECT_STREQ(p.GetDisplayText(1.0), "Uno");
    // The lookup wants the exact value and does not pick the nearest; a miss gives nullptr, not an
    // empty string.
    EXPECT_EQ(p.GetDisplayText(1.0000001), nullptr);
    EXPECT_EQ(p.GetDisplayText(2.0), nullptr);
}

TEST(IParam, DisplayFunctionReplacesTheNumber)
{
    IParam p;
    // The function writes the entire string, so -0.5 shows as "L" with no digits.
    p.InitDouble("Pan", 0.0, -1.0, 1.0, 0.01, "", 0, "", IParam::ShapeLinear(), IParam::kUnitPan,
                 [](double v, std::string& out) { out.assign(1, v < 0 ? 'L' : 'R'); });
    p.Set(-0.5);
    std::string s;
    p.GetDisplay(s);
    EXPECT_EQ(s, "L");
}

TEST(IParam, HostDisplayHasTwoDecimalsForDoublesAndTheLabelAttached)
{
    IParam attack;
    attack.InitDouble("Attack", 10.0, 1.5, 100.0, 0.5, "ms");
    IParam over;
    over.InitInt("Oversample", 0, 0, 1);
    over.SetDisplayText(1.0, "Oversampling On");
    IParam ratio;
    ratio.InitDouble("Ratio", 4.0, 1.0, 10.0, 0.1, ":1", 0, "", IParam::ShapePowCurve(1.6));

    std::string s;
    // The value shown is the argument, not the stored 10, and the flag says whether that argument
    // is normalized. Two decimals appear although the step of 0.5 would give one in the editor.
    attack.GetDisplayForHost(10.3, false, s);
    EXPECT_EQ(s, "10.30ms");
    over.GetDisplayForHost(1.0, false, s);
    // The host gets the number even though 1 has a display text.
    EXPECT_EQ(s, "1");
    over.GetDisplayForHost(0.0, true, s);
    EXPECT_EQ(s, "0");
    // Half way the switch stores 1, and the host is shown what would be stored.
    over.GetDisplayForHost(0.5, true, s);
    EXPECT_EQ(s, "1");
    // Normalized 1.0 is mapped to the maximum of 10 first, then printed with ":1" attached.
    ratio.GetDisplayForHost(1.0, true, s);
    EXPECT_EQ(s, "10.00:1");
}
