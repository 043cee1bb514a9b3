#pragma once

// Reads the command line, then starts the note pad: the application object, the note window
// with its notes, and the event loop. Returns the exit status: 0, 1 when there is no display
// to show the window on or the folder of the notes cannot be reached, 2 for a wrong command
// line.
int runProgram(int argc, char** argv);
