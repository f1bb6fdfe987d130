// The agreement dialog: our own licence text, shown once per user and again on request.
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <string>

#include "Korvel_DlgResource.h"

// product serves both as the caption in the dialog and as the key under which the acceptance is
// stored. dialog stays null until the first Present and becomes null again if the owner destroys
// it.
struct KorvelEulaDlg {
    QPointer<QWidget> owner;
    QString product;
    QPointer<QDialog> dialog;
};

namespace {

const char* const kLicenceText =
    "By using this program you agree to the following terms.\n\n"
    "1. You may install and use the program on any number of computers to work with the sensor "
    "modules it is made for, and you may copy it for that purpose.\n\n"
    "2. The program is provided \"as is\", without warranty of any kind, express or implied, "
    "including fitness for a particular purpose. Parameters and firmware written with it change "
    "the behaviour of a module: check the result before you put a module into service.\n\n"
    "3. In no event shall the authors be liable for any damage arising from the use of the "
    "program, including lost data and damaged equipment.\n\n"
    "4. Firmware images and data obtained through the program remain under the terms on which "
    "they are supplied.";

const char* const kLicenceTextChinese =
    "使用本程序即表示您同意以下条款。\n\n"
    "1. 您可以在任意数量的计算机上安装和使用本程序，用于配合其所适用的传感器模块工作，"
    "并可为此目的复制本程序。\n\n"
    "2. 本程序按“原样”提供，不附带任何明示或暗示的保证，包括对特定用途适用性的保证。"
    "用本程序写入的参数和固件会改变模块的行为：在模块投入使用之前，请检查结果。\n\n"
    "3. 在任何情况下，作者均不对因使用本程序而造成的任何损失负责，包括数据丢失和设备损坏。\n\n"
    "4. 通过本程序获得的固件映像和数据，仍受其提供时所附条款的约束。";

// Read when a text is put into a widget. A dialog already built keeps its language, because
// Present reuses it.
bool g_chinese = false;

// Both arguments must be UTF-8. Strings with %1 let each language place the product name where its
// word order needs it.
QString Text(const char* english, const char* chinese) {
    return QString::fromUtf8(g_chinese ? chinese : english);
}

// Per user, not per program folder: one acceptance covers every copy the user runs.
QString AgreementStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quenta/agreements.ini";
}

// The slash makes the product a group in the INI file with one Accepted entry in it. Reading and
// writing both build the key here; if they differed, an acceptance would not be found again.
QString AcceptedKey(const QString& product) { return product + "/Accepted"; }

void StoreAccepted(const QString& product) {
    QSettings store(AgreementStorePath(), QSettings::IniFormat);
    store.setValue(AcceptedKey(product), true);
    store.sync();
}

// Builds the widgets once per dialog. Whether the agree button is visible is left to Present,
// since that can change between two showings.
QDialog* BuildDialog(KorvelEulaDlg& handle) {
    auto* dialog = new QDialog(handle.owner);
    dialog->setObjectName("EULADlg");
    dialog->setWindowTitle(handle.product + Text(" - Licence Agreement", " - 许可协议"));
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(Text("Licence agreement for %1", "%1 许可协议").arg(handle.product), dialog);
    auto* text = new QPlainTextEdit(Text(kLicenceText, kLicenceTextChinese), dialog);
    text->setObjectName("EULAText");
    text->setReadOnly(true);
    text->setAccessibleName(Text("Licence agreement text", "许可协议正文"));
    text->setMinimumSize(440, 260);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* agree = buttons->addButton(Text("I Agree", "我同意"), QDialogButtonBox::AcceptRole);
    // Present looks the button up by this name, so the two strings must stay the same.
    agree->setObjectName("EULAAgree");
    // The standard Close button has the reject role, so pressing it arrives at the rejected signal
    // below and stores nothing.
    buttons->addButton(QDialogButtonBox::Close)->setObjectName("EULAClose");
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(buttons);
    // A copy for the lambda, so the connection does not depend on the handle's address.
    const QString product = handle.product;
    // The acceptance is written before the dialog closes, so code that reacts to the closing
    // already finds it in the store.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, product] {
        StoreAccepted(product);
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return dialog;
}

// Closing only hides the dialog, so later calls show the same one again. It is rebuilt when the
// owner has destroyed it in the meantime.
void Present(KorvelEulaDlg& handle) {
    if (!handle.dialog)
        handle.dialog = BuildDialog(handle);
    auto* agree = handle.dialog->findChild<QPushButton*>("EULAAgree");
    // Someone who has already agreed can still read the text, but sees just the Close button.
    if (agree)
        agree->setVisible(!Korvel_EULADlg_IsAccepted(handle.product.toUtf8().constData()));
    // open() is window-modal without a nested event loop: the caller goes on at once.
    handle.dialog->open();
    handle.dialog->raise();
}

}  // namespace

// Opens the store on every call instead of caching the answer, so an acceptance from another
// running copy can be seen as well. A product without an entry counts as not accepted.
bool Korvel_EULADlg_IsAccepted(const char* productCaption) {
    if (!productCaption)
        return false;
    QSettings store(AgreementStorePath(), QSettings::IniFormat);
    return store.value(AcceptedKey(QString::fromUtf8(productCaption)), false).toBool();
}

// Creates no window yet; the dialog is built when it is first shown. The caller owns the handle
// and ends it with Korvel_EULADlg_Destroy, even if the owner widget has gone before.
KORVEL_EULA_DLG Korvel_EULADlg_Create(QWidget* owner, const char* productCaption, void* /*reserved*/) {
    auto* handle = new KorvelEulaDlg;
    handle->owner = owner;
    handle->product = QString::fromUtf8(productCaption ? productCaption : "");
    return handle;
}

// 0 stands for a null handle as well as for an agreement accepted earlier. 1 says that the dialog
// was opened, not that the user agreed; that answer comes later from Korvel_EULADlg_IsAccepted.
int Korvel_EULADlg_CheckShowEULA(KORVEL_EULA_DLG dlg) {
    if (!dlg || Korvel_EULADlg_IsAccepted(dlg->product.toUtf8().constData()))
        return 0;
    Present(*dlg);
    return 1;
}

int Korvel_EULADlg_Show(KORVEL_EULA_DLG dlg, int showCommand) {
    if (!dlg)
        return 0;
    // Hiding succeeds even if no dialog was ever built, and it does not touch the stored
    // acceptance.
    if (showCommand == 0) {
        if (dlg->dialog)
            dlg->dialog->hide();
        return 1;
    }
    Present(*dlg);
    return 1;
}

void Korvel_EULADlg_Destroy(KORVEL_EULA_DLG dlg) {
    if (!dlg)
        return;
    delete dlg->dialog.data();  // null when the owner already took it down
    delete dlg;
}

int DllPreTranslateMessage(QObject* /*receiver*/, QEvent* /*event*/) { return 0; }

void Korvel_DlgResource_SetChinese(bool chinese) { g_chinese = chinese; }

bool Korvel_DlgResource_IsChinese() { return g_chinese; }
