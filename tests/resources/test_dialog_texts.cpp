/*
 * Checks the table that gives dialog controls their texts in English and Chinese. The tests either
 * choose a language and look a text up by dialog and control id, or walk the table's entries to
 * see that neither language is left blank. The chosen language is state shared by the whole
 * process, so the fixture puts English back after each test.
 */
#include <gtest/gtest.h>

#include <map>

#include "DialogTexts.h"
#include "StringTable.h"

namespace {

class DialogTextsTest : public ::testing::Test {
protected:
    void TearDown() override { SetUiLanguage("en-US"); }
};

TEST_F(DialogTextsTest, KeyControlsCarryTheirTextsInBothLanguages) {
    // A window title is looked up like a control, under kCaption. Control 3002 is expected to give
    // the same Chinese text under both languages, so its two columns are equal.
    const struct {
        int dialog;
        int control;
        const char* english;
        const char* chinese;
    } cases[] = {
        {dlg::kMainWindow, 1187, "View/Set Param.", "查看/设置参数"},
        {dlg::kMainWindow, 1190, "Update FW", "更新固件"},
        {dlg::kMainWindow, 1104, "Version：Unknown", "版本：未知"},
        {dlg::kParameterPage, 2070, "Read Sensor Config", "读取传感器配置"},
        {dlg::kParameterPage, dlg::kParamMaxRangeLabel, "Max. Range(m)", "最大距离(米)"},
        {dlg::kRealtimePage, 3004, "Start", "开始"},
        {dlg::kRealtimePage, 3002, "目标距离: 0.00米", "目标距离: 0.00米"},
        {dlg::kThresholdGeneration, dlg::kCaption, "Threshold Generation", "阈值生成"},
        {dlg::kThresholdGeneration, 1230, "Motionless threshold generation coefficient：", "静止阈值生成系数："},
        {dlg::kCapturePage, 4012, "Load Data", "加载数据"},
        {dlg::kSaturationDetection, 5002, "Start Calibration", "开始校准"},
    };
    for (const auto& c : cases) {
        SetUiLanguage("en-US");
        EXPECT_EQ(LoadDialogText(c.dialog, c.control), QString::fromUtf8(c.english)) << c.dialog << "/" << c.control;
        SetUiLanguage("zh-cn");
        EXPECT_EQ(LoadDialogText(c.dialog, c.control), QString::fromUtf8(c.chinese)) << c.dialog << "/" << c.control;
    }
}

TEST_F(DialogTextsTest, EveryTemplateHasTextsInBothLanguages) {
    std::map<int, int> perDialog;
    for (const DialogTextEntry& entry : DialogTextEntries()) {
        SCOPED_TRACE(testing::Message() << entry.dialogId << "/" << entry.controlId);
        EXPECT_STRNE(entry.english, "");
        EXPECT_STRNE(entry.chinese, "");
        ++perDialog[entry.dialogId];
    }
    // Indexing the map creates a missing count as zero, so a dialog without entries fails the
    // minimum here instead of going unnoticed.
    for (int dialog : {dlg::kMainWindow, dlg::kParameterPage, dlg::kRealtimePage, dlg::kThresholdGeneration,
                       dlg::kCapturePage, dlg::kSaturationDetection})
        EXPECT_GE(perDialog[dialog], 3) << dialog;
}

// Both halves of the pair must match: 1187 exists in the main window, yet under dialog 9999 it
// gives nothing.
TEST_F(DialogTextsTest, UnknownPairsGiveEmptyTexts) {
    EXPECT_TRUE(LoadDialogText(dlg::kMainWindow, 2070).isEmpty());  // a control of another template
    EXPECT_TRUE(LoadDialogText(9999, 1187).isEmpty());
    EXPECT_TRUE(LoadDialogText(dlg::kRealtimePage, dlg::kCaption).isEmpty());
}

}  // namespace
