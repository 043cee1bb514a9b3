#include "app/command_line.h"

#include <string_view>

namespace {

constexpr int UsageErrorStatus = 2;

constexpr std::string_view Usage =
    "Usage: mernot [OPTION]\n"
    "A tiny note pad. It keeps its notes in Mernot.dat in the folder it is started from.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -v, --version  print the version and exit\n";

bool isOneOf(std::string_view argument, std::string_view shortName, std::string_view longName)
{
    return argument == shortName || argument == longName;
}

CommandLineRequest finished(std::string output)
{
    return {.startProgram = false, .exitStatus = 0, .output = std::move(output), .errors = {}};
}

CommandLineRequest mistake(std::string_view argument)
{
    const std::string_view what =
        argument.starts_with('-') ? "unknown option" : "unexpected argument";
    std::string errors = "mernot: " + std::string(what) + " '" + std::string(argument) + "'\n";
    errors += Usage;
    return {.startProgram = false,
            .exitStatus = UsageErrorStatus,
            .output = {},
            .errors = std::move(errors)};
}

} // namespace

CommandLineRequest readCommandLine(std::span<const char* const> arguments)
{
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        if (isOneOf(argument, "-h", "--help"))
            return finished(std::string(Usage));
        if (isOneOf(argument, "-v", "--version"))
            return finished("mernot " MERNOT_VERSION "\n");
        // The session's identifier is the toolkit's business; it takes it from the arguments.
        if (isOneOf(argument, "-session", "--session") && index + 1 < arguments.size()) {
            ++index;
            continue;
        }
        return mistake(argument);
    }
    return {};
}
