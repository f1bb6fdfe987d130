/*
 * Sends Inhibit and UnInhibit calls to the screen-saver service and keeps the cookie that pairs
 * them. Inhibit sends its call without waiting; the reply handler stores the cookie, or returns it
 * at once if the request has ended meanwhile. Release ends the request and returns a cookie
 * already held. The generation counter, raised by both, ties each reply to its request.
 */
#include "SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>

namespace {

const char* const kService = "org.freedesktop.ScreenSaver";
const char* const kPath = "/org/freedesktop/ScreenSaver";
const char* const kInterface = "org.freedesktop.ScreenSaver";

// Without an address or the default socket there is no session bus; asking for one anyway may
// try to launch a bus, which is not ours to do.
bool SessionBusConfigured() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath("bus"));
}

}  // namespace

CSleepInhibitor::CSleepInhibitor(QString application, QObject* parent)
    : QObject(parent), m_application(std::move(application)) {}

CSleepInhibitor::~CSleepInhibitor() { Release(); }

bool CSleepInhibitor::ServiceAvailable() {
    if (!SessionBusConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value();
}

void CSleepInhibitor::Inhibit(const QString& reason) {
    if (m_requested)
        return;
    // Set before the service is looked for: without one the request still counts, no answer is
    // emitted, and further calls do nothing until Release.
    m_requested = true;
    const uint64_t generation = ++m_generation;
    if (!ServiceAvailable())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << m_application << reason;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint32_t> reply = *w;
        const bool granted = !reply.isError();
        if (granted) {
            // Both tests are needed. Inhibit, Release, Inhibit makes generations 1, 2 and 3: the
            // answer to the first finds m_requested true again, but 1 is not 3, so its cookie goes
            // back.
            if (m_requested && generation == m_generation) {
                m_cookie = reply.value();
                m_haveCookie = true;
            } else {
                SendUninhibit(reply.value());  // released while the answer was on its way
            }
        }
        emit answered(granted);
    });
}

void CSleepInhibitor::Release() {
    if (!m_requested)
        return;
    m_requested = false;
    ++m_generation;
    if (m_haveCookie) {
        // The cookie is given back once; a reply still pending is dealt with by the handler.
        m_haveCookie = false;
        SendUninhibit(m_cookie);
    }
}

void CSleepInhibitor::SendUninhibit(uint32_t cookie) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    QDBusConnection::sessionBus().send(call);
}
