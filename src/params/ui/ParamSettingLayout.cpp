// The page's controls: two single edits, three groups of sixteen gate edits (the hold group hidden)
// and the four buttons.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CDigitalEdit.h"
#include "DialogTexts.h"
#include "ParamSettingDlg.h"
#include "ParameterFields.h"
#include "ParameterLimits.h"

namespace {
// The two-digit gate numbers sit above their edits, and the sixteen gates of a group wrap after
// eight columns.
constexpr int kGatesPerRow = 8;

// Fills the gate number into the pattern and looks the resulting name up in the field table. A
// pattern without a placeholder, such as DetectRangeMax, ignores gate. An unknown name gives null,
// which AddEdit takes as an edit without a field.
const ParameterField* FieldNamed(const char* pattern, int gate = 0) {
    const int index = FindParameterField(StringFormat(pattern, gate));
    return index < 0 ? nullptr : &ParameterFields()[size_t(index)];
}

QString PageText(int controlId) { return LoadDialogText(dlg::kParameterPage, controlId); }
}  // namespace

// Creates one edit, sets its number format and limits, and records it in m_edits under its control
// id. The edit starts as a child of the page; adding it to a group's grid moves it under that
// group box, so hiding the box hides it too.
CDigitalEdit* CParamSettingDlg::AddEdit(int controlId, const ParameterField* field, const QString& label) {
    auto* edit = new CDigitalEdit(this);
    edit->setObjectName(QStringLiteral("edit%1").arg(controlId));
    // Only a table field brings limits with it. The delay passes null and becomes a plain unsigned
    // integer edit with no limits set here.
    if (field) {
        edit->SetKind(DigitalKind::Double);
        const ParameterLimits limits = LimitsOfParameterField(*field);
        edit->SetLowerLimit(limits.lower, kParameterLimitTolerance);
        edit->SetUpperLimit(limits.upper, kParameterLimitTolerance);
    } else {
        edit->SetKind(DigitalKind::UInt32);
    }
    edit->SetAccessibleLabel(label);
    connect(edit, &CXEdit::changeReported, this, [this, controlId] { OnEditChanged(controlId); });
    // The id is the map key, so two edits sharing one id would leave only the later one reachable.
    m_edits[controlId] = {edit, field};
    return edit;
}

void CParamSettingDlg::BuildLayout() {
    auto* page = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    const QString rangeLabel = PageText(dlg::kParamMaxRangeLabel);
    const QString delayLabel = PageText(dlg::kParamAbsenceDelayLabel);
    // The casts give both tuples exactly the same type, without which the braced list could not be
    // deduced.
    for (const auto& [id, text, field] :
         {std::tuple{int(kRangeEdit), rangeLabel, FieldNamed("DetectRangeMax")},
          std::tuple{int(kDelayEdit), delayLabel, static_cast<const ParameterField*>(nullptr)}}) {
        auto* label = new QLabel(text, this);
        CDigitalEdit* edit = AddEdit(id, field, text);
        label->setBuddy(edit);
        top->addWidget(label);
        top->addWidget(edit);
        top->addSpacing(24);
    }
    top->addStretch();
    page->addLayout(top);

    struct Group {
        int titleId;
        int firstEdit;
        const char* attributePattern;
        bool visible;
    };
    // Array order is the order on the page, not id order. Sixteen ids from each first edit give
    // 2010 to 2025, 2046 to 2061 and 2030 to 2045, so the ranges do not overlap.
    const Group groups[] = {
        {dlg::kParamTriggerGroup, kTriggerEdit0, "TriggerGate%dThreshold", true},
        {dlg::kParamMotionlessGroup, kMotionlessEdit0, "MotionlessHoldGate%dThreshold", true},
        {dlg::kParamHoldGroup, kHoldEdit0, "HoldGate%dThreshold", false},
    };
    for (const Group& g : groups) {
        const QString title = PageText(g.titleId);
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QStringLiteral("group%1").arg(g.firstEdit));
        auto* grid = new QGridLayout(box);
        for (int gate = 0; gate < kGateCount; ++gate) {
            const QString number = QStringLiteral("%1").arg(gate, 2, 10, QLatin1Char('0'));
            auto* label = new QLabel(number, box);
            label->setAlignment(Qt::AlignCenter);
            CDigitalEdit* edit =
                AddEdit(g.firstEdit + gate, FieldNamed(g.attributePattern, gate), title + " " + number);
            label->setBuddy(edit);
            // Each line of gates takes two grid rows. Gate 11 gives 11 / 8 = 1, so its label is in
            // row 2, its edit in row 3, both in column 3.
            const int row = (gate / kGatesPerRow) * 2;
            grid->addWidget(label, row, gate % kGatesPerRow);
            grid->addWidget(edit, row + 1, gate % kGatesPerRow);
        }
        // The hidden group is still built and bound, so its fields keep their entries in m_edits.
        box->setVisible(g.visible);
        page->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int id : {kReadButton, kSetButton, kLoadButton, kSaveButton}) {
        auto* button = new QPushButton(PageText(id), this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        // Keeps Enter, typed in an edit, from pressing one of these buttons when the page sits
        // inside a dialog.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        m_buttons[id] = button;
    }
    page->addLayout(buttons);
    page->addStretch();

    // Connected after the loop has filled m_buttons; indexing a missing id would insert a null
    // button.
    connect(m_buttons[kReadButton], &QPushButton::clicked, this, [this] { OnReadSensorConfig(); });
    connect(m_buttons[kSetButton], &QPushButton::clicked, this, [this] { OnSetSensorConfig(); });
    connect(m_buttons[kLoadButton], &QPushButton::clicked, this, [this] { OnLoadConfigFile(); });
    connect(m_buttons[kSaveButton], &QPushButton::clicked, this, [this] { OnSaveConfigFile(); });
}
