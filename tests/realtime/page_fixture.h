#pragma once
// A realtime page on a simulated sensor, in a temporary program folder, with the error boxes
// recorded instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStringList>

#include <map>
#include <memory>

#include "AppConfig.h"
#include "ObjectInfoDlg.h"
#include "realtime_sensor.h"

namespace realtime_test {

class RealtimePageTest : public ::testing::Test {
protected:
    explicit RealtimePageTest(quenta_sim::SimConfig config = SimulatedLink::DefaultConfig()) : link(std::move(config)) {}

    void SetUp() override {
        const char empty[] = "<AppConfig/>";
        GetAppConfig().LoadBuffer(empty, sizeof(empty) - 1);
        ASSERT_TRUE(link.Open());
        link.Sensor().setReport(MakeReport(0x01, 120));
        CObjectInfoDlg::SetMessageBoxHook([this](const QString& text, const QString& caption) {
            boxes << caption + ": " + text;
            return true;
        });
    }

    void TearDown() override {
        page.reset();
        CObjectInfoDlg::SetMessageBoxHook({});
        CObjectInfoDlg::SetDialogHooks({});
    }

    // A page with these "ObjectInfo" attributes, sized like the main window's page area.
    CObjectInfoDlg& MakePage(const std::map<std::string, std::string>& settings = {}) {
        XMLNode section = GetAppConfigSection("ObjectInfo");
        for (const auto& [key, text] : settings)
            section.SetAttributeString(key.c_str(), text);
        page = std::make_unique<CObjectInfoDlg>();
        page->SetDevice(link.Device());
        page->SetParameterSet(&params);
        page->resize(900, 600);
        QObject::connect(page.get(), &CObjectInfoDlg::reportHandled, [this] { ++handled; });
        return *page;
    }

    // Waits for count more handled report messages.
    bool WaitReports(int count) {
        const int target = handled + count;
        return WaitUntil([&] { return handled >= target; });
    }

    QString FirstLine() const {
        const auto& lines = page->TargetText()->TextLines();
        return lines.empty() ? QString() : lines.front().text;
    }
    // The chart as painted now.
    static QImage Render(CWaveWnd* chart) {
        chart->grab();
        return chart->BackBuffer().copy();
    }

    SimulatedLink link;
    ParameterSet params;
    std::unique_ptr<CObjectInfoDlg> page;
    QStringList boxes;
    int handled = 0;
};

}  // namespace realtime_test
