/*
 * Fetches each control text through a replaceable hook, kept in an atomic so that threads may
 * share it.
 */
#include "control_texts.h"

#include <atomic>

namespace {
std::atomic<ControlTextHook> g_hook{nullptr};
}

void SetControlTextHook(ControlTextHook hook) { g_hook.store(hook); }

QString ControlText(const char* english) {
    // Loaded once, so the test and the call see the same hook.
    ControlTextHook hook = g_hook.load();
    return hook ? hook(english) : QString::fromUtf8(english);
}
