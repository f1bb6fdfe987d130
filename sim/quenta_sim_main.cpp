// quenta-sim: a simulated sensor on a pseudo-terminal, for trying the tool without hardware.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <optional>
#include <thread>

#include "program_command_line.h"

#include "SimProcedures.h"
#include "SimReplay.h"
#include "SimulatedSensor.h"

using namespace quenta_sim;

namespace {

// Base 0 lets strtoull choose the notation: "0x72" is 114, "114" is the same, and "010" is octal
// 8. On failure out keeps its old value.
bool parseNumber(const std::string& text, unsigned long long max, unsigned long long& out) {
    if (text.empty()) return false;
    // strtoull sets errno on overflow but does not clear it on success, so a stale value would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The end test rejects trailing text such as "12ms". The sign test is needed because strtoull
    // accepts a minus and wraps: "-18446744073709551615" would come out as 1, which is within
    // range.
    if (errno != 0 || *end != '\0' || v > max || text[0] == '-') return false;
    out = v;
    return true;
}

// The limit of 0xFFFF means the cast to 16 bits loses nothing.
bool parseWord(const std::string& text, uint16_t& word) {
    unsigned long long v = 0;
    if (!parseNumber(text, 0xFFFF, v)) return false;
    word = uint16_t(v);
    return true;
}

// A delay of -1 means the option was not given, because 0 is a valid request to act at once. The
// unplugged time is kept in milliseconds although the command line takes seconds.
struct Options {
    SimConfig config;
    long vanishAfterMs = -1;
    long unplugAfterMs = -1;
    int unplugForMs = 3000;
};

// Built from the registry at run time, so the help text names the procedures that are really
// linked into this program.
QString procedureList() {
    QString text = "Procedures linked in:";
    for (const RegisteredProcedure& p : registeredProcedures()) text += " " + QString::fromStdString(p.name);
    return text;
}

// Empty: run; otherwise the exit code (0 after --help or --version, 2 for a bad command line).
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
    CProgramCommandLine commandLine(
        "quenta-sim", QUENTA_VERSION,
        "Runs a simulated sensor on a pseudo-terminal and prints its path (\"quenta-sim: /dev/pts/N\").\n"
        "Runs until interrupted (SIGINT or SIGTERM). Options marked \"Fault\" make it misbehave.\n"
        "SIGUSR1 pulls the plug: the terminal (and the --link path) disappears and a new one appears\n"
        "after --unplug-for seconds, the --link path pointing at it.\n" +
            procedureList());
    QCommandLineParser& parser = commandLine.Parser();
    using Option = QCommandLineOption;
    const Option link("link", "Also make <path> a symbolic link to the terminal (an existing link is replaced).", "path");
    const Option baud("baud", "Wire rate for pacing (default 115200).", "n");
    const Option paced("paced", "Deliver bytes at the wire rate (10 bits per byte).");
    const Option rate("rate", "Report frames per second (default 7).", "r");
    const Option scenario("scenario", "empty, walking or sitting (default empty).", "name");
    const Option mode("mode", "Output mode at power-on: function, data or engineering (default function).", "name");
    const Option power("power-interference", "Report abnormal power supply at <khz> kHz.", "khz");
    const Option writeBuffer("write-buffer", "Largest request frame accepted, bytes (default 64).", "n");
    const Option packetLimit("packet-limit", "Bootloader packet limit, bytes (default 256).", "n");
    const Option firmware("firmware-version", "Firmware version text the sensor reports (default v1.0.2).", "text");
    const Option serial("serial", "Serial number text the sensor reports.", "text");
    const Option seed("seed", "Seed of every random choice (default 1).", "n");
    const Option silent("silent", "Fault: acknowledge nothing.");
    const Option damage("damage-every", "Fault: break the tailer of every <n>th report frame.", "n");
    const Option noise("noise", "Fault: <n> noise bytes after each report frame.", "n");
    const Option refuseWord("refuse", "Fault: refuse the command word (0x.. or decimal) with status 1; repeatable.", "word");
    const Option ignoreWord("ignore", "Fault: never acknowledge the command word; repeatable.", "word");
    const Option malformedWord("malformed", "Fault: acknowledge the command word one byte short; repeatable.", "word");
    const Option late("late", "Fault: acknowledge the command word <ms> milliseconds late; repeatable.", "word:ms");
    const Option vanish("vanish-after", "Fault: close the terminal after <ms> milliseconds.", "ms");
    const Option unplugAfter("unplug-after", "Pull the plug once, <ms> milliseconds after the start.", "ms");
    const Option unplugFor("unplug-for", "Seconds the sensor stays unplugged (default 3).", "s");
    const Option replay("replay",
                        "Send the engineering frames of the capture file <file> as recorded, at the report rate "
                        "(--rate) times --speed; the stream stops at the end of the file.", "file");
    const Option speed("speed", "Replay speed factor (default 1).", "x");
    const Option loop("loop", "Start the replay again from its first frame at the end of the file.");
    parser.addOptions({link, baud, paced, rate, scenario, mode, power, writeBuffer, packetLimit, firmware, serial,
                       seed, silent, damage, noise, refuseWord, ignoreWord, malformedWord, late, vanish, unplugAfter, unplugFor, replay,
                       speed, loop});
    // A value here is an exit code: the command line has been dealt with already and none of the
    // options below are read.
    if (const auto done = commandLine.Parse(argc, argv)) return done;
    if (!parser.positionalArguments().isEmpty())
        return commandLine.Refuse("unexpected argument " + parser.positionalArguments().first());

    SimConfig& c = o.config;
    QString badOption;  // the first option whose value is refused
    // Only notes the name. Parsing goes on with the remaining options, and the check further down
    // turns the first noted name into the error message.
    auto refuse = [&](const Option& option) {
        if (badOption.isEmpty()) badOption = option.names().first();
    };
    // The option's value when it was given; an unusable value refuses the command line.
    auto number = [&](const Option& option, unsigned long long min,
                      unsigned long long max) -> std::optional<unsigned long long> {
        unsigned long long n = 0;
        // An option that is not given yields nothing, so the caller leaves the default in the
        // configuration untouched.
        if (!parser.isSet(option)) return std::nullopt;
        // parseNumber enforces the upper limit and this line the lower one: "--baud 0" parses but
        // falls below the minimum of 1.
        if (!parseNumber(parser.value(option).toStdString(), max, n) || n < min) {
            refuse(option);
            return std::nullopt;
        }
        return n;
    };
    // Names must match exactly, including case, so "Walking" is refused where "walking" is
    // accepted.
    auto choice = [&](const Option& option, const std::vector<std::pair<const char*, int>>& names) -> std::optional<int> {
        if (!parser.isSet(option)) return std::nullopt;
        for (const auto& [name, value] : names)
            if (parser.value(option) == name) return value;
        refuse(option);
        return std::nullopt;
    };
    // An option given with an empty value is an error, unlike one left out, which keeps the
    // default.
    auto text = [&](const Option& option, std::string& out) {
        if (!parser.isSet(option)) return;
        if (parser.value(option).isEmpty()) refuse(option);
        else out = parser.value(option).toStdString();
    };

    c.paced = parser.isSet(paced);
    c.faults.silent = parser.isSet(silent);
    text(link, c.linkPath);
    text(firmware, c.version);
    text(serial, c.serialNumber);
    if (const auto v = number(baud, 1, 10000000)) c.baud = int(*v);
    if (parser.isSet(rate)) {
        const std::string v = parser.value(rate).toStdString();
        char* end = nullptr;
        const double r = std::strtod(v.c_str(), &end);
        // Written as a negated range so that "nan", which strtod accepts, is refused too: each
        // comparison with it is false. "inf" fails the upper bound.
        if (v.empty() || *end != '\0' || !(r > 0.0 && r <= 1000.0)) refuse(rate);
        else c.reportRate = r;
    }
    if (const auto v = choice(scenario, {{"empty", int(Scenario::EmptyRoom)},
                                         {"walking", int(Scenario::Walking)},
                                         {"sitting", int(Scenario::SittingStill)}}))
        c.scenario = Scenario(*v);
    if (const auto v = choice(mode, {{"function", kModeFunction},
                                     {"data", kModeDataTransfer},
                                     {"engineering", kModeEngineering}}))
        c.initialMode = uint32_t(*v);
    // Giving the option at all switches the interference on, so 0 kHz is a value like others and
    // does not mean off.
    if (const auto v = number(power, 0, 0xFFFF)) {
        c.powerInterference = true;
        c.interferenceKHz = uint16_t(*v);
    }
    if (const auto v = number(writeBuffer, 12, 0xFFFF)) c.writeBufferMax = uint16_t(*v);
    // The bootloader subtracts 20 from this limit to get the chunk size, so 21 is the smallest
    // value that leaves room for a data byte.
    if (const auto v = number(packetLimit, 21, 0xFFFF)) c.bootloaderPacketLimit = uint16_t(*v);
    if (const auto v = number(seed, 0, 0xFFFFFFFFull)) c.seed = uint32_t(*v);
    // 0 is accepted and leaves the fault off.
    if (const auto v = number(damage, 0, 1000000)) c.faults.damagedTailerEvery = int(*v);
    if (const auto v = number(noise, 0, 4096)) c.faults.noiseBytesBetweenFrames = int(*v);
    if (const auto v = number(vanish, 0, 86400000)) o.vanishAfterMs = long(*v);
    if (const auto v = number(unplugAfter, 0, 86400000)) o.unplugAfterMs = long(*v);
    // The largest value, 86400 s, becomes 86400000 ms, which still fits an int.
    if (const auto v = number(unplugFor, 0, 86400)) o.unplugForMs = int(*v) * 1000;
    // Pairs each repeatable option with the set it fills, so one loop handles all three and a bad
    // word is reported under its own option.
    for (const auto& [option, words] : {std::pair{&refuseWord, &c.faults.refusedWords},
                                        {&ignoreWord, &c.faults.ignoredWords},
                                        {&malformedWord, &c.faults.malformedAckWords}}) {
        for (const QString& value : parser.values(*option)) {
            uint16_t word = 0;
            if (parseWord(value.toStdString(), word)) words->insert(word);
            else refuse(*option);
        }
    }
    // "0x72:250" delays the acknowledgement of word 0x72 by 250 ms. The split is at the first
    // colon, so "0x72:1:2" fails because "1:2" is not a number. If a word is given twice, the
    // later delay replaces the earlier.
    for (const QString& value : parser.values(late)) {
        const std::string s = value.toStdString();
        const size_t colon = s.find(':');
        uint16_t word = 0;
        unsigned long long ms = 0;
        if (colon != std::string::npos && parseWord(s.substr(0, colon), word) &&
            parseNumber(s.substr(colon + 1), 600000, ms))
            c.faults.lateAckMs[word] = int(ms);
        else
            refuse(late);
    }
    c.replayLoop = parser.isSet(loop);
    if (parser.isSet(speed)) {
        const std::string v = parser.value(speed).toStdString();
        char* end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        if (v.empty() || *end != '\0' || !(x > 0.0 && x <= 1000.0)) refuse(speed);
        else c.replaySpeed = x;
    }
    // Comes before the replay file is loaded, so a bad option is reported even when the file is
    // unusable as well.
    if (!badOption.isEmpty()) return commandLine.Refuse("bad value for --" + badOption);
    if (!parser.isSet(replay)) {
        // Refused rather than ignored, since without a replay neither option would have any
        // effect.
        if (parser.isSet(speed) || c.replayLoop) return commandLine.Refuse("--speed and --loop need --replay");
        return std::nullopt;
    }
    std::string error;
    // Loading here, before the sensor exists, makes an unusable file a command line error; no
    // terminal is created for it.
    c.replay = loadReplayFile(parser.value(replay).toStdString(), error);
    if (!c.replay) return commandLine.Refuse("cannot replay " + QString::fromStdString(error));
    return std::nullopt;
}

}  // namespace

// Returns the parser's exit code, 1 when the sensor cannot start, or 0 after a stop signal.
int main(int argc, char** argv) {
    Options options;
    if (const auto exitCode = parseOptions(argc, argv, options)) return *exitCode;

    // Signals are taken by sigwait below; every thread started from here inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    // Must come before the sensor starts its thread. Unblocked, SIGUSR1 would end the process by
    // default; blocked, it stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimulatedSensor sensor(options.config);
    if (!sensor.start()) {
        std::fprintf(stderr, "quenta-sim: %s\n", sensor.lastError().c_str());
        return 1;
    }
    const std::string path = sensor.devicePath();
    std::printf("quenta-sim: %s\n", path.c_str());
    // Standard output into a pipe is fully buffered, so without the flush a script waiting for the
    // path would see nothing.
    std::fflush(stdout);

    // After vanishing, the process itself keeps running until a stop signal arrives.
    if (options.vanishAfterMs >= 0)
        sensor.post([&sensor, ms = int(options.vanishAfterMs)](SimContext& ctx) {
            ctx.schedule(ms, [&sensor]() { sensor.vanish(); });
        });

    // options is captured by reference, which holds because it is declared before the sensor and
    // so outlives it.
    if (options.unplugAfterMs >= 0)
        sensor.post([&sensor, &options](SimContext& ctx) {
            // Off the sensor thread: the unplug waits for that thread to end.
            ctx.schedule(int(options.unplugAfterMs), [&sensor]() { ::kill(::getpid(), SIGUSR1); });
        });

    int signal = 0;
    // Each SIGUSR1 unplugs the sensor and returns to waiting, since unplug does not block for the
    // pause. A second one during the pause starts the wait over. SIGINT, SIGTERM or a sigwait
    // error leaves the loop.
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1) {
        std::fprintf(stderr, "quenta-sim: unplugged for %d s\n", options.unplugForMs / 1000);
        sensor.unplug(options.unplugForMs);
    }
    // Also cancels a replug still waiting, so no new terminal appears during shutdown.
    sensor.stop();
    return 0;
}
