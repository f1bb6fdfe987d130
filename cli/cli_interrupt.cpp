/*
 * Turns SIGINT and SIGTERM into one process-wide flag for commands to poll; nothing here clears
 * it, so an interrupted run stays interrupted.
 */
#include "cli_interrupt.h"

#include <csignal>

namespace {
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

extern "C" void OnInterrupt(int) { g_interrupted.store(true); }
}  // namespace

void InstallCliInterruptHandlers() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

const std::atomic<bool>& CliInterruptFlag() { return g_interrupted; }

bool CliInterrupted() { return g_interrupted.load(); }
