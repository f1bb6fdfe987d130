#pragma once
// SIGINT and SIGTERM (Ctrl+C, a test bench ending a run) do not end the process on the spot: they
// set a flag that the running command looks at, so it closes its file and returns the sensor to
// function mode before exiting with the "interrupted" status.
#include <atomic>

void InstallCliInterruptHandlers();
// Raised once a signal arrived; long commands pass it as their stop flag.
const std::atomic<bool>& CliInterruptFlag();
bool CliInterrupted();
