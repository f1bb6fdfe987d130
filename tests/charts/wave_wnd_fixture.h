#pragma once
// A chart laid out as the pages lay theirs out: 200 x 120, left band 40, bottom band 20,
// so the plot is (40, 0) .. (200, 100): 160 x 100 pixels.
#include "WaveWnd.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTest>

#include "TestWaits.h"
#include "chart_test_print.h"

#include <gtest/gtest.h>

#include <vector>

using quenta_test::WaitUntil;

class ChartsWaveWnd : public testing::Test {
protected:
    static constexpr int kLeft = 40, kRight = 200, kTop = 0, kBottom = 100;

    void SetUp() override
    {
        chart.resize(200, 120);
        chart.BackColor = 0x2A323C;
        chart.PlotBackColor = 0x00000080;  // COLORREF: dark red
        chart.LeftBandVisible = 1;
        chart.LeftBandWidth = 40;
        chart.BottomBandVisible = 1;
        chart.BottomBandHeight = 20;
        chart.SetYAxisFont(8);
        chart.SetXAxisFont(8, 0);
        chart.InitWindow();
    }

    void Feed(int wave, const std::vector<double>& samples)
    {
        chart.GetWaveBuffer(wave)->AppendSamples(samples.data(), static_cast<int>(samples.size()));
    }

    QImage Render()
    {
        QImage image(chart.size(), QImage::Format_RGB32);
        chart.render(&image);
        return image;
    }

    // Rows of column x painted in colour rgb.
    static std::vector<int> RowsOf(const QImage& image, int x, QRgb rgb)
    {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xffffff) == (rgb & 0xffffff)) rows.push_back(y);
        return rows;
    }

    CWaveWnd chart;
};
