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

// Per user, not per program folder: one acceptance covers every copy the user runs.
QString AgreementStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/quenta/agreements.ini";
}

QString AcceptedKey(const QString& product) { return product + "/Accepted"; }

void StoreAccepted(const QString& product) {
    QSettings store(AgreementStorePath(), QSettings::IniFormat);
    store.setValue(AcceptedKey(product), true);
    store.sync();
}

QDialog* BuildDialog(KorvelEulaDlg& handle) {
    auto* dialog = new QDialog(handle.owner);
    dialog->setObjectName("EULADlg");
    dialog->setWindowTitle(handle.product + " - Licence Agreement");
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(QString("Licence agreement for %1").arg(handle.product), dialog);
    auto* text = new QPlainTextEdit(QString::fromUtf8(kLicenceText), dialog);
    text->setObjectName("EULAText");
    text->setReadOnly(true);
    text->setAccessibleName("Licence agreement text");
    text->setMinimumSize(440, 260);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* agree = buttons->addButton("I Agree", QDialogButtonBox::AcceptRole);
    agree->setObjectName("EULAAgree");
    buttons->addButton(QDialogButtonBox::Close)->setObjectName("EULAClose");
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(buttons);
    const QString product = handle.product;
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, product] {
        StoreAccepted(product);
        dialog->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return dialog;
}

void Present(KorvelEulaDlg& handle) {
    if (!handle.dialog)
        handle.dialog = BuildDialog(handle);
    auto* agree = handle.dialog->findChild<QPushButton*>("EULAAgree");
    if (agree)
        agree->setVisible(!Korvel_EULADlg_IsAccepted(handle.product.toUtf8().constData()));
    // open() is window-modal without a nested event loop: the caller goes on at once.
    handle.dialog->open();
    handle.dialog->raise();
}

}  // namespace

bool Korvel_EULADlg_IsAccepted(const char* productCaption) {
    if (!productCaption)
        return false;
    QSettings store(AgreementStorePath(), QSettings::IniFormat);
    return store.value(AcceptedKey(QString::fromUtf8(productCaption)), false).toBool();
}

KORVEL_EULA_DLG Korvel_EULADlg_Create(QWidget* owner, const char* productCaption, void* /*reserved*/) {
    auto* handle = new KorvelEulaDlg;
    handle->owner = owner;
    handle->product = QString::fromUtf8(productCaption ? productCaption : "");
    return handle;
}

int Korvel_EULADlg_CheckShowEULA(KORVEL_EULA_DLG dlg) {
    if (!dlg || Korvel_EULADlg_IsAccepted(dlg->product.toUtf8().constData()))
        return 0;
    Present(*dlg);
    return 1;
}

int Korvel_EULADlg_Show(KORVEL_EULA_DLG dlg, int showCommand) {
    if (!dlg)
        return 0;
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
