#pragma once
// The message a procedure worker posts to its dialog: one or two numbers, as wParam and lParam.
#include <QEvent>

#include <cstdint>

class CGenerationEvent : public QEvent {
public:
    CGenerationEvent(QEvent::Type type, uint64_t wParam, uint64_t lParam = 0)
        : QEvent(type), m_wParam(wParam), m_lParam(lParam) {}
    uint64_t WParam() const { return m_wParam; }
    uint64_t LParam() const { return m_lParam; }

private:
    uint64_t m_wParam;
    uint64_t m_lParam;
};
