#pragma once

#include <stdexcept>
#include <string>

namespace dorvant_host {

// A failure to report to the user: the message says what went wrong in their terms. main prints
// it and exits with the code.
class HostError : public std::runtime_error {
public:
    static constexpr int kFailure = 1;
    static constexpr int kUsage = 2;

    explicit HostError(const std::string& message, int exitCode = kFailure)
        : std::runtime_error(message), mExitCode(exitCode)
    {
    }
    int ExitCode() const { return mExitCode; }

private:
    int mExitCode;
};

} // namespace dorvant_host
