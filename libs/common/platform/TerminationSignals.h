#pragma once
// SIGTERM and SIGINT (a logout, a Ctrl+C in the terminal) end the run the way the close box does,
// so the pages stop their workers, the sensor is returned to function mode and the settings are saved.
#include <QObject>
#include <functional>

class QSocketNotifier;

class CTerminationSignals : public QObject {
    Q_OBJECT
public:
    // onSignal runs on the interface thread, once per signal received.
    explicit CTerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~CTerminationSignals() override;

private:
    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};
