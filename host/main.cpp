// dorvant-host: a command-line AAX host for the bundle the build makes.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Commands.h"
#include "HostError.h"

#ifndef DORVANT_HOST_DEFAULT_BUNDLE
// Applies only when the build does not define a path of its own.
#define DORVANT_HOST_DEFAULT_BUNDLE "DORVANT.aaxplugin"
#endif

namespace {

using dorvant_host::CommandTable;
using dorvant_host::HostError;

// The caller picks the stream: stdout when help was asked for, stderr when the command is missing.
// The list comes from CommandTable, so a new entry there shows up here without a change.
void PrintHelp(std::FILE* out)
{
    std::fprintf(out, "usage: dorvant-host [--bundle PATH] COMMAND [ARGUMENTS]\n\ncommands:\n");
    for (const auto& command : CommandTable()) {
        std::fprintf(out, "  %s %s\n      %s\n", command.name, command.usage, command.summary);
    }
    std::fprintf(out, "\n--bundle PATH loads another bundle than %s\n", DORVANT_HOST_DEFAULT_BUNDLE);
}

// Takes out the --bundle option, then hands the remaining words to the command named first. The
// value returned becomes the exit code of the process.
int Run(int argc, char** argv)
{
    dorvant_host::HostOptions options;
    options.bundlePath = DORVANT_HOST_DEFAULT_BUNDLE;

    // --bundle is accepted anywhere; everything else belongs to the command.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--bundle") {
            if (i + 1 >= argc) {
                throw HostError("--bundle needs a path", HostError::kUsage);
            }
            options.bundlePath = argv[++i];
        } else if (arg.rfind("--bundle=", 0) == 0) {
            options.bundlePath = arg.substr(9);
        } else {
            args.push_back(arg);
        }
    }
    // Catches \"--bundle=\" with nothing after it, which the loop accepts.
    if (options.bundlePath.empty()) {
        throw HostError("--bundle needs a path", HostError::kUsage);
    }

    if (args.empty()) {
        PrintHelp(stderr);
        return HostError::kUsage;
    }
    const std::string name = args.front();
    if (name == "help" || name == "--help" || name == "-h") {
        PrintHelp(stdout);
        return 0;
    }
    for (const auto& command : CommandTable()) {
        if (name == command.name) {
            // The command's own name is removed, so its parser sees only its arguments.
            args.erase(args.begin());
            return command.run(options, args);
        }
    }
    std::string known;
    for (const auto& command : CommandTable()) {
        known += known.empty() ? "" : ", ";
        known += command.name;
    }
    throw HostError("unknown command \"" + name + "\" (commands: " + known + ")", HostError::kUsage);
}

} // namespace

int main(int argc, char** argv)
{
    // A HostError brings its own exit code, which lets usage errors differ from other failures.
    // Other standard exceptions are reported as internal errors with code 1.
    try {
        return Run(argc, argv);
    } catch (const HostError& e) {
        std::fprintf(stderr, "dorvant-host: %s\n", e.what());
        return e.ExitCode();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvant-host: internal error: %s\n", e.what());
        return 1;
    }
}
