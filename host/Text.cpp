/*
 * Converts between numbers and text, with decimal numbers going through charconv, which ignores
 * the locale, so the decimal separator is a point on any system.
 */
#include "Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace dorvant_host {

std::optional<double> ParseNumber(const std::string& text)
{
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a leading minus but no plus, so one is skipped here; ParseInteger has no
    // such step and refuses +5.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // ptr short of end means trailing characters, as in 12x. from_chars also reads inf and nan as
    // numbers, which isfinite turns away.
    if (begin == end || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<long long> ParseInteger(const std::string& text)
{
    long long value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string Hex32(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

std::string StemFormatText(AAX_EStemFormat format)
{
    std::string text = Hex32(format);
    switch (format) {
    case AAX_eStemFormat_Mono: return text + " (mono)";
    case AAX_eStemFormat_Stereo: return text + " (stereo)";
    case AAX_eStemFormat_None: return text + " (none)";
    default: return text + " (" + std::to_string(AAX_StemFormatChannelCount(format)) + " channels)";
    }
}

std::string NumberText(double value)
{
    char text[64];
    // to_chars writes no terminating zero, so ptr marks the end of the string.
    const auto [ptr, ec] = std::to_chars(text, text + sizeof(text), value);
    return ec == std::errc() ? std::string(text, ptr) : std::string("?");
}

} // namespace dorvant_host
