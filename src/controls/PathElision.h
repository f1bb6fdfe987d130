#pragma once
// A path field that shows a long path shortened in the middle ("/home/…/CaptureData") while it
// is not being edited, with the whole path as its tooltip. The field's text stays the whole path.
class QLineEdit;
class QString;

void InstallMiddleElision(QLineEdit* edit);
// What the field shows while not focused: its text, elided in the middle to the width it has.
QString MiddleElidedText(const QLineEdit* edit);
