#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

constexpr int UsageErrorStatus = 2;

constexpr std::string_view Usage =
    "Usage: mernot [OPTION]...\n"
    "A tiny note pad. It keeps its notes in Mernot.dat in the folder it is started from.\n"
    "\n"
    "  -C, --directory=FOLDER  keep the notes in FOLDER, not in the current folder\n"
    "  -h, --help              print this help and exit\n"
    "  -v, --version           print the version and exit\n"
    "\n"
    "The toolkit's own options, such as -display, -platform, -style or -session, are taken\n"
    "as every Qt program takes them.\n";

// The options Qt 6 takes from the command line of every widget program, each with one "-" or
// two, in its application objects and its X11 platform: those followed by a value, and those
// that stand alone.
constexpr std::array<std::string_view, 17> ToolkitOptionsWithValue = {
    "display",       "geometry",
    "icon",          "name",
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",
    "session",       "style",
    "stylesheet",    "title",
    "visual"};
constexpr std::array<std::string_view, 7> ToolkitFlags = {
    "dograb", "nograb", "qdebug", "qdevel", "reverse", "testability", "widgetcount"};
// Of those with a value, the ones the toolkit also takes as "-name=value".
constexpr std::array<std::string_view, 3> ToolkitOptionsWithAttachedValue = {"qmljsdebugger",
                                                                             "style", "stylesheet"};

template <size_t Size>
bool contains(const std::array<std::string_view, Size>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isOneOf(std::string_view argument, std::string_view shortName, std::string_view longName)
{
    return argument == shortName || argument == longName;
}

// The option's name without its one or two leading dashes.
std::string_view nameOf(std::string_view option)
{
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    return option;
}

CommandLineRequest finished(std::string output)
{
    CommandLineRequest request;
    request.startProgram = false;
    request.output = std::move(output);
    return request;
}

CommandLineRequest mistake(const std::string& what)
{
    CommandLineRequest request;
    request.startProgram = false;
    request.exitStatus = UsageErrorStatus;
    request.errors = "mernot: " + what + "\n" + std::string(Usage);
    return request;
}

CommandLineRequest unknown(std::string_view argument)
{
    const std::string_view what =
        argument.starts_with('-') ? "unknown option" : "unexpected argument";
    return mistake(std::string(what) + " '" + std::string(argument) + "'");
}

CommandLineRequest valueMissing(std::string_view option)
{
    return mistake("option '" + std::string(option) + "' needs a value");
}

// Reads the arguments one after the other into a request; the first that ends the program
// (help, version, a mistake) decides.
class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const char* const> arguments)
        : arguments_(arguments)
    {
    }

    CommandLineRequest read()
    {
        while (next_ < arguments_.size()) {
            if (std::optional<CommandLineRequest> end = readOne(arguments_[next_++]))
                return *end;
        }
        return request_;
    }

private:
    std::optional<CommandLineRequest> readOne(std::string_view argument)
    {
        // After "--" nothing is an option; and Mernot takes no other arguments.
        if (optionsEnded_)
            return mistake("unexpected argument '" + std::string(argument) + "'");
        if (argument == "--") {
            optionsEnded_ = true;
            return std::nullopt;
        }
        if (isOneOf(argument, "-h", "--help"))
            return finished(std::string(Usage));
        if (isOneOf(argument, "-v", "--version"))
            return finished("mernot " MERNOT_VERSION "\n");
        if (isOneOf(argument, "-C", "--directory"))
            return setFolder(argument, valueAfter());
        if (argument.starts_with("--directory="))
            return setFolder("--directory", argument.substr(argument.find('=') + 1));
        if (argument.starts_with("-C")) // the folder attached, as in -C/tmp
            return setFolder("-C", argument.substr(2));
        if (argument.size() < 2 || !argument.starts_with('-'))
            return unknown(argument);
        return readToolkitOption(argument);
    }

    std::optional<CommandLineRequest> setFolder(std::string_view option,
                                                std::optional<std::string_view> folder)
    {
        if (!folder || folder->empty())
            return valueMissing(option);
        request_.folder = *folder;
        return std::nullopt;
    }

    std::optional<CommandLineRequest> readToolkitOption(std::string_view argument)
    {
        const std::string_view name = nameOf(argument);
        if (contains(ToolkitFlags, name))
            return std::nullopt;
        if (const size_t equals = name.find('=');
            equals != std::string_view::npos &&
            contains(ToolkitOptionsWithAttachedValue, name.substr(0, equals)))
            return std::nullopt;
        if (!contains(ToolkitOptionsWithValue, name))
            return unknown(argument);
        const std::optional<std::string_view> value = valueAfter();
        if (!value)
            return valueMissing(argument);
        // The last of each counts, as it does for the toolkit.
        if (name == "platform")
            request_.platform = *value;
        else if (name == "display")
            request_.display = *value;
        else if (name == "session")
            request_.session = *value;
        return std::nullopt;
    }

    // The next argument, taken as the value of the option before it; none after the last.
    std::optional<std::string_view> valueAfter()
    {
        if (next_ >= arguments_.size())
            return std::nullopt;
        return arguments_[next_++];
    }

    std::span<const char* const> arguments_;
    size_t next_ = 0;
    bool optionsEnded_ = false;
    CommandLineRequest request_;
};

} // namespace

CommandLineRequest readCommandLine(std::span<const char* const> arguments)
{
    return ArgumentReader(arguments).read();
}
