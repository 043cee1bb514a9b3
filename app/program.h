#pragma once

// Starts the note pad: the application object, the note window with its notes, and the
// event loop. Returns the exit status.
int RunProgram(int argc, char** argv);
