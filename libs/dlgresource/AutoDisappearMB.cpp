// A message box that never blocks its caller and closes itself after a count-down.
#include <QMessageBox>
#include <algorithm>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "Korvel_DlgResource.h"

// The handle is a plain heap object that its creator destroys, while the widgets may go earlier
// with their owner. The QPointers then read null, and the next Show builds a new box.
struct KorvelAutoDisappearMB {
    QPointer<QWidget> owner;
    QPointer<QMessageBox> box;
    QPointer<QTimer> ticker;
    int secondsLeft = 0;
    // The exact time left; secondsLeft is this value rounded up for the button.
    qint64 remainingMs = 0;
};

namespace {

// The icon codes are values of one field, not separate bits: 0x30 is a warning, not error plus
// question. The whole field is compared for that reason.
QMessageBox::Icon IconOf(uint32_t flags) {
    switch (flags & 0xF0) {
    case KORVEL_MB_ICONERROR: return QMessageBox::Critical;
    case KORVEL_MB_ICONQUESTION: return QMessageBox::Question;
    case KORVEL_MB_ICONWARNING: return QMessageBox::Warning;
    case KORVEL_MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

void UpdateButton(KorvelAutoDisappearMB& handle) {
    if (QAbstractButton* ok = handle.box ? handle.box->button(QMessageBox::Ok) : nullptr)
        ok->setText(QString::fromUtf8(Korvel_DlgResource_IsChinese() ? "确定 (%1)" : "OK (%1)").arg(handle.secondsLeft));
}

void EnsureBox(KorvelAutoDisappearMB& handle) {
    if (handle.box)
        return;
    auto* box = new QMessageBox(handle.owner);
    box->setObjectName("AutoDisappearMB");
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    // As a child of the box, the ticker is destroyed with it and cannot fire for a box that is
    // gone.
    auto* ticker = new QTimer(box);
    ticker->setObjectName("AutoDisappearTicker");
    // The lambda keeps the handle's raw address, so the handle must outlive the box.
    KorvelAutoDisappearMB* self = &handle;
    // Ticks are the shorter of one second and the time left, so short time-outs stay short.
    QObject::connect(ticker, &QTimer::timeout, box, [self] {
        // interval() is still the length of the tick that just ended, so it is subtracted before a
        // new one is set. With 2500 ms the ticks last 1000, 1000 and 500 ms and the button shows
        // 3, 2, 1 before the box hides.
        self->remainingMs -= self->ticker->interval();
        if (self->remainingMs <= 0) {
            self->ticker->stop();
            self->box->hide();
            return;
        }
        self->secondsLeft = int((self->remainingMs + 999) / 1000);
        self->ticker->setInterval(int(std::min<qint64>(1000, self->remainingMs)));
        UpdateButton(*self);
    });
    // Closing the box by hand ends the count-down here. hide() does not emit finished, which is
    // why the tick handler stops the ticker itself.
    QObject::connect(box, &QMessageBox::finished, ticker, &QTimer::stop);
    handle.box = box;
    handle.ticker = ticker;
}

}  // namespace

KORVEL_AUTODISAPPEAR_MB Korvel_AutoDisappearMB_Create(QWidget* owner) {
    auto* handle = new KorvelAutoDisappearMB;
    handle->owner = owner;
    return handle;
}

int Korvel_AutoDisappearMB_Show(KORVEL_AUTODISAPPEAR_MB box, const QString& text, const QString& caption,
                                uint32_t flags, uint32_t timeoutMs) {
    if (!box)
        return 0;
    EnsureBox(*box);
    box->box->setIcon(IconOf(flags));
    box->box->setText(text);
    box->box->setWindowTitle(caption);
    box->remainingMs = timeoutMs ? timeoutMs : kAutoDisappearDefaultMs;
    box->secondsLeft = int((box->remainingMs + 999) / 1000);
    UpdateButton(*box);
    // Starting a running timer restarts it, so a second Show drops what was left of the earlier
    // count-down.
    box->ticker->start(int(std::min<qint64>(1000, box->remainingMs)));
    box->box->show();
    box->box->raise();
    return 1;
}

int Korvel_AutoDisappearMB_Show(KORVEL_AUTODISAPPEAR_MB box, const char* text, const char* caption,
                                uint32_t flags, uint32_t timeoutMs) {
    return Korvel_AutoDisappearMB_Show(box, QString::fromUtf8(text ? text : ""),
                                       QString::fromUtf8(caption ? caption : ""), flags, timeoutMs);
}

void Korvel_AutoDisappearMB_Destroy(KORVEL_AUTODISAPPEAR_MB box) {
    if (!box)
        return;
    // The box goes first, taking along the ticker whose lambda points at the handle.
    delete box->box.data();
    delete box;
}
