/*
 * Translates texts that are keyed by their English wording: a linear scan of a small table finds
 * the Chinese, and a text without a match comes back as the English passed in. The two message
 * builders fetch their template this way and then fill in its numbered places.
 */
#include "UiTexts.h"

#include <cstring>

#include "StringTable.h"

namespace {
struct UiText {
    const char* english;
    const char* chinese;
};

// The English column is the key and is compared byte for byte. A wording changed here but not at
// its caller, including the two functions below, silently loses its translation. The Chinese text
// must keep the same numbered places.
constexpr UiText kUiTexts[] = {
    {"Input Error", "输入错误"},
    {"Qt version: %1", "Qt 版本：%1"},
    {"Simulated sensor", "模拟传感器"},
    {"Unknown", "未知"},
    {"Ver: %1\r\nSN: %2", "版本：%1\r\n序列号：%2"},
    {"Generation progress", "生成进度"},
    {"Target state", "目标状态"},
    {"Serial port", "串口"},
    {"Baud rate", "波特率"},
    {"Program folder: %1", "程序文件夹：%1"},
    {"Licence Agreement...", "许可协议..."},
    {"Data Invalid", "数据无效"},
    {"Invalid character '%c'", "无效字符 '%c'"},
    {"'-' can only the first character", "'-' 只能是第一个字符"},
    {"MinValue", "最小值"},
    {"MaxValue", "最大值"},
    {"Must >=", "必须 >="},
    {"Must <=", "必须 <="},
    {"Suggest >=", "建议 >="},
    {"Suggest <=", "建议 <="},
    {"Loading Capture Data...", "正在加载采集数据..."},
    {"The slice length is 0 frames (\"ScanTime\" x \"RadarDataFPS\"), so nothing can be captured or loaded. "
     "Set a slice duration of 10 to 86400 seconds and a frame rate above 0.",
     "分片长度为 0 帧（\"ScanTime\" x \"RadarDataFPS\"），无法采集或加载数据。"
     "请将分片时长设为 10 到 86400 秒，并将帧率设为大于 0 的值。"},
    {"Writing %1 failed (%2), so the data stopped being recorded. The file keeps the %3 bytes written before.",
     "写入 %1 失败（%2），已停止记录数据。文件保留此前写入的 %3 字节。"},
    {"The sensor did not switch to engineering mode (%1), so nothing can be shown or recorded.",
     "传感器未切换到工程模式（%1），因此无法显示或记录数据。"},
};
}  // namespace

QString TranslateUiText(const char* english) {
    // Has to come before strcmp, which must not be given null.
    if (!english)
        return {};
    if (IsChineseUi()) {
        for (const UiText& text : kUiTexts)
            if (std::strcmp(text.english, english) == 0)
                return QString::fromUtf8(text.chinese);
    }
    return QString::fromUtf8(english);
}

QString CaptureWriteFailedText(const QString& path, const QString& error, unsigned long long bytesWritten) {
    // One arg call with three strings fills all places in a single pass, so a path containing "%2"
    // is not mistaken for a place. That form takes strings only, hence the converted number.
    return TranslateUiText(
               "Writing %1 failed (%2), so the data stopped being recorded. The file keeps the %3 bytes written before.")
        .arg(path, error, QString::number(bytesWritten));
}

QString EngineeringModeFailedText(const QString& failure) {
    return TranslateUiText("The sensor did not switch to engineering mode (%1), so nothing can be shown or recorded.")
        .arg(failure);
}
