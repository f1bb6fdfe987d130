#pragma once
// Widget tests run offscreen under one QApplication, with real events and condition waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "TestWaits.h"

using quenta_test::WaitUntil;

class WidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "controls_widget_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    // A shown, active top-level window for the widgets under test.
    QWidget* ShowWindow(QSize size = {300, 200}) {
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window.get();
    }

    void TearDown() override { window.reset(); }

    std::unique_ptr<QWidget> window;
};
