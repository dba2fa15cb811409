#pragma once

#include <optional>
#include <string>

#include "AAX_Enums.h"

namespace dorvant_host {

// The whole text as a finite number, or nothing.
std::optional<double> ParseNumber(const std::string& text);
// The whole text as a decimal integer, or nothing.
std::optional<long long> ParseInteger(const std::string& text);

// "0x00010002 (stereo)"
std::string StemFormatText(AAX_EStemFormat format);
std::string Hex32(uint32_t value);
// A number in its shortest form that reads back the same ("4", "0.1", "-15").
std::string NumberText(double value);

} // namespace dorvant_host
