#include "app/program.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A reader that leaves a FIFO named Mernot.dat must fail the save, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    return runProgram(argc, argv);
}
