#pragma once

#include <span>
#include <string>

// What the arguments ask for. They are read before the toolkit starts, so that the help, the
// version and a mistyped option need no display.
struct CommandLineRequest {
    // True: go on and start the note pad; the other members are then empty. False: print
    // output and errors and end with exitStatus.
    bool startProgram = true;
    int exitStatus = 0;
    std::string output; // for standard output
    std::string errors; // for standard error
};

// Reads the arguments that follow the program's name. -h/--help prints the usage and
// -v/--version the version, both ending with status 0; the first of them wins. Besides those
// only "-session ID" passes, which the toolkit takes when a session manager restarts the
// program. Anything else prints what is wrong and the usage to standard error, status 2.
CommandLineRequest readCommandLine(std::span<const char* const> arguments);
