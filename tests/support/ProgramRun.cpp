/*
 * Runs a program to its end and hands back its exit code and both output streams, decoded as
 * UTF-8.
 */
#include "ProgramRun.h"

#include <QProcess>

namespace quenta_test {

ProgramRun RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    ProgramRun run;
    // Also false when the program could not be started, which leaves exitCode at -1 and both texts
    // empty.
    if (!process.waitForFinished(60000)) {
        process.kill();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace quenta_test
