#pragma once
// Texts the tool shows that have no number in the string table (the numeric edit's balloons, a few
// page messages), looked up by their English text in the selected interface language.
#include <QString>

// The English text itself when the interface is English or the text is unknown.
QString TranslateUiText(const char* english);

// The message of a capture or save file that could not be written to the end.
QString CaptureWriteFailedText(const QString& path, const QString& error, unsigned long long bytesWritten);
// The message of a run whose switch to engineering mode failed; failure says how
// ("refused 0x0012 with status 0x0001").
QString EngineeringModeFailedText(const QString& failure);
