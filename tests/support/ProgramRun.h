#pragma once
// Running one of the tool's programs as a user does and keeping what it said.
#include <QString>
#include <QStringList>

namespace quenta_test {

struct ProgramRun {
    int exitCode = -1;  // -1: still running at the deadline (then killed), -2: crashed
    QString out;
    QString err;
};

ProgramRun RunProgram(const QString& program, const QStringList& args);

}  // namespace quenta_test
