// Where the start-up time goes: with VORLA_STARTUP_TIMES set in the
// environment, each step of the start writes one line to standard error with
// the seconds since the process began (libraries and all) and the processor
// seconds used so far, all threads together. Without it nothing is written.
#pragma once

void MarkStartupStep(const char* step);
