// Every window of the tool in Chinese: no text a user sees or a screen reader reads may be made of
// Latin letters only, unless it is a unit, a number, a port path or a product name.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>

#include <set>

#include "AboutDlg.h"
#include "CColorStatic.h"
#include "DataProcessDlg.h"
#include "DownloadDlg.h"
#include "ObjectInfoDlg.h"
#include "ParamSettingDlg.h"
#include "SaturateCalibrationDlg.h"
#include "SensingGeneratorDlg.h"
#include "WaveWnd.h"
#include "shell_fixture.h"

namespace {

using Dlg = CKorvel_Quenta_ToolDlg;

// Texts that may stay Latin: numbers and hexadecimal, units, port paths and other paths, and
// the names of the product, the toolkit and the partitions.
bool AllowedLatin(const QString& text) {
    // The hexadecimal form comes first: otherwise the number form would take the 0 of "0x1F" and
    // leave "x1F" behind. Units need word boundaries, so "5 m" is removed completely, while "5m"
    // loses only its 5 and the m counts as English.
    static const QRegularExpression allowed(
        "0x[0-9A-Fa-f]+|[-+]?\\d+(?:[.,:]\\d+)*%?|/\\S*|\\bCOM\\d+\\b|"
        "\\b(?:dB|m|s|ms|KBps|kHz|Hz|MB|KB|byte|bytes|bin|Tamsen-Pradix_TOOL|Qt|App\\d*|T0|v[\\d.]*|"
        "[A-Z]{1,3}\\d{6,})\\b");
    QString rest = text;
    rest.remove(allowed);
    // What is left after the removal decides: "-12.5 dB" leaves a blank and passes, "Range 5 m"
    // leaves "Range" and fails.
    return !rest.contains(QRegularExpression("[A-Za-z]"));
}

bool HasChinese(const QString& text) {
    // One character in this range is enough, so Chinese text around a Latin name passes without a
    // look at the allowed list.
    for (const QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) return true;
    return false;
}

// Gathers failures over all windows instead of stopping at the first. The set keeps one entry for
// a text met again at the same place, as happens when the main window is walked once per page.
class Walk {
public:
    void Check(const QString& where, QString text) {
        // An ampersand marks a shortcut letter and could split an allowed word, so it goes before
        // the patterns are tried.
        text.remove('&');
        text = text.simplified();
        if (text.isEmpty() || HasChinese(text) || AllowedLatin(text)) return;
        failures.insert(where.toStdString() + ": \"" + text.toStdString() + "\"");
    }
    // The window and every visible widget in it.
    void Window(QWidget* root) {
        ASSERT_NE(root, nullptr);
        const QString name = root->objectName();
        Check(name + " title", root->windowTitle());
        // findChildren goes down through all levels but leaves out the root, which is added so
        // that its own tooltip and accessible texts are checked too.
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            // Widgets on a hidden page are skipped, so a page has to be opened before the walk for
            // its texts to count.
            if (!w->isVisible()) continue;
            const QString where = name + "/" + (w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName());
            Check(where + " accessible name", w->accessibleName());
            Check(where + " accessible description", w->accessibleDescription());
            Check(where + " tooltip", w->toolTip());
            if (auto* label = qobject_cast<QLabel*>(w)) Check(where, label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(w)) Check(where, button->text());
            if (auto* group = qobject_cast<QGroupBox*>(w)) Check(where, group->title());
            if (auto* edit = qobject_cast<QLineEdit*>(w)) Check(where + " placeholder", edit->placeholderText());
            if (auto* text = qobject_cast<QPlainTextEdit*>(w)) Check(where, text->toPlainText());
            // Checked line by line, because a single Chinese character anywhere would otherwise
            // excuse every English line of the text.
            if (auto* text = qobject_cast<QTextEdit*>(w))
                for (const QString& line : text->toPlainText().split('\n')) Check(where, line);
            // A closed list shows just its current entry; the others are read from the items.
            if (auto* list = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < list->count(); ++i) Check(where + " item", list->itemText(i));
            if (auto* coloured = qobject_cast<CColorStatic*>(w)) Check(where, coloured->AccessibleText());
            if (auto* chart = qobject_cast<CWaveWnd*>(w))
                for (const std::string& label : chart->GetLabelTexts()) Check(where + " label", QString::fromStdString(label));
        }
    }
    std::set<std::string> failures;
};

}  // namespace

TEST_F(ShellWindowTest, EveryWindowInChineseHasNoEnglishText) {
    StartSensor();
    WriteConfig("<AppConfig Language=\"CHS\"/>");
    // The language must be in the config before the window is built.
    Open();
    Walk walk;
    ClickConnect();
    ASSERT_TRUE(WaitUntil([&] { return Connected(); }));
    for (int id : {Dlg::IDC_PAGE_PARAM, Dlg::IDC_PAGE_REALTIME, Dlg::IDC_PAGE_CAPTURE, Dlg::IDC_PAGE_FIRMWARE}) {
        QTest::mouseClick(Button(id), Qt::LeftButton);
        QTest::qWait(200);
        walk.Window(window.get());
    }
    window->ShowAbout();
    walk.Window(window->AboutWindow());
    QTest::mouseClick(window->AboutWindow()->findChild<QPushButton*>("AboutLicence"), Qt::LeftButton);
    // The licence dialog is looked up as a child of the main window. If the click did not open it,
    // the null pointer fails the assertion in Window.
    walk.Window(window->findChild<QDialog*>("EULADlg"));

    // These dialogs are shown without a nested event loop, so the test goes on. Being local, they
    // are destroyed before TearDown deletes their parent window, which therefore does not delete
    // them a second time.
    CSensingGeneratorDlg generation(window.get(), window->Device(), 0.7, 2.0, 2.0);
    generation.show();
    walk.Window(&generation);
    CSaturateCalibrationDlg saturation(window.get(), window->Device());
    saturation.show();
    walk.Window(&saturation);

    // Qt's own dialogs in the chosen language.
    QMessageBox box(QMessageBox::Information, "", "", QMessageBox::Ok | QMessageBox::Cancel, window.get());
    // The name is set here so that a failure says which dialog it came from.
    box.setObjectName("MessageBox");
    box.show();
    walk.Window(&box);
    QFileDialog files(window.get());
    files.setObjectName("FileDialog");
    // A native dialog has no Qt child widgets to walk, so Qt's own version is asked for.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.show();
    walk.Window(&files);

    std::string all;
    for (const std::string& f : walk.failures) all += "\n  " + f;
    EXPECT_TRUE(walk.failures.empty()) << walk.failures.size() << " texts in English:" << all;
}
