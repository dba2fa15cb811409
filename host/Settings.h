#pragma once

// --set NAME=VALUE: parameter values given on the command line in the parameter's own units.

#include <string>
#include <vector>

namespace dorvant_host {

class HostInstance;

struct Setting {
    std::string name;
    std::string value;
};

// NAME=VALUE as given to --set; throws a usage HostError otherwise.
Setting ParseSetting(const std::string& text);

// Sets each value on its host parameter, in order, after checking it against the parameter's range
// (and whole numbers for discrete parameters); throws HostError naming the fault, and for an unknown
// name listing the names there are.
void ApplySettings(HostInstance& instance, const std::vector<Setting>& settings);

} // namespace dorvant_host
