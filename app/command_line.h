#pragma once

#include <span>
#include <string>

// What the arguments ask for. They are read before the toolkit starts, so that the help, the
// version and a mistyped option need no display.
struct CommandLineRequest {
    // True: go on and start the note pad with the values below. False: print output and
    // errors and end with exitStatus.
    bool startProgram = true;
    int exitStatus = 0;
    std::string output; // for standard output
    std::string errors; // for standard error

    std::string folder;   // -C/--directory: where the notes are; empty for the current folder
    std::string platform; // the toolkit's -platform, or empty
    std::string display;  // the toolkit's -display, or empty
    std::string session;  // the toolkit's -session: a session manager restarts the program
};

// Reads the arguments that follow the program's name. -h/--help prints the usage and
// -v/--version the version, both ending with status 0; the first of them wins. -C FOLDER,
// -CFOLDER, --directory FOLDER or --directory=FOLDER names the folder of the notes. "--" ends
// the options; no argument may follow it, as the program takes none but options. The toolkit's own
// options, as the toolkit itself takes them, pass with their values for it to act on
// (-display, -name, -platform, -style, -reverse, -session and the others). Anything else,
// or an option without the value it needs, prints what is wrong and the usage to standard
// error, status 2.
CommandLineRequest readCommandLine(std::span<const char* const> arguments);
