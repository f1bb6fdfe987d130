// The string table. Ordered by id (checked at compile time); English first, then Chinese (Simplified).
#include "StringTableData.h"

#include <algorithm>
#include <iterator>

namespace {

// Both texts of an entry need matching placeholders, since a lookup may return either one for the
// same arguments. In printf-style texts the arguments bind by position: 10414 takes the serial
// number, then the error code, so swapping the two in one language would exchange the printed
// values. A literal percent sign is doubled there, as in 10355. Texts with numbered Qt places,
// such as 10009, bind by number instead. Line breaks and trailing spaces, as in 10106, belong to
// the text. Ids may leave gaps (10105 is absent), but a new row has to go at its place by id.
constexpr StringEntry kEntries[] = {
    // Application shell
    {101, "About(&A)...", "关于(&A)..."},
    {102, "Windows socket init failed.", "Windows 套接字初始化失败。"},

    // Message-box captions and common texts
    {10000, "Error", "错误"},
    {10001, "Note", "提示"},
    {10002, "Success", "成功"},
    {10003, "Start", "开始"},
    {10004, "Pause", "暂停"},
    {10005, "Scroll (+Ctrl): Zoom Y(X) axis\r\n Click: Shift X/Y axis\r\n Double click: Reset",
     "滚轮(+Ctrl): 缩放Y(X)轴\r\n 单击: 平移X/Y轴\r\n 双击: 复位"},

    // Chart images
    {10006, "Save image...", "保存图片..."},
    {10007, "Copy image", "复制图片"},
    {10008, "PNG image (*.png);;SVG image (*.svg)", "PNG 图片 (*.png);;SVG 图片 (*.svg)"},
    {10009, "The image could not be saved to %1: %2", "无法将图片保存到 %1：%2"},

    // Sensor connection
    {10100, "Connect", "连接"},
    {10101, "Disconn.", "断开"},
    {10102, "No Device Detected", "未检测到设备"},
    {10103, "Device Not Connected", "设备未连接"},
    {10104, "Failed to open device", "打开设备失败"},
    {10106, "Failed to set data transfer mode ", "设置数据传输模式失败 "},
    {10107, "Failed to set function mode", "设置功能模式失败"},
    {10108, "The port is in use by another program", "端口已被其他程序占用"},
    {10110, "Sensor lost — waiting for it to return", "传感器已断开 — 正在等待其重新连接"},
    {10111, "A different sensor was connected: SN %1 in place of SN %2.", "连接的是另一个传感器：序列号 %1，原为 %2。"},

    // Data storage
    {10120, "Data Storage", "数据存储"},
    {10121,
     // The size text carries its unit ("3.39 MB").
     "Data storage is enabled. The estimated data storage speed is %s per hour. Please ensure there is "
     "sufficient disk space.",
     "数据存储已开启，预计数据存储速度为每小时 %s，请确保磁盘空间充足。"},

    // Parameter page
    {10150, "Succeed reading parameters", "读取参数成功"},
    {10151, "Failed to read parameters", "读取参数失败"},
    {10152, "Succeed setting parameters", "设置参数成功"},
    {10153, "Failed to set parameters", "设置参数失败"},
    {10154,
     "The unmanned delay time must be greater than 5 seconds! \r\n\r\n It is recommended to configure the unmanned "
     "delay time to be over 20 seconds;\r\n if the delay time is too short, the static detection capability will be "
     "weakened.",
     "无人延时时间必须大于5秒！\r\n\r\n 建议将无人延时时间配置为20秒以上；\r\n 延时时间过短会削弱静止检测能力。"},
    {10155,
     "It is recommended to configure the unmanned delay time to be over 20 seconds; \r\n if the delay time is too "
     "short, the static detection capability will be weakened.",
     "建议将无人延时时间配置为20秒以上；\r\n 延时时间过短会削弱静止检测能力。"},

    // Capture and analysis page
    {10200, "Capture Data", "采集数据"},
    {10201, "Stop Capture", "停止采集"},
    {10210, "Moving Info.", "运动信息"},
    {10212, "Time (sec.)", "时间(秒)"},
    {10213, "--Energy Value", "--能量值"},
    {10214, "--Trigger Threshold", "--触发阈值"},
    {10216, "No. %.1fs Target Energy: %.1f dB", "第%.1f秒 目标能量: %.1f dB"},
    {10217, "No. %.1fs Trigger Energy: %.1f dB", "第%.1f秒 触发能量: %.1f dB"},
    {10220, "Motionless Info.", "静止信息"},
    {10222, "Time (sec.)", "时间(秒)"},
    {10223, "--Energy Value", "--能量值"},
    {10224, "--Motionless", "--静止阈值"},
    {10225, "No. %.1fs Target Energy: %.1f dB", "第%.1f秒 目标能量: %.1f dB"},
    {10226, "No. %.1fs Hold Energy: %.1f dB", "第%.1f秒 保持能量: %.1f dB"},
    {10230, "Range Information", "距离信息"},
    {10231, "Range (m)", "距离(米)"},
    {10232, "Time (sec.)", "时间(秒)"},
    {10233, "No.%.1fs Range: %.1f m", "第%.1f秒 距离: %.1f米"},
    {10240, "Export CSV...", "导出CSV..."},
    {10241, "Chosen gate", "所选距离门"},
    {10242, "All gates", "全部距离门"},
    {10243, "CSV file (*.csv)", "CSV 文件 (*.csv)"},
    {10244, "The CSV file %1 could not be written: %2", "无法写入CSV文件 %1：%2"},
    {10250, "Motion energy by gate (dB)", "各距离门运动能量(dB)"},
    {10251, "Motionless energy by gate (dB)", "各距离门静止能量(dB)"},
    {10252, "No. %.1fs Gate %d (%.1f m): %.1f dB", "第%.1f秒 距离门%d (%.1f米): %.1f dB"},
    {10253, "%1 from %2 s to %3 s; strongest: gate %4 (%5 m) at %6 dB",
     "%1，%2秒至%3秒；最强：距离门%4 (%5米) %6 dB"},
    {10254, "%1 from %2 s to %3 s; no frames yet", "%1，%2秒至%3秒；尚无数据帧"},
    {10255, "Heat map:", "热力图:"},
    {10256, "Motion", "运动"},
    {10257, "Motionless", "静止"},

    // Realtime data page
    {10300, "Target Range: %.2f m\r\n", "目标距离: %.2f米\r\n"},
    {10303, "Detected abnormal power supply", "检测到电源供电异常"},
    {10304,
     "Interference frequency [%d] kHz.\r\n\r\n【Recommendation】:\r\n  - Confirm the power supply interference "
     "frequency (test equipment such as oscilloscope);\r\n  - Use a power supply with a frequency of 80 kHZ or "
     "higher;\r\n  - Use an isolated power supply to improve isolation;",
     "干扰频率 [%d] kHz。\r\n\r\n【建议】:\r\n  - 确认电源干扰频率（可使用示波器等测试设备）；\r\n  - 使用频率在 80 "
     "kHz 及以上的电源；\r\n  - 使用隔离电源以提高隔离度；"},
    {10310, "Moving Info.", "运动信息"},
    {10313, "--Energy Value", "--能量值"},
    {10314, "--Trigger Threshold", "--触发阈值"},
    {10316, "Range %.1f m Target Energy: %.1f dB", "距离 %.1f米 目标能量: %.1f dB"},
    {10317, "Range %.1f m Trigger Energy: %.1f dB", "距离 %.1f米 触发能量: %.1f dB"},
    {10320, "Motionless Info.", "静止信息"},
    {10323, "--Energy Value", "--能量值"},
    {10324, "--Motionless", "--静止阈值"},
    {10325, "Range %.1f m Target Energy: %.1f dB", "距离 %.1f米 目标能量: %.1f dB"},
    {10326, "Range %.1f m Hold Energy: %.1f dB", "距离 %.1f米 保持能量: %.1f dB"},
    {10327, "Detecting motionless human...", "正在检测静止人体..."},
    {10330, "Range VS Time", "距离-时间"},
    {10331, "Range (m)", "距离(米)"},
    {10332, "Time (sec.)", "时间(秒)"},
    {10333, "No. %.1fs Range: %.1f m", "第%.1f秒 距离: %.1f米"},

    // Threshold generation
    {10350, "Successfully generated.\r\n", "生成成功。\r\n"},
    {10351,
     "When generating thresholds, there is interference at a distance of %s meters from the radar in the "
     "environment; it is recommended to investigate the interference source and regenerate the threshold",
     "生成阈值时，环境中距离雷达 %s 米处存在干扰；建议排查干扰源后重新生成阈值"},
    {10352, "Generate failed.", "生成失败。"},
    {10353, "Power interference detected during generation, please regenerate.",
     "生成过程中检测到电源干扰，请重新生成。"},
    {10354, "Threshold generation in progress...", "阈值生成中..."},
    {10355, "Generate progress: %3d%%", "生成进度: %3d%%"},

    // Saturation detection
    {10370, "Click the Prepare Calibration button.", "请点击“准备校准”按钮。"},
    {10371,
     "Send prepare saturation detection command successfully.\r\nPlease power cycle and click the Start "
     "Calibration button to continue.\r\nKeep the software open during the process.",
     "发送准备饱和检测命令成功。\r\n请重新给传感器上电，然后点击“开始校准”按钮继续。\r\n在此过程中请保持软件打开。"},
    {10372, "Send prepare saturation detection command failed.", "发送准备饱和检测命令失败。"},
    {10373, "Saturation detection function executed successfully; please adjust the threshold before use.",
     "饱和检测功能执行成功；使用前请调整阈值。"},
    {10374, "Saturation detection function execution failed; please adjust the casing or replace the casing.",
     "饱和检测功能执行失败；请调整外壳或更换外壳。"},
    {10375, "Saturation detection command interaction failed.", "饱和检测命令交互失败。"},

    // Firmware update
    {10400, "Obtaining, please do not repeat!", "获取中，请勿重复操作！"},
    {10401, "Downloading, please wait till it finishes!", "下载中，请停止后再操作！"},
    {10402, "Failed to open the bin file, please check the directory!", "打开bin文件失败，请检查路径！"},
    {10403, "Port No. cannot be NULL!", "端口号不能为空！"},
    {10404, "Failed to open the port device!", "打开当前端口设备失败！"},
    {10405, "Obtaining firmware information\r\n", "开始获取固件信息\r\n"},
    {10406, "Failed to enable program!\r\n", "使能编程指令失败！\r\n"},
    {10407, "Failed to obtain operation mode!\r\n", "获取运行模式失败\r\n"},
    {10408, "Failed to obtain device ID\r\n", "获取设备ID失败\r\n"},
    {10409, "Failed to obtain program partition information\r\n", "获取编程分区信息失败\r\n"},
    {10410, "Bin file error!", "bin文件错误！"},
    {10411, "Please choose the download partition!", "未选择下载分区！"},
    {10412, "Software-Reset Failed!\r\n", "软件复位指令失败！\r\n"},
    {10413, "Failed to send bin file information, error code: %d\r\n", "发送bin文件信息失败，错误代码：%d\r\n"},
    {10414, "Failed to download, serial no.: %d, error code: %d\r\n", "下载失败, 包序号：%d，错误代码：%d\r\n"},
    {10415, "Downloading… \r\n", "下载中。。。。\r\n"},
    {10416, "Download successful! \r\n", "下载成功！\r\n"},
    {10417, "Size of bin file: %d byte\r\n", "bin文件大小：%d byte\r\n"},
    {10418, "Checksum: 0x%08x\r\n", "校验和：0x%08x\r\n"},
    {10419, "Download Progress: %.2f%%\r\n", "下载进度：%.2f%%\r\n"},
    {10420, "Each pack must be more than 20 byte\r\n", "每个包大小必须大于 20 byte\r\n"},
    {10421, "Device ID: 0x%x\r\n", "设备ID：0x%x\r\n"},
    {10422, "Current Firmware: %s", "当前运行固件: %s"},
    {10423, "Device ID: Unknown", "设备ID: Unknown"},
    {10424, "Bin file too large: %u byte, at most %u byte!", "bin文件过大：%u byte，最多 %u byte！"},
    {10425, "Device ID after the reset (0x%x) differs from the one before (0x%x), nothing sent!\r\n",
     "复位后的设备ID（0x%x）与复位前（0x%x）不同，未发送任何数据！\r\n"},
    {10426,
     "The sensor was lost during the download, which is not retried by itself. Plug the sensor in again and "
     "start the download anew: it may be waiting in its bootloader.",
     "下载过程中传感器已断开，下载不会自动重试。请重新连接传感器并重新开始下载：传感器可能正停留在引导程序中。"},
    {10427, "Layout file of the firmware window missing: %1", "固件更新窗口的布局文件缺失：%1"},
    {10431, "Logon Failed\r\n", "服务器登录失败\r\n"},
    {10432, "Get Version Failed\r\n", "获取版本信息失败\r\n"},
    {10433, "Download FW File Failed\r\n", "服务器文件下载失败\r\n"},
    {10434, "Download Progress: %d, Speed: %.2fKBps", "下载进度: %d, 速度: %.2fKBps"},
    {10440, "New version (%s) is available, please click [Update Firmware] to download",
     "发现新版本（%s），请点击【更新固件】下载"},
};

// Checks the order by comparing each id with the one before it, which is enough because "less
// than" carries over from neighbour to neighbour: 10103 < 10104 and 10104 < 10106 also settle
// 10103 against 10106. Being constexpr, it can run inside the static_assert below and costs
// nothing when the program runs.
constexpr bool OrderedById() {
    // Starts at 1 so that i - 1 is a valid index on the first pass. The bound comes from the array
    // itself, so added rows are covered without a count to maintain.
    for (std::size_t i = 1; i < std::size(kEntries); ++i) {
        // Equality fails as well as a falling id. Two rows numbered 10104 would otherwise pass as
        // sorted, and the search would only ever find the first of them, leaving the second text
        // unreachable.
        if (kEntries[i - 1].id >= kEntries[i].id) return false;
    }
    return true;
}
// FindStringEntry searches by halves and relies on this order. With a row out of place, the search
// could pass it by and report an existing id as unknown, which the loaders turn into an empty text
// with no error. Stopping the build here brings such a mistake to light when the row is added.
static_assert(OrderedById(), "string table ids must rise strictly");

}  // namespace

// The span is a view of the constant array, not a copy. It stays valid for the whole run, its
// length follows the number of rows, and its order is the one asserted above, so a caller may rely
// on rising ids without sorting.
std::span<const StringEntry> StringTableEntries() { return kEntries; }

// Binary search by id. The result points into the constant table, so it stays valid for the whole
// run and must not be freed. An unknown id is an ordinary outcome, reported as nullptr;
// LoadStringById and LoadStringUtf8 test for it before they read a text.
const StringEntry* FindStringEntry(int id) {
    // Yields the first entry whose id is not less than the one asked for, which need not be an
    // exact match: 10104 lands on its own row, while the absent 10105 lands on 10106. The
    // comparison takes an entry on the left and a plain id on the right, the argument order
    // lower_bound uses, so no dummy entry has to be built for the search.
    const auto* it = std::lower_bound(std::begin(kEntries), std::end(kEntries), id,
                                      [](const StringEntry& entry, int key) { return entry.id < key; });
    // The end test has to come first, because an id above the last row, such as 10441, gives the
    // end position, which must not be read. The id test then refuses a near miss: 10105 arrives
    // here as the row 10106 and gives nullptr, and so does 50, which arrives as the first row,
    // 101.
    return it != std::end(kEntries) && it->id == id ? it : nullptr;
}
