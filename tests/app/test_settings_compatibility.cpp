// A settings file written elsewhere (hexadecimal colours in capitals, Windows paths) passes a run
// of the tool without being rewritten, and its paths become folders that exist here.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

#include "DataProcessDlg.h"
#include "DownloadDlg.h"
#include "shell_fixture.h"

namespace {

// Every colour value of the file with its hexadecimal letters in capitals.
QByteArray WithCapitalColours(QByteArray xml) {
    // The pattern takes eight hexadecimal digits in small letters; the prefix is put back as it
    // was, so 0xff000000 becomes 0xFF000000.
    QString text = QString::fromUtf8(xml);
    const QRegularExpression colour("0x[0-9a-f]{8}");
    QString out;
    // End of the text already copied: what lies between two matches goes over unchanged, and the
    // rest after the last match is added on return.
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : colour.globalMatch(text)) {
        out += text.mid(last, m.capturedStart() - last) + "0x" + m.captured().mid(2).toUpper();
        last = m.capturedEnd();
    }
    return (out + text.mid(last)).toUtf8();
}

// Sets one attribute in the first tag that begins with the element's name. The value goes in as it
// is, so it must not hold quotes or other characters that XML wants escaped.
QByteArray WithAttribute(QByteArray xml, const QByteArray& element, const QByteArray& name, const QByteArray& value) {
    const qsizetype at = xml.indexOf("<" + element);
    EXPECT_GE(at, 0) << element.toStdString();
    const qsizetype end = xml.indexOf('>', at);
    QByteArray tag = xml.mid(at, end - at);
    const QRegularExpression existing(QString::fromLatin1(" " + name + "=\"[^\"]*\""));
    // An old value has to go first, since XML forbids the same attribute twice in a tag.
    tag = QString::fromUtf8(tag).remove(existing).toUtf8();
    // The slash of a self-closing tag comes off so that the attribute lands before it, and is put
    // back below.
    if (tag.endsWith('/')) tag.chop(1);
    tag = tag.trimmed() + " " + name + "=\"" + value + "\" ";
    if (xml.at(end - 1) == '/') tag += '/';
    return xml.left(at) + tag + xml.mid(end);
}

}  // namespace

TEST_F(ShellWindowTest, SettingsFromAnotherSystemStayByteForByteAndGiveUsableFolders) {
    Open();
    Close();  // a first run writes every page's section with its defaults
    const QByteArray defaults = ReadConfig();
    ASSERT_TRUE(defaults.contains("0xff000000")) << defaults.toStdString();

    const QString programFolder = QDir(home.path()).absolutePath();
    // Relative paths start at the program folder, backslashes read as separators. A drive or share
    // gives the CaptureData folder for captures and the bare program folder for the image, and
    // leaves a note in the log.
    const struct {
        const char* name;
        QByteArray savePath, imagePath;
        QString expectedSavePath, expectedImagePath;
        bool logged;
    } cases[] = {
        {"relative Windows paths", ".\\CaptureData", ".\\Firmware\\app.bin", programFolder + "/CaptureData",
         programFolder + "/Firmware/app.bin", false},
        {"absolute paths of a Windows machine", "D:\\Data", "D:\\Firmware\\app.bin", programFolder + "/CaptureData",
         programFolder, true},
        {"a share of a Windows network", "\\\\server\\radar", "\\\\server\\radar\\app.bin",
         programFolder + "/CaptureData", programFolder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray written = WithCapitalColours(defaults);
        written = WithAttribute(written, "DataProcess", "SaveFilePath", c.savePath);
        written = WithAttribute(written, "Download", "DownloadFilePath", c.imagePath);
        WriteConfig(written);

        Open();
        EXPECT_EQ(window->CapturePage()->findChild<QLineEdit*>("savePathEdit")->text(), c.expectedSavePath);
        EXPECT_EQ(window->FirmwareWindow()->findChild<QLineEdit*>("DownloadFilePath")->text(), c.expectedImagePath);
        QFile log(QString::fromStdString(window->LogFilePath()));
        Close();
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll().contains("belongs to another system"), c.logged);
        // Compared byte by byte, so colours turned back to small letters would fail too.
        EXPECT_EQ(ReadConfig(), written) << "the run rewrote the file";
    }
}
