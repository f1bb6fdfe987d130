// The realtime page opening both dialogs through its hooks, on a simulated sensor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "AppConfig.h"
#include "CColorStatic.h"
#include "ObjectInfoDlg.h"
#include "SaturateCalibrationDlg.h"
#include "SensingGeneratorDlg.h"
#include "generation_link.h"

using namespace generation_test;

namespace {

// The page runs with the real dialogs behind static hooks, so SetUp installs the hooks before it
// creates the page and TearDown removes them after the page is gone. The page is given a pointer
// to params and the link's device; both are declared before it and outlive it.
class PageWithDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        const char empty[] = "<AppConfig/>";
        // The length leaves out the terminating zero: the array has 13 bytes, the document 12.
        GetAppConfig().LoadBuffer(empty, sizeof(empty) - 1);
        ASSERT_TRUE(link.Open());
        // Answers message boxes with true and opens none, since a real box would stop the test
        // while waiting for a user.
        CObjectInfoDlg::SetMessageBoxHook([](const QString&, const QString&) { return true; });
        CObjectInfoDlg::SetDialogHooks({CreateSaturateCalibrationDlg, RunSensingGeneratorDlg});
        page = std::make_unique<CObjectInfoDlg>();
        page->SetDevice(link.Device());
        page->SetParameterSet(&params);
        page->resize(900, 600);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override {
        // The page goes first, while its hooks, parameters and device are all still there. The
        // hooks are static and would otherwise reach into later tests.
        page.reset();
        CObjectInfoDlg::SetDialogHooks({});
        CObjectInfoDlg::SetMessageBoxHook({});
    }
    // The events go to the page itself, at the centre of the picture in page coordinates, so it is
    // the page that has to recognise the gesture by position and modifier.
    void CtrlClickPicture(int times) {
        const QPoint centre = page->Control(CObjectInfoDlg::IDC_STATE_PICTURE)->geometry().center();
        for (int i = 0; i < times; ++i)
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // Follows Qt's convention for the held buttons: a press already includes the left
                // button, a release no longer does.
                QMouseEvent event(type, QPointF(centre), page->mapToGlobal(QPointF(centre)), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::ControlModifier);
                // sendEvent delivers before it returns, which allows an event on the stack and
                // lets the caller check the effect at once.
                QApplication::sendEvent(page.get(), &event);
            }
    }

    SimulatedLink link;
    ParameterSet params;
    std::unique_ptr<CObjectInfoDlg> page;
};

}  // namespace

TEST_F(PageWithDialogs, GeneratedThresholdsAreReadBackAndAcquisitionResumes) {
    quenta_sim::setGenerationScript(link.Sensor(), {{100}, 0, 0, 0});
    // Acquisition has to be running first, or the pause and the resumption checked below would
    // prove nothing.
    ASSERT_TRUE(WaitUntil([this] { return page->IsRunning(); }));
    bool pausedDuringDialog = false;
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<CSensingGeneratorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(modal, nullptr);
        // Dialog and page use the same device, so the acquisition worker itself must have stopped,
        // not just the page's running state.
        pausedDuringDialog = !page->IsRunning() && !page->Acquisition().IsWorkerRunning();
        QObject::connect(modal, &CSensingGeneratorDlg::generationEnded, modal, [modal] {
            QTimer::singleShot(0, modal, [modal] {
                QTest::mouseClick(modal->Control(CSensingGeneratorDlg::IDC_CLOSE), Qt::LeftButton);
            });
        });
        QTest::mouseClick(modal->Control(CSensingGeneratorDlg::IDC_START), Qt::LeftButton);
    });
    // This click returns after the modal dialog has closed; everything in the timer callback above
    // happens inside it.
    QTest::mouseClick(page->Control(CObjectInfoDlg::IDC_GENERATE), Qt::LeftButton);
    EXPECT_TRUE(pausedDuringDialog);
    // The sensor stores noise times coefficient, here 20 tenths, and the page holds the value in
    // decibels. A noise of 500 would be stored as 500 x 20 / 10 = 1000 and read back as 10 x
    // log10(1000) = 30.
    const double gate15 = 10.0 * std::log10(double(quenta_sim::generatedMotionNoise(15) * 20 / 10));
    EXPECT_NEAR(params.TriggerThreshold[15], gate15, 1e-9);
    EXPECT_TRUE(page->IsRunning());
}

TEST_F(PageWithDialogs, GestureShowsTheSaturationDialogOnlyWhenConnectedAndPaused) {
    // The dialog already exists before the gesture, which merely shows it.
    auto* dlg = qobject_cast<CSaturateCalibrationDlg*>(page->SaturationDialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    page->StopAcquisition();
    CtrlClickPicture(3);
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->StateText()->WindowText(), "Click the Prepare Calibration button.");
    // Hidden again so that the last check can tell whether the second gesture shows it.
    dlg->close();

    link.Close();
    // The device may report the lost connection some time after Close. The page is still paused,
    // so the connection is the one condition that differs from the first gesture.
    ASSERT_TRUE(WaitUntil([this] { return !Korvel_Interface_RadarDevice_IsConnected(link.Device()); }));
    CtrlClickPicture(3);
    EXPECT_FALSE(dlg->isVisible());
}
