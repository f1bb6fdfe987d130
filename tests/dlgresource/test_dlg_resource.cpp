/*
 * Drives the agreement dialog, the self-closing message box and the waiting dialog through their
 * C-style handles and checks the Qt widgets behind them. Each test creates a handle on an owner
 * widget, calls the show functions, then looks up the resulting widget among the owner's children
 * by object name. That lookup also shows when a widget is gone after its handle is destroyed.
 * Agreement state is kept per product name and outlives the handle, so the agreement tests use
 * different names.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "Korvel_DlgResource.h"
#include "TestWaits.h"

namespace {

// Gives nullptr when the owner has no such dialog, which the tests use to check that none was
// created or that it was destroyed.
QDialog* EulaDialogOf(QWidget* owner) { return owner->findChild<QDialog*>("EULADlg"); }

TEST(DlgResourceAgreement, ShownOnceUntilAcceptedThenOnlyOnRequest) {
    QWidget owner;
    owner.show();
    const char* product = "Agreement_Test_Product";
    // Precondition: a product name that had already been accepted would make the check below show
    // nothing.
    ASSERT_FALSE(Korvel_EULADlg_IsAccepted(product));

    KORVEL_EULA_DLG first = Korvel_EULADlg_Create(&owner, product, nullptr);
    EXPECT_EQ(Korvel_EULADlg_CheckShowEULA(first), 1);
    QDialog* dialog = EulaDialogOf(&owner);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowTitle().contains(product));
    auto* agree = dialog->findChild<QPushButton*>("EULAAgree");
    ASSERT_NE(agree, nullptr);
    QTest::mouseClick(agree, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(Korvel_EULADlg_IsAccepted(product));
    Korvel_EULADlg_Destroy(first);
    EXPECT_EQ(EulaDialogOf(&owner), nullptr);

    // A later run: nothing is shown by the check, the About request still shows the text.
    KORVEL_EULA_DLG later = Korvel_EULADlg_Create(&owner, product, nullptr);
    EXPECT_EQ(Korvel_EULADlg_CheckShowEULA(later), 0);
    EXPECT_EQ(EulaDialogOf(&owner), nullptr);
    // 5 shows the dialog and 0 hides it, whether or not the agreement was accepted.
    EXPECT_EQ(Korvel_EULADlg_Show(later, 5), 1);
    dialog = EulaDialogOf(&owner);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Asks whether the button would be visible along with its dialog. An agreement that is only
    // being reread offers nothing to accept.
    EXPECT_FALSE(dialog->findChild<QPushButton*>("EULAAgree")->isVisibleTo(dialog));
    EXPECT_EQ(Korvel_EULADlg_Show(later, 0), 1);
    EXPECT_FALSE(dialog->isVisible());
    Korvel_EULADlg_Destroy(later);
}

TEST(DlgResourceAgreement, ClosingWithoutAgreeingAsksAgainAndOwnerMayGoFirst) {
    const char* product = "Agreement_Declined_Product";
    auto owner = std::make_unique<QWidget>();
    KORVEL_EULA_DLG dlg = Korvel_EULADlg_Create(owner.get(), product, nullptr);
    ASSERT_EQ(Korvel_EULADlg_CheckShowEULA(dlg), 1);
    QDialog* dialog = EulaDialogOf(owner.get());
    QTest::mouseClick(dialog->findChild<QPushButton*>("EULAClose"), Qt::LeftButton);
    EXPECT_FALSE(Korvel_EULADlg_IsAccepted(product));
    // Closing stored no acceptance, so the same handle must ask again.
    EXPECT_EQ(Korvel_EULADlg_CheckShowEULA(dlg), 1);
    owner.reset();  // takes the dialog with it
    // The owner has already deleted the dialog as its child, so destroying the handle must cope
    // with a widget that no longer exists.
    Korvel_EULADlg_Destroy(dlg);
    EXPECT_EQ(Korvel_EULADlg_Show(nullptr, 5), 0);
    EXPECT_EQ(Korvel_EULADlg_CheckShowEULA(nullptr), 0);
}

TEST(DlgResourceAutoDisappearMB, ShowsWithoutBlockingAndClosesItself) {
    QWidget owner;
    KORVEL_AUTODISAPPEAR_MB box = Korvel_AutoDisappearMB_Create(&owner);
    // Returns while the box is still open, which is why the box can be inspected right after the
    // call. It then closes by itself once the 300 ms are over.
    ASSERT_EQ(Korvel_AutoDisappearMB_Show(box, "Data storage is on", "Data Storage", KORVEL_MB_ICONINFORMATION,
                                          300),
              1);
    auto* shown = owner.findChild<QMessageBox*>("AutoDisappearMB");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), "Data storage is on");
    EXPECT_EQ(shown->windowTitle(), "Data Storage");
    EXPECT_EQ(shown->icon(), QMessageBox::Information);
    EXPECT_TRUE(quenta_test::WaitUntil([&] { return !shown->isVisible(); }, 5000));

    // Shown again: same box, new text and icon, a fresh count-down.
    Korvel_AutoDisappearMB_Show(box, QString::fromUtf8("错误"), "Error", KORVEL_MB_ICONERROR, 0);
    EXPECT_EQ(owner.findChildren<QMessageBox*>().size(), 1);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), QString::fromUtf8("错误"));
    EXPECT_EQ(shown->icon(), QMessageBox::Critical);
    // A duration of 0 does not close the box at once. It falls back to a count-down that starts at
    // 5 and is shown on the button.
    EXPECT_EQ(shown->button(QMessageBox::Ok)->text(), "OK (5)");
    Korvel_AutoDisappearMB_Destroy(box);
    EXPECT_EQ(owner.findChild<QMessageBox*>("AutoDisappearMB"), nullptr);
}

TEST(DlgResourceWaitingDlg, CentresOnOwnerOrGoesWhereAskedAndHides) {
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    KORVEL_WAITING_DLG wait = Korvel_WaitingDlg_Create(&owner);
    // Position 0, 0 means centred on the owner, not the top left corner of the screen.
    ASSERT_EQ(Korvel_WaitingDlg_Show(wait, 0, 0, "Loading Capture Data..."), 1);
    auto* dialog = owner.findChild<QDialog*>("WaitingDlg");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel*>("WaitingText")->text(), "Loading Capture Data...");
    const QPoint ownerCentre = owner.mapToGlobal(owner.rect().center());
    const QPoint dialogCentre = dialog->geometry().center();
    // Leaves room for rounding when halving sizes: 2 pixels off on both axes still passes.
    EXPECT_LE((ownerCentre - dialogCentre).manhattanLength(), 4);

    Korvel_WaitingDlg_Hide(wait);
    EXPECT_FALSE(dialog->isVisible());
    Korvel_WaitingDlg_Show(wait, 30, 40, "Again");
    // Other positions are taken as they are, in screen coordinates, without adding the owner's
    // offset of 100, 100.
    EXPECT_EQ(dialog->pos(), QPoint(30, 40));
    Korvel_WaitingDlg_Destroy(wait);
    EXPECT_EQ(owner.findChild<QDialog*>("WaitingDlg"), nullptr);
}

}  // namespace
