#pragma once

// A command's arguments, one at a time: plain words are files; "--option VALUE" and
// "--option=VALUE" are options, whose value is taken only when the command asks for it.

#include <optional>
#include <string>
#include <vector>

namespace dorvant_host {

class Arguments {
public:
    explicit Arguments(const std::vector<std::string>& args) : mArgs(args) {}

    // Moves to the next argument; false after the last.
    bool Next();
    bool IsOption() const { return mIsOption; }
    // The file, or the option's name without its "=VALUE".
    const std::string& Word() const { return mWord; }
    // The option's value, from "=VALUE" or the argument after it; throws a usage HostError.
    std::string Value();

private:
    const std::vector<std::string>& mArgs;
    std::size_t mNext = 0;
    bool mIsOption = false;
    std::string mWord;
    std::optional<std::string> mInlineValue;
};

} // namespace dorvant_host
