// Captions and control texts of the dialog templates, English and Chinese (Simplified).
#include "DialogTexts.h"

#include <algorithm>
#include <iterator>

#include "UiLanguage.h"

namespace {
using namespace dlg;

// Ordered by template, then control (checked at compile time).
constexpr DialogTextEntry kEntries[] = {
    // Main window
    {kMainWindow, kCaption, "Tamsen-Pradix_TOOL", "Tamsen-Pradix_TOOL"},
    {kMainWindow, 1100, "Refresh", "刷新"},
    {kMainWindow, 1103, "Connect", "连接"},
    {kMainWindow, 1104, "Version：Unknown", "版本：未知"},
    {kMainWindow, 1187, "View/Set Param.", "查看/设置参数"},
    {kMainWindow, 1188, "Realtime Data", "实时数据"},
    {kMainWindow, 1189, "Cap./Anlyz. Data", "采集/分析数据"},
    {kMainWindow, 1190, "Update FW", "更新固件"},
    {kMainWindow, 1200, "子窗口", "子窗口"},

    // Parameter page
    {kParameterPage, 2070, "Read Sensor Config", "读取传感器配置"},
    {kParameterPage, 2071, "Set Sensor Config", "设置传感器配置"},
    {kParameterPage, 2072, "Load Config File", "加载配置文件"},
    {kParameterPage, 2073, "Save Config File", "保存配置文件"},
    {kParameterPage, kParamMaxRangeLabel, "Max. Range(m)", "最大距离(米)"},
    {kParameterPage, kParamAbsenceDelayLabel, "Absence Report Delay (sec.)", "无人上报延时(秒)"},
    {kParameterPage, kParamTriggerGroup, "Trigger Threshold(dB)", "触发阈值(dB)"},
    {kParameterPage, kParamMotionlessGroup, "Motionless Threshold(dB)", "静止阈值(dB)"},
    {kParameterPage, kParamHoldGroup, "Hold Threshold(dB)", "保持阈值(dB)"},

    // Realtime page; the target text reads as the template has it until the first refresh replaces it
    {kRealtimePage, 3002, "目标距离: 0.00米", "目标距离: 0.00米"},
    {kRealtimePage, 3003, "!", "!"},
    {kRealtimePage, 3004, "Start", "开始"},
    {kRealtimePage, 3005, "Gen. Thres.", "生成阈值"},

    // Threshold generation
    {kThresholdGeneration, kCaption, "Threshold Generation", "阈值生成"},
    {kThresholdGeneration, 1, "Close", "关闭"},
    {kThresholdGeneration, 1228, "Motion threshold generation coefficient:", "运动阈值生成系数:"},
    {kThresholdGeneration, 1229, "(The multiple of target energy above the current environmental noise energy)",
     "（目标能量高于当前环境噪声能量的倍数）"},
    {kThresholdGeneration, 1230, "Motionless threshold generation coefficient：", "静止阈值生成系数："},
    {kThresholdGeneration, 1231, "(The multiple of target energy above the current environmental noise energy)",
     "（目标能量高于当前环境噪声能量的倍数）"},
    {kThresholdGeneration, 3504, "▽", "▽"},
    {kThresholdGeneration, 3510, "Start", "开始"},
    {kThresholdGeneration, 3511, "State information.", "状态信息。"},

    // Capture and analysis page
    {kCapturePage, 4005, "...", "..."},
    {kCapturePage, 4011, "Capture Data", "采集数据"},
    {kCapturePage, 4012, "Load Data", "加载数据"},
    {kCapturePage, kCaptureSliceLabel, "File slicing duration(s)", "文件分片时长(秒)"},
    {kCapturePage, kCaptureRangeLabel, "Choose Range(m)", "选择距离(米)"},
    {kCapturePage, kCaptureSavePathLabel, "Save path:", "保存路径:"},

    // Saturation detection
    {kSaturationDetection, kCaption, "Saturation Detection", "饱和检测"},
    {kSaturationDetection, 5001, "Prepare Calibration", "准备校准"},
    {kSaturationDetection, 5002, "Start Calibration", "开始校准"},
    {kSaturationDetection, 5003, "Click the Prepare Calibration button.", "请点击“准备校准”按钮。"},
};

// Strict order: the dialog decides first, and the control counts only within one dialog, so dialog
// 1 control 9 comes before dialog 2 control 3. The compile-time check and the binary search share
// this function, so the table is searched in the same order it was checked in.
constexpr bool Before(const DialogTextEntry& a, int dialogId, int controlId) {
    return a.dialogId != dialogId ? a.dialogId < dialogId : a.controlId < controlId;
}

// Comparing neighbours is enough, since the order is transitive; the loop starts at 1 because
// entry 0 has no predecessor.
constexpr bool OrderedByIds() {
    for (std::size_t i = 1; i < std::size(kEntries); ++i) {
        // The strict comparison also rejects a repeated pair of ids, of which a lookup could only
        // ever find the first.
        if (!Before(kEntries[i - 1], kEntries[i].dialogId, kEntries[i].controlId)) return false;
    }
    return true;
}
// An entry added out of place stops the build here; otherwise the binary search could miss it at
// run time. Named ids take part by value, so renumbering one can call for moving its entry.
static_assert(OrderedByIds(), "dialog texts must be ordered by template and control id");

}  // namespace

// A view of the static table, not a copy, so it stays valid for the whole run.
std::span<const DialogTextEntry> DialogTextEntries() { return kEntries; }

QString LoadDialogText(int dialogId, int controlId) {
    // The 0 is only a placeholder: lower_bound insists on a value, but the comparison ignores it
    // and uses the captured ids. The result is the first entry that does not come before the
    // wanted pair.
    const auto* it = std::lower_bound(
        std::begin(kEntries), std::end(kEntries), 0,
        [dialogId, controlId](const DialogTextEntry& entry, int) { return Before(entry, dialogId, controlId); });
    // For a pair not in the table the search stops at the next greater entry: control 1101 of the
    // main window lands on 1103, whose text must not be returned. The end test comes first because
    // the end iterator cannot be dereferenced. A miss gives a null QString.
    if (it == std::end(kEntries) || it->dialogId != dialogId || it->controlId != controlId) return {};
    return QString::fromUtf8(PickLanguageText(it->english, it->chinese));
}
