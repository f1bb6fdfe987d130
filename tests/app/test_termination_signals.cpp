#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>

#include "TerminationSignals.h"

namespace {

TEST(ShellTerminationSignals, EachSignalReachesTheInterfaceThreadOnce) {
    int seen = 0;
    {
        CTerminationSignals watcher([&seen] { ++seen; });
        std::raise(SIGTERM);
        std::raise(SIGINT);
        QDeadlineTimer deadline(10000);
        while (seen < 2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(seen, 2);
    }
    // Once the watcher is gone the default action is back (the process would end).
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
