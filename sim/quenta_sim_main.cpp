// quenta-sim: a simulated sensor on a pseudo-terminal, for trying the tool without hardware.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "SimProcedures.h"
#include "SimulatedSensor.h"

using namespace quenta_sim;

namespace {

const char kUsage[] =
    "Usage: quenta-sim [options]\n"
    "Runs a simulated sensor on a pseudo-terminal and prints its path (\"quenta-sim: /dev/pts/N\").\n"
    "Runs until interrupted (SIGINT or SIGTERM).\n"
    "\n"
    "  --link PATH            also make PATH a symbolic link to the terminal (an existing link is replaced)\n"
    "  --baud N               wire rate for pacing (default 115200)\n"
    "  --paced                deliver bytes at the wire rate (10 bits per byte)\n"
    "  --rate R               report frames per second (default 7)\n"
    "  --scenario NAME        empty, walking or sitting (default empty)\n"
    "  --mode NAME            output mode at power-on: function, data or engineering (default function)\n"
    "  --power-interference KHZ  report abnormal power supply at KHZ kHz\n"
    "  --write-buffer N       largest request frame accepted, bytes (default 64)\n"
    "  --packet-limit N       bootloader packet limit, bytes (default 256)\n"
    "  --version TEXT         firmware version text (default v1.0.2)\n"
    "  --serial TEXT          serial number text\n"
    "  --seed N               seed of every random choice (default 1)\n"
    "Faults:\n"
    "  --silent               acknowledge nothing\n"
    "  --damage-every N       break the tailer of every Nth report frame\n"
    "  --noise N              N noise bytes after each report frame\n"
    "  --refuse WORD          refuse the command word (0x.. or decimal) with status 1; repeatable\n"
    "  --ignore WORD          never acknowledge the command word; repeatable\n"
    "  --malformed WORD       acknowledge the command word one byte short; repeatable\n"
    "  --late WORD:MS         acknowledge the command word MS milliseconds late; repeatable\n"
    "  --vanish-after MS      close the terminal after MS milliseconds\n"
    "  --help                 this text\n";

bool parseNumber(const char* text, unsigned long long max, unsigned long long& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || v > max) return false;
    out = v;
    return true;
}

bool parseWord(const char* text, uint16_t& word) {
    unsigned long long v = 0;
    if (!parseNumber(text, 0xFFFF, v)) return false;
    word = uint16_t(v);
    return true;
}

struct Options {
    SimConfig config;
    std::string link;
    long vanishAfterMs = -1;
};

// Returns 0 to run, 1 on a bad argument, 2 after --help.
int parseOptions(int argc, char** argv, Options& o) {
    SimConfig& c = o.config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long n = 0;
        auto bad = [&]() {
            std::fprintf(stderr, "quenta-sim: bad or missing value for %s\n", arg.c_str());
            return 1;
        };
        auto takesValue = [&]() { ++i; };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs("Procedures linked in:", stdout);
            for (const RegisteredProcedure& p : registeredProcedures()) std::printf(" %s", p.name.c_str());
            std::fputs("\n", stdout);
            return 2;
        } else if (arg == "--paced") {
            c.paced = true;
        } else if (arg == "--silent") {
            c.faults.silent = true;
        } else if (arg == "--link") {
            if (!value) return bad();
            o.link = value;
            takesValue();
        } else if (arg == "--baud") {
            if (!parseNumber(value, 10000000, n) || n == 0) return bad();
            c.baud = int(n);
            takesValue();
        } else if (arg == "--rate") {
            char* end = nullptr;
            const double r = value ? std::strtod(value, &end) : 0.0;
            if (!value || *end != '\0' || !(r > 0.0 && r <= 1000.0)) return bad();
            c.reportRate = r;
            takesValue();
        } else if (arg == "--scenario") {
            const std::string s = value ? value : "";
            if (s == "empty") c.scenario = Scenario::EmptyRoom;
            else if (s == "walking") c.scenario = Scenario::Walking;
            else if (s == "sitting") c.scenario = Scenario::SittingStill;
            else return bad();
            takesValue();
        } else if (arg == "--mode") {
            const std::string s = value ? value : "";
            if (s == "function") c.initialMode = kModeFunction;
            else if (s == "data") c.initialMode = kModeDataTransfer;
            else if (s == "engineering") c.initialMode = kModeEngineering;
            else return bad();
            takesValue();
        } else if (arg == "--power-interference") {
            if (!parseNumber(value, 0xFFFF, n)) return bad();
            c.powerInterference = true;
            c.interferenceKHz = uint16_t(n);
            takesValue();
        } else if (arg == "--write-buffer") {
            if (!parseNumber(value, 0xFFFF, n) || n < 12) return bad();
            c.writeBufferMax = uint16_t(n);
            takesValue();
        } else if (arg == "--packet-limit") {
            if (!parseNumber(value, 0xFFFF, n) || n < 21) return bad();
            c.bootloaderPacketLimit = uint16_t(n);
            takesValue();
        } else if (arg == "--version") {
            if (!value) return bad();
            c.version = value;
            takesValue();
        } else if (arg == "--serial") {
            if (!value) return bad();
            c.serialNumber = value;
            takesValue();
        } else if (arg == "--seed") {
            if (!parseNumber(value, 0xFFFFFFFFull, n)) return bad();
            c.seed = uint32_t(n);
            takesValue();
        } else if (arg == "--damage-every") {
            if (!parseNumber(value, 1000000, n)) return bad();
            c.faults.damagedTailerEvery = int(n);
            takesValue();
        } else if (arg == "--noise") {
            if (!parseNumber(value, 4096, n)) return bad();
            c.faults.noiseBytesBetweenFrames = int(n);
            takesValue();
        } else if (arg == "--refuse" || arg == "--ignore" || arg == "--malformed") {
            uint16_t word = 0;
            if (!parseWord(value, word)) return bad();
            (arg == "--refuse" ? c.faults.refusedWords
                               : arg == "--ignore" ? c.faults.ignoredWords : c.faults.malformedAckWords)
                .insert(word);
            takesValue();
        } else if (arg == "--late") {
            const std::string s = value ? value : "";
            const size_t colon = s.find(':');
            uint16_t word = 0;
            if (colon == std::string::npos || !parseWord(s.substr(0, colon).c_str(), word) ||
                !parseNumber(s.substr(colon + 1).c_str(), 600000, n))
                return bad();
            c.faults.lateAckMs[word] = int(n);
            takesValue();
        } else if (arg == "--vanish-after") {
            if (!parseNumber(value, 86400000, n)) return bad();
            o.vanishAfterMs = long(n);
            takesValue();
        } else {
            std::fprintf(stderr, "quenta-sim: unknown option %s (see --help)\n", arg.c_str());
            return 1;
        }
    }
    return 0;
}

// Replaces an existing symbolic link, never any other file.
bool makeLink(const std::string& link, const std::string& target) {
    struct stat st{};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "quenta-sim: %s exists and is not a symbolic link\n", link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "quenta-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = parseOptions(argc, argv, options);
    if (parsed != 0) return parsed == 2 ? 0 : 2;

    // Signals are taken by sigwait below; every thread started from here inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimulatedSensor sensor(options.config);
    if (!sensor.start()) {
        std::fprintf(stderr, "quenta-sim: %s\n", sensor.lastError().c_str());
        return 1;
    }
    const std::string path = sensor.devicePath();
    if (!options.link.empty() && !makeLink(options.link, path)) return 1;
    std::printf("quenta-sim: %s\n", path.c_str());
    std::fflush(stdout);

    if (options.vanishAfterMs >= 0)
        sensor.post([&sensor, ms = int(options.vanishAfterMs)](SimContext& ctx) {
            ctx.schedule(ms, [&sensor]() { sensor.vanish(); });
        });

    int signal = 0;
    sigwait(&stopSignals, &signal);
    sensor.stop();
    if (!options.link.empty()) ::unlink(options.link.c_str());
    return 0;
}
