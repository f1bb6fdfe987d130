#pragma once
// The controls' user-visible texts pass through one hook so the application can route them to its
// string table (current language). Without a hook the English text is used as it stands.
#include <QString>

using ControlTextHook = QString (*)(const char* english);

void SetControlTextHook(ControlTextHook hook);
QString ControlText(const char* english);
