#pragma once

#include <string>
#include <vector>

namespace dorvant_host {

// What every command gets besides its own arguments.
struct HostOptions {
    std::string bundlePath;  // the bundle to load
};

// A command of dorvant-host. Each lives in one file under commands/ and is listed once in
// CommandList.h. [main thread]
struct Command {
    const char* name;
    const char* usage;    // its arguments, after the name
    const char* summary;  // one line for the help text
    int (*run)(const HostOptions& options, const std::vector<std::string>& args);
};

const std::vector<Command>& CommandTable();

} // namespace dorvant_host
