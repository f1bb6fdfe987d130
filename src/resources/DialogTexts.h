#pragma once
// Texts of the dialog templates (captions and control texts) in the language selected by SetUiLanguage.
#include <QString>

#include <span>

namespace dlg {
// Template ids.
constexpr int kMainWindow = 1000;
constexpr int kParameterPage = 2000;
constexpr int kRealtimePage = 3000;
constexpr int kThresholdGeneration = 3500;
constexpr int kCapturePage = 4000;
constexpr int kSaturationDetection = 5000;

// Control id under which a template's caption is kept.
constexpr int kCaption = 0;

// Labels that have no control id of their own in the templates get these.
constexpr int kParamMaxRangeLabel = 2100;
constexpr int kParamAbsenceDelayLabel = 2101;
constexpr int kParamTriggerGroup = 2102;
constexpr int kParamMotionlessGroup = 2103;
constexpr int kParamHoldGroup = 2104;
constexpr int kCaptureSliceLabel = 4100;
constexpr int kCaptureRangeLabel = 4101;
constexpr int kCaptureSavePathLabel = 4102;
}  // namespace dlg

// Text of a control (or the caption, dlg::kCaption) of a template; empty for unknown pairs.
QString LoadDialogText(int dialogId, int controlId);

struct DialogTextEntry {
    int dialogId;
    int controlId;
    const char* english;  // UTF-8
    const char* chinese;  // UTF-8
};
// Every template text, ordered by dialog id, then control id.
std::span<const DialogTextEntry> DialogTextEntries();
