/*
 * Builds a dialog that shows facts about the program as selectable text, with a button that opens
 * the licence agreement and one that closes the window. The constructor gathers the facts into one
 * string, which the label, its accessible description and Facts() then share.
 */
#include "AboutDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogTexts.h"
#include "Korvel_Common.h"
#include "StringTable.h"
#include "UiTexts.h"

namespace {
// The window title is cut from this string. Removing '&' first turns "(&A)" into "(A)", which the
// last removal then matches.
constexpr int kAboutStringId = 101;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* owner, KORVEL_EULA_DLG agreement) : QDialog(owner) {
    setObjectName("AboutDlg");
    // "About(&A)..." without its mnemonic and dots.
    setWindowTitle(LoadStringById(kAboutStringId).remove(QLatin1Char('&')).remove(QLatin1String("...")).remove(QLatin1String("(A)")));
    CBaseStringW folder;
    GetProgramPathW(0, folder);
    m_facts = QStringList{QString("%1 v%2").arg(LoadDialogText(dlg::kMainWindow, dlg::kCaption),
                                                QCoreApplication::applicationVersion()),
                          TranslateUiText("Qt version: %1").arg(QString::fromLatin1(qVersion())),
                          TranslateUiText("Program folder: %1").arg(QDir::toNativeSeparators(QString::fromStdString(folder)))}
                  .join(QLatin1Char('\n'));
    auto* layout = new QVBoxLayout(this);
    auto* facts = new QLabel(m_facts, this);
    facts->setObjectName("AboutFacts");
    facts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts->setAccessibleName(windowTitle());
    facts->setAccessibleDescription(m_facts);
    layout->addWidget(facts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* licence = buttons->addButton(TranslateUiText("Licence Agreement..."), QDialogButtonBox::ActionRole);
    licence->setObjectName("AboutLicence");
    // The handle is captured by value and used at each click, so it must stay valid as long as
    // this window can be clicked.
    connect(licence, &QPushButton::clicked, this, [agreement] { Korvel_EULADlg_Show(agreement, 5); });
    // Close has the reject role, so its click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CAboutDlg::Facts() const { return m_facts; }
