/*
 * Expands the command list twice, first into function declarations and then into the rows of a
 * static table, so a command added to the list appears in both.
 */
#include "Commands.h"

namespace dorvant_host {

#define DORVANT_HOST_COMMAND(function, name, usage, summary) \
    int function(const HostOptions& options, const std::vector<std::string>& args);
#include "CommandList.h"
#undef DORVANT_HOST_COMMAND

const std::vector<Command>& CommandTable()
{
    static const std::vector<Command> table = {
#define DORVANT_HOST_COMMAND(function, name, usage, summary) {name, usage, summary, &function},
#include "CommandList.h"
#undef DORVANT_HOST_COMMAND
    };
    return table;
}

} // namespace dorvant_host
