#pragma once
// Keeps the desktop from blanking the screen or going to sleep on idle while a page acquires
// data: an inhibit through the desktop's screen-saver service on the session bus when there is
// one, silently nothing otherwise. Each object holds at most one inhibit; interface thread only.
#include <QObject>
#include <QString>

#include <cstdint>

class CSleepInhibitor : public QObject {
    Q_OBJECT
public:
    explicit CSleepInhibitor(QString application, QObject* parent = nullptr);
    ~CSleepInhibitor() override;

    // Asks for the inhibit (once; the service's answer arrives asynchronously). Never blocks.
    void Inhibit(const QString& reason);
    // Gives it back (also when the answer is still on its way). Never blocks.
    void Release();

    bool IsRequested() const { return m_requested; }
    // True once the service has granted the inhibit that is still requested.
    bool IsGranted() const { return m_requested && m_haveCookie; }
    // Whether a session bus with the screen-saver service can be reached.
    static bool ServiceAvailable();

signals:
    // The service answered a request (granted or refused); for tests and diagnostics.
    void answered(bool granted);

private:
    void SendUninhibit(uint32_t cookie);

    QString m_application;
    bool m_requested = false;
    bool m_haveCookie = false;
    uint32_t m_cookie = 0;
    uint64_t m_generation = 0;  // tells a late answer from the current request
};
