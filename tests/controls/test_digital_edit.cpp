/*
 * Drives a CDigitalEdit in a shown window with real keys, clipboard and input method events, and
 * checks its text, balloon and change reports. The fixture places a plain line edit beside it, so
 * that Leave can tab away and trigger the check on leaving, and ComeBack can return. Characters
 * are judged as they arrive, limits only when the edit is finished by Tab or Enter. A QSignalSpy
 * counts changeReported over the whole test, so expected counts add up from step to step.
 */
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include "CBalloonWnd.h"
#include "CDigitalEdit.h"
#include "Korvel_Common.h"
#include "widget_fixture.h"

namespace {

class DigitalEdit : public WidgetTest {
protected:
    void SetUp() override {
        ShowWindow();
        edit = new CDigitalEdit(window.get());
        edit->setGeometry(10, 10, 120, 24);
        next = new QLineEdit(window.get());
        next->setGeometry(10, 50, 120, 24);
        edit->show();
        next->show();
        edit->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
        // Created last, so that nothing emitted during the setup is counted.
        reports = std::make_unique<QSignalSpy>(edit, &CXEdit::changeReported);
    }
    // The newest balloon message, as "title|text|icon|key".
    std::string Balloon() const {
        CBalloonWnd* balloon = edit->Balloon();
        // A missing, hidden or empty balloon gives the same empty string, so a test can expect "no
        // message" with one comparison.
        if (!balloon || !balloon->isVisible() || balloon->Messages().empty()) return "";
        const BalloonMessage& m = balloon->Messages().front();
        return m.title + "|" + m.text + "|" + std::to_string(m.icon) + "|" + std::to_string(m.key);
    }
    void Leave() {
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(WaitUntil([&] { return next->hasFocus(); }));
    }
    void ComeBack() {
        edit->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    }
    CDigitalEdit* edit = nullptr;
    QLineEdit* next = nullptr;
    std::unique_ptr<QSignalSpy> reports;
};

TEST_F(DigitalEdit, RefusedCharactersExplainThemselvesAndChangeNothing) {
    struct Case {
        DigitalKind kind;
        const char* before;
        bool caretAtStart;
        char typed;
        const char* balloon;
    } cases[] = {
        {DigitalKind::UInt32, "", false, '-', "Input Error|Invalid character '-'|3|1"},
        {DigitalKind::Double, "1.5", false, '.', "Input Error|Invalid character '.'|3|1"},
        {DigitalKind::Int32, "5", false, '-', "Input Error|'-' can only the first character|3|1"},
        {DigitalKind::Int32, "5", false, 'x', "Input Error|Invalid character 'x'|3|1"},
    };
    for (const Case& c : cases) {
        edit->SetKind(c.kind);
        edit->SetWindowText(c.before);
        edit->setCursorPosition(c.caretAtStart ? 0 : edit->text().size());
        QTest::keyClick(edit, c.typed);
        EXPECT_EQ(edit->text().toStdString(), c.before) << c.balloon;
        EXPECT_EQ(Balloon(), c.balloon);
        // Hidden after each case, because Balloon() reads only a visible one; otherwise a message
        // left from the case before could satisfy the next check.
        edit->Balloon()->Hide();
    }
    // Neither SetWindowText nor a refused key counts as a change by the user.
    EXPECT_FALSE(edit->IsChanged());

    // Pasted text is checked like typed text; the first refused character stops it.
    edit->SetKind(DigitalKind::Double);
    edit->SetWindowText("");
    QGuiApplication::clipboard()->setText("1.5e3");
    QTest::keySequence(edit, QKeySequence::Paste);
    // '1', '.' and '5' go in, 'e' is refused, and the '3' behind it is not tried, so the text is
    // not "1.53".
    EXPECT_EQ(edit->text(), "1.5");
    EXPECT_EQ(Balloon(), "Input Error|Invalid character 'e'|3|1");
    EXPECT_TRUE(edit->IsChanged());

    edit->SetKind(DigitalKind::Int32);
    edit->SetWindowText("5");
    edit->setCursorPosition(0);
    QTest::keyClick(edit, '-');
    EXPECT_EQ(edit->text(), "-5") << "'-' at the start is fine for a signed kind";
}

TEST_F(DigitalEdit, ValueBeyondTheLimitIsReplacedByItWithOneReport) {
    edit->SetKind(DigitalKind::Double);
    edit->SetLowerLimit(0, 1e-16);
    edit->SetUpperLimit(12.0, 1e-16);
    QTest::keyClicks(edit, "12.5");
    EXPECT_EQ(reports->count(), 0) << "nothing while typing";
    // Only leaving compares the value with the limits: 12.5 is above 12 by more than the
    // tolerance, so the text becomes "12". The typing and the replacement together make one
    // report.
    Leave();
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(reports->count(), 1);
    EXPECT_EQ(Balloon(), "Data Invalid|MaxValue Must <= 12|3|14");
    EXPECT_FALSE(edit->hasFocus()) << "a failed check does not keep the user in the field";
    EXPECT_FALSE(edit->Balloon()->isActiveWindow());
}

TEST_F(DigitalEdit, EveryUserEditReportsOnceOnLeavingAndProgramTextNever) {
    edit->SetKind(DigitalKind::Double);
    edit->SetUpperLimit(1000, 1e-16);
    edit->SetWindowText("30");
    Leave();
    EXPECT_EQ(reports->count(), 0) << "program text is not a user change";

    ComeBack();
    // Coming back neither selects nor clears the text, so the 5 is appended to "30".
    QTest::keyClicks(edit, "5");
    Leave();
    EXPECT_EQ(edit->text(), "305");
    EXPECT_EQ(reports->count(), 1);
    ComeBack();
    Leave();
    EXPECT_EQ(reports->count(), 1) << "leaving unchanged reports nothing";

    struct Edit {
        const char* name;
        std::function<void()> act;
    } edits[] = {
        {"backspace", [&] { QTest::keyClick(edit, Qt::Key_Backspace); }},
        {"delete", [&] { edit->setCursorPosition(0); QTest::keyClick(edit, Qt::Key_Delete); }},
        {"cut", [&] { edit->selectAll(); QTest::keySequence(edit, QKeySequence::Cut); }},
        {"paste", [&] { QGuiApplication::clipboard()->setText("7"); QTest::keySequence(edit, QKeySequence::Paste); }},
    };
    // Starts at 1 for the typed 5 already reported; each edit below adds exactly one.
    int expected = 1;
    for (const Edit& e : edits) {
        ComeBack();
        // Puts the caret behind the text so that Backspace has something to remove. The edits
        // build on each other: "305" becomes "30" by Backspace and "0" by Delete at the start,
        // which leaves one character to cut. Reordering them could leave a step with nothing to
        // change.
        edit->end(false);
        e.act();
        EXPECT_TRUE(edit->IsChanged()) << e.name;
        Leave();
        EXPECT_EQ(reports->count(), ++expected) << e.name;
    }
}

TEST_F(DigitalEdit, EnterFinishesTheOnlyFieldInPlace) {
    // With no other field to take the focus, Enter has to run the limit check in place. The
    // pointer is cleared because Leave() would use it.
    delete next;
    next = nullptr;
    edit->SetKind(DigitalKind::UInt32);
    edit->SetUpperLimit(100, 0);
    QTest::keyClicks(edit, "250");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), "100");
    EXPECT_EQ(reports->count(), 1);
    EXPECT_EQ(Balloon(), "Data Invalid|MaxValue Must <= 100|3|14");
}

TEST_F(DigitalEdit, ChineseFullStopBecomesADecimalPointOnce) {
    edit->SetKind(DigitalKind::Double);
    QTest::keyClicks(edit, "1");
    QInputMethodEvent commit;
    commit.setCommitString(QString(QChar(0x3002)));
    QApplication::sendEvent(edit, &commit);
    // The full stop itself is not inserted. A '.' is posted under kDelayedDotId instead, so the
    // text is still "1" right after the commit.
    EXPECT_EQ(edit->text(), "1");
    EXPECT_TRUE(gDelayPostMsgEngine.HasDelayPostMsg(edit, CDigitalEdit::kDelayedDotId));
    QInputMethodEvent again;
    again.setCommitString(QString(QChar(0x3002)));
    // Comes while the first '.' is still pending. A second post would add another '.', which a
    // Double refuses with a balloon.
    QApplication::sendEvent(edit, &again);
    EXPECT_EQ(Balloon(), "") << "the full stop is dropped silently";
    ASSERT_TRUE(WaitUntil([&] { return edit->text() == "1."; }));
    EXPECT_FALSE(gDelayPostMsgEngine.HasDelayPostMsg(edit, CDigitalEdit::kDelayedDotId))
        << "a pending '.' is not posted twice";
    Leave();
    // The typed 1 and the delayed '.' belong to one edit and are reported together.
    EXPECT_EQ(reports->count(), 1);
}

TEST_F(DigitalEdit, CueTextShowsOnlyOverTheEmptyUnfocusedField) {
    edit->SetCueText("metres");
    EXPECT_FALSE(edit->CueVisible()) << "focused";
    Leave();
    EXPECT_TRUE(edit->CueVisible());
    // Text set by the program hides the cue too, though the field has no focus.
    edit->SetWindowText("3");
    EXPECT_FALSE(edit->CueVisible());
    edit->SetAccessibleLabel("Max. Range(m)");
    edit->SetUpperLimit(12, 1e-16);
    EXPECT_EQ(edit->accessibleName(), "Max. Range(m)");
    // The description follows from the limit, in the same words as the balloon shows when the
    // limit is missed.
    EXPECT_EQ(edit->accessibleDescription(), "MaxValue Must <= 12");
}

// The darkest pixel of a grab: the text's ink.
int DarkestGrey(const QImage& image) {
    // Starts at white, the highest grey value, so that any darker pixel replaces it.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(DigitalEdit, DisabledFieldLooksDisabledWithTextOrCue) {
    // The cue does not show over a focused field, so the focus has to go first.
    Leave();
    for (const char* cue : {"", "seconds"}) {
        SCOPED_TRACE(cue);
        edit->SetCueText(cue);
        // The first round shows the text "20" without a cue, the second a cue over an empty field,
        // as text would hide it.
        edit->SetWindowText(*cue ? "" : "20");
        edit->setEnabled(true);
        const QImage enabled = edit->grab().toImage();
        edit->setEnabled(false);
        const QImage disabled = edit->grab().toImage();
        const QPoint ground(edit->width() - 8, edit->height() / 2);  // right of any text
        EXPECT_EQ(enabled.pixel(ground), qRgb(255, 255, 255));
        EXPECT_LT(qGray(disabled.pixel(ground)), 250) << "a disabled field keeps its white ground";
        // The text greys out too, yet stays readable on the grey ground.
        if (!*cue) {
            // Near black when enabled and a middle grey when disabled. Only the round with text is
            // measured; the cue's colour is left open.
            EXPECT_LT(DarkestGrey(enabled), 40);
            EXPECT_GT(DarkestGrey(disabled), 80);
            EXPECT_LT(DarkestGrey(disabled), 140);
        }
    }
    edit->setEnabled(true);
}

}  // namespace
