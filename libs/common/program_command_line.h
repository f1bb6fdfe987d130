#pragma once
// The programs' command lines answered in one way: -h/--help and -v/--version print to standard
// output and end with 0; an unknown option, a missing value or a value the program refuses is
// one line on standard error and exit code 2. Works before any application object exists, so a
// window program answers --help without a display (the manual pages are made from it at build time).
#include <QCommandLineParser>
#include <QString>
#include <optional>

constexpr int kExitBadCommandLine = 2;

class CProgramCommandLine {
public:
    // program: the name shown in the usage line and the messages; version: the program's version.
    CProgramCommandLine(QString program, QString version, const QString& description);

    QCommandLineParser& Parser() { return m_parser; }

    // Parses argv. Empty: go on with the parsed options; otherwise the exit code, after the help,
    // the version or the error has been printed.
    std::optional<int> Parse(int argc, char** argv);

    // "<program>: <message> (see --help)" on standard error; returns kExitBadCommandLine.
    int Refuse(const QString& message) const;

    QString HelpText() const;
    // "quenta-sim 1.0.0 (Qt 6.4.2)": the program's version and the Qt it runs on.
    QString VersionText() const;

private:
    QString m_program;
    QString m_version;
    QCommandLineParser m_parser;
    QCommandLineOption m_help{{"h", "help"}, "Displays this help and exits."};
    QCommandLineOption m_versionOption{{"v", "version"}, "Displays the program's version and the Qt version, and exits."};
};
