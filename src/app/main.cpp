// quenta-tool [--home DIR] [--simulate [--replay FILE [--speed X] [--loop]] [--unplug-after S [--unplug-for S]]]
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "AutotestDriver.h"
#include "Korvel_Common.h"
#include "Korvel_Quenta_ToolApp.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "Korvel_Upgrade.h"
#include "SimReplay.h"
#include "SimulatedSensor.h"
#include "RunLog.h"
#include "SimulatedSensorHost.h"
#include "program_command_line.h"

namespace {

// Options QApplication takes itself; known here so that they are not refused before it sees them.
void AddWindowSystemOptions(QCommandLineParser& parser) {
    // These take a value, so the parser has to consume the next argument with them. Declared as
    // plain flags, they would leave "offscreen" from "-platform offscreen" behind as a positional
    // argument, which main refuses.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "style", "stylesheet", "session"}) {
        QCommandLineOption option(name, "Handled by Qt.", "value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Plain flags: given a value name, they would swallow the argument that follows.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(name, "Handled by Qt.");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

}  // namespace

// Checks the whole command line, replay file included, before the application object exists, so a
// wrong option ends the program without a window system. Then come the application, the optional
// simulated sensor and the event loop, in that order.
int main(int argc, char** argv) {
    CProgramCommandLine commandLine(
        "quenta-tool", QUENTA_TOOL_VERSION,
        "The window program for a radar human-presence sensor connected through a serial port.\n"
        "Settings, logs and data live in the program's folder: the executable's folder, or\n"
        "~/.local/share/quenta for an installed program, or the folder given with --home or QUENTA_HOME.");
    QCommandLineParser& parser = commandLine.Parser();
    // Qt's own options come with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption home("home", "Keep settings, logs and data in <dir> instead of the program's folder.", "dir");
    const QCommandLineOption simulateOption("simulate", "Start a simulated sensor inside the tool and list its port first.");
    QCommandLineOption autotestOption("autotest-connect-and-quit", "Connect, disconnect and quit (for the tests).");
    autotestOption.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption autotestReplayOption("autotest-replay-and-quit",
                                            "Connect, show the replay on the realtime page and quit (for the tests).");
    autotestReplayOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption replay("replay", "With --simulate: the simulated sensor sends the engineering frames of "
                                              "the capture file <file> as recorded, 7 a second; the stream stops at "
                                              "the end of the file.", "file");
    const QCommandLineOption speed("speed", "With --replay: <x> times as fast as recorded, above 0 and at most 1000 "
                                            "(default 1).", "x");
    const QCommandLineOption loop("loop", "With --replay: start again from the file's first frame at its end.");
    const QCommandLineOption unplugAfter("unplug-after", "With --simulate: pull the simulated sensor's plug once, "
                                                         "<s> seconds after the start.", "s");
    const QCommandLineOption unplugFor("unplug-for", "Seconds the simulated sensor stays unplugged (default 3).", "s");
    parser.addOptions(
        {home, simulateOption, autotestOption, autotestReplayOption, replay, speed, loop, unplugAfter, unplugFor});
    AddWindowSystemOptions(parser);
    // A value here means the program ends now with that exit code; an empty result lets it go on.
    if (const auto exitCode = commandLine.Parse(argc, argv))
        return *exitCode;
    if (!parser.positionalArguments().isEmpty())
        return commandLine.Refuse("unexpected argument " + parser.positionalArguments().first());
    if (parser.isSet(home)) {
        if (parser.value(home).isEmpty())
            return commandLine.Refuse("--home needs a folder");
        // Has to come before anything asks for the program folder, such as the GetProgramPathW
        // call below.
        SetProgramPathOverride(parser.value(home).toStdString());
    }
    const bool simulate = parser.isSet(simulateOption);
    const bool autotest = parser.isSet(autotestOption);
    const bool autotestReplay = parser.isSet(autotestReplayOption);
    // Someone walking to and fro, so a first look at the tool shows it working.
    quenta_sim::SimConfig config;
    config.scenario = quenta_sim::Scenario::Walking;
    config.replayLoop = parser.isSet(loop);
    // The options that depend on --replay are checked first, so --speed without it is refused
    // whatever its value.
    if (!parser.isSet(replay) && (parser.isSet(speed) || config.replayLoop))
        return commandLine.Refuse("--speed and --loop need --replay");
    if (autotestReplay && !parser.isSet(replay))
        return commandLine.Refuse("--autotest-replay-and-quit needs --replay");
    if (parser.isSet(replay)) {
        if (!simulate)
            return commandLine.Refuse("--replay plays into the simulated sensor: add --simulate");
        if (parser.isSet(speed)) {
            bool ok = false;
            config.replaySpeed = parser.value(speed).toDouble(&ok);
            if (!ok || !(config.replaySpeed > 0 && config.replaySpeed <= 1000))
                return commandLine.Refuse("--speed needs a factor above 0 and at most 1000");
        }
        std::string error;
        config.replay = quenta_sim::loadReplayFile(parser.value(replay).toStdString(), error);
        if (!config.replay)
            return commandLine.Refuse("cannot replay " + QString::fromStdString(error));
    }
    // -1 stands for no unplugging, since 0 is a valid delay; 3000 is the default of 3 seconds
    // given in the help text.
    int unplugAfterMs = -1, unplugForMs = 3000;
    // Both options share one check, each paired with the variable it fills. The first pair is
    // spelled out so that the compiler can deduce the element type of the list.
    for (const auto& [option, into] : {std::pair{&unplugAfter, &unplugAfterMs}, {&unplugFor, &unplugForMs}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        const int seconds = parser.value(*option).toInt(&ok);
        // The upper limit also keeps the conversion to milliseconds within an int: 86400 * 1000 is
        // 86,400,000.
        if (!ok || seconds < 0 || seconds > 86400)
            return commandLine.Refuse("--" + option->names().first() + " needs a number of seconds from 0 to 86400");
        if (!simulate)
            return commandLine.Refuse("--" + option->names().first() + " unplugs the simulated sensor: add --simulate");
        *into = seconds * 1000;
    }
    // Qt timers need the application object, so it is created before the singleShot call below.
    // Being declared first, it is also destroyed after the sensor.
    CKorvel_Quenta_ToolApp app(argc, argv);

    // Declared outside the block so that the simulated sensor lives until app.Run returns; the
    // timer and the replay driver refer to it while the event loop runs.
    std::unique_ptr<CSimulatedSensorHost> sensor;
    if (simulate) {
        sensor = std::make_unique<CSimulatedSensorHost>(config);
        // A failed start is not fatal for normal use: the message goes to stderr, the pointer is
        // cleared and the window opens without a simulated port.
        if (!sensor->Start()) {
            std::fprintf(stderr, "quenta-tool: the simulated sensor did not start: %s\n", sensor->Error().c_str());
            sensor.reset();
        } else {
            SetSimulatedSensorForLog(sensor->DevicePath(), sensor->PortNumber());
            // A firmware service in the program folder offering a version newer than the simulated one.
            CBaseStringW programFolder, folder;
            GetProgramPathW(0, programFolder);
            CombinePathNameW(folder, programFolder, "FirmwareService");
            Korvel_Upgrade_WriteDemoService(folder, config.version);
            // The delay counts from here, and the call itself runs from the event loop. The lambda
            // holds a plain pointer, which is valid because the host outlives that loop.
            if (unplugAfterMs >= 0)
                QTimer::singleShot(unplugAfterMs, [host = sensor.get(), unplugForMs] { host->Unplug(unplugForMs); });
        }
    }
    // The replay test has nothing to play without the sensor, so the failed start becomes a
    // failing exit code instead of an open window.
    if (autotestReplay && !sensor)
        return 1;
    // config.replay is set here: this option was refused without --replay, and a file that did not
    // load has already ended the program. The frame count is copied into the lambda, while the
    // sensor is captured by reference and outlives Run. If both test options are given, this one
    // wins.
    if (autotestReplay)
        return app.Run([&sensor, frames = config.replay->frames.size()](CKorvel_Quenta_ToolDlg& window) {
            StartReplayAndQuitDriver(window, sensor->Sensor(), frames);
        });
    if (autotest)
        return app.Run([](CKorvel_Quenta_ToolDlg& window) { StartConnectAndQuitDriver(window); });
    return app.Run();
}
