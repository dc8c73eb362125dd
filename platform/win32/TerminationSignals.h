// SIGTERM and SIGINT as requests to close: counted here, never ending the
// process by themselves, so that the program can ask first and a second
// request can end a question that nobody answers.
#pragma once

// Installs the handlers (idempotent); before SDL starts, which then keeps its own away.
void CatchTerminationSignals();
// Requests received since start.
unsigned TerminationRequests();
