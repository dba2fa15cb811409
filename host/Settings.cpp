/*
 * Turns NAME=VALUE texts into parameter changes on an instance. ParseSetting only splits the text;
 * ApplySettings later looks the name up, has the value checked against the parameter it found and
 * sets it, since the range and whole-number rules are known only from the instance. Faults leave
 * as HostError.
 */
#include "Settings.h"

#include <cmath>

#include "HostError.h"
#include "HostInstance.h"
#include "Text.h"

namespace dorvant_host {

namespace {

// The value a setting asks for, checked against the parameter; throws HostError.
double SettingValue(const HostParameter& param, const Setting& setting)
{
    const std::string range = NumberText(param.minValue) + " to " + NumberText(param.maxValue);
    const auto value = ParseNumber(setting.value);
    if (!value) {
        throw HostError(setting.name + "=" + setting.value + ": not a number (" + param.name + " takes " + range + ")");
    }
    if (*value < param.minValue || *value > param.maxValue) {
        throw HostError(setting.name + "=" + setting.value + ": out of range (" + param.name + " takes " + range +
                        ")");
    }
    // Compared with its own floor, so 3, 3.0 and -2 pass while 2.5 is refused.
    if (param.discrete && *value != std::floor(*value)) {
        throw HostError(setting.name + "=" + setting.value + ": " + param.name + " takes a whole number from " + range);
    }
    return *value;
}

std::string ParameterNames(const HostInstance& instance)
{
    std::string names;
    for (const HostParameter& p : instance.Parameters()) {
        names += names.empty() ? "" : ", ";
        names += "\"" + p.name + "\"";
    }
    return names;
}

} // namespace

Setting ParseSetting(const std::string& text)
{
    // The first '=' splits, so A=B=C gives the name A and the value B=C. A= passes here with an
    // empty value, which ParseNumber turns down later.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        throw HostError("--set takes NAME=VALUE (got \"" + text + "\")", HostError::kUsage);
    }
    return {text.substr(0, eq), text.substr(eq + 1)};
}

void ApplySettings(HostInstance& instance, const std::vector<Setting>& settings)
{
    // Settings before a failing one stay applied.
    for (const Setting& setting : settings) {
        const HostParameter* param = instance.FindParameter(setting.name);
        if (param == nullptr) {
            throw HostError("unknown parameter \"" + setting.name + "\"; the parameters are " +
                            ParameterNames(instance));
        }
        instance.SetValue(*param, SettingValue(*param, setting));
    }
}

} // namespace dorvant_host
