// The program's command line on Windows: read once from the process, and what it asks for
// started: the frame log, the timed run. Windows-only; the options are read by portable code
// (app/command_line.cpp).
#pragma once

#include "app/command_line.h"

// Reads the command line and starts what it asks for. A malformed option of ours is reported
// (on the console when Debug is on, otherwise in an "Error" box) and false returned: the program
// then ends. A log file that cannot be created is reported the same way, except in a timed run
// (--seconds), whose problems go to standard error instead of a box; the run goes on without the
// log. options receives what was read, for the steps that start later.
bool ApplyCommandLine(CommandLineOptions& options);
