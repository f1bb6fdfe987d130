/*
 * Turns argv into either parsed options or an exit code, printing help, version or error on the
 * way. Options of the program's own have to be added through Parser() before Parse is called.
 * Errors are looked at first, then help, then version, so --help beside an unknown option still
 * ends as a refusal.
 */
#include "program_command_line.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

CProgramCommandLine::CProgramCommandLine(QString program, QString version, const QString& description)
    : m_program(std::move(program)), m_version(std::move(version)) {
    m_parser.setApplicationDescription(description);
    m_parser.addOption(m_help);
    m_parser.addOption(m_versionOption);
}

std::optional<int> CProgramCommandLine::Parse(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() only reports an error, where process() would print it and end the program itself.
    if (!m_parser.parse(arguments)) {
        QString error = m_parser.errorText();
        // Refuse puts " (see --help)" behind the text, so a closing full stop would land in
        // mid-sentence.
        if (error.endsWith('.'))
            error.chop(1);
        return Refuse(error);
    }
    if (m_parser.isSet(m_help)) {
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (m_parser.isSet(m_versionOption)) {
        std::printf("%s\n", VersionText().toLocal8Bit().constData());
        return 0;
    }
    return std::nullopt;
}

int CProgramCommandLine::Refuse(const QString& message) const {
    std::fprintf(stderr, "%s: %s (see --help)\n", m_program.toLocal8Bit().constData(),
                 message.toLocal8Bit().constData());
    return kExitBadCommandLine;
}

QString CProgramCommandLine::HelpText() const {
    QString text = m_parser.helpText();
    // Without an application object the parser cannot know the program's name; with one it would
    // show the full path it was started by, which has no place in a manual page either.
    const QString placeholder = QCoreApplication::instance() ? QCoreApplication::arguments().value(0)
                                                             : QStringLiteral("<executable_name>");
    // With an empty placeholder the pattern would be just "Usage: " and the name would be put in
    // front of whatever follows it.
    if (!placeholder.isEmpty())
        text.replace("Usage: " + placeholder, "Usage: " + m_program);
    return text;
}

QString CProgramCommandLine::VersionText() const {
    // The three-argument form replaces in one pass, so a "%2" within the program's name stays as
    // it is.
    return QString("%1 %2 (Qt %3)").arg(m_program, m_version, QString::fromLatin1(qVersion()));
}
