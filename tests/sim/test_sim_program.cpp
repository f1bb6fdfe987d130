// The quenta-sim program: options, the terminal it prints, its link and its end on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "sim_test_host.h"

// POSIX leaves this declaration to the program; spawn() passes it on so the child gets the test's
// own environment.
extern char** environ;

namespace {

// A child and the read end of its standard output. Call finish() once for each started child: it
// reaps the process and closes the pipe.
struct Program {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Starts the program with its standard output on a pipe; standard error stays the test's own. args
// is taken by value because argv points into its strings, which must stay unchanged until the
// spawn. A failed spawn gives pid -1.
Program spawn(std::vector<std::string> args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    // The child must not hold a reader of its own pipe, or it would never notice that the test has
    // closed its end.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    args.insert(args.begin(), QUENTA_SIM_PROGRAM);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Program p;
    if (posix_spawn(&p.pid, QUENTA_SIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end left open, line() would never see end of file after
    // the child exits.
    close(pipeFds[1]);
    p.out = fdopen(pipeFds[0], "r");
    return p;
}

// Blocks until the child ends and gives its exit code, or -1 if a signal killed it. The pipe is
// closed only after the wait, since a child still printing to a closed pipe could die of SIGPIPE.
int finish(Program& p) {
    int status = 0;
    waitpid(p.pid, &status, 0);
    if (p.out) fclose(p.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The next line with its newline, so an empty string means end of file and not a blank line.
// Blocks until the program prints or exits.
std::string line(Program& p) {
    char buffer[512] = {};
    return fgets(buffer, sizeof buffer, p.out) ? buffer : "";
}

}  // namespace

TEST(SimProgram, HelpAndBadOptions) {
    Program help = spawn({"--help"});
    std::string text;
    // Reads to end of file before finish(), so a long text cannot fill the pipe and leave the
    // child blocked while the test waits for it.
    for (std::string l; !(l = line(help)).empty();) text += l;
    EXPECT_EQ(finish(help), 0);
    for (const char* option : {"--link", "--rate", "--scenario", "--power-interference", "--write-buffer",
                               "--packet-limit", "--paced", "--seed", "--silent", "--damage-every", "--noise",
                               "--refuse", "--malformed", "--late", "--vanish-after", "--unplug-after", "--unplug-for", "SIGUSR1", "--replay", "--speed", "--loop"})
        EXPECT_NE(text.find(option), std::string::npos) << option;

    // Bad values, an unknown option, a missing value and unreadable recordings. --speed and --loop
    // are refused here because they come without --replay; the replay test below passes --loop
    // with it.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--rate", "fast"}, {"--scenario", "dancing"},
                                         {"--late", "0x0008"}, {"--frobnicate"}, {"--write-buffer"},
                                         {"--replay", "/nonexistent/RadarData.dat"}, {"--replay", "/"},
                                         {"--speed", "10"}, {"--loop"}}) {
        Program p = spawn(bad);
        EXPECT_EQ(finish(p), 2) << bad[0];
    }
}

TEST(SimProgram, ServesItsTerminalUntilTerminated) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quenta-sim-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string link = (dir / "sensor").string();
    Program p = spawn({"--link", link, "--firmware-version", "v9.9.9", "--seed", "3"});
    ASSERT_GT(p.pid, 0);
    // Also the signal that the program is ready: the link is read right after this line arrives.
    const std::string first = line(p);
    ASSERT_EQ(first.rfind("quenta-sim: /dev/", 0), 0u) << first;
    // Drops the 12 characters of "quenta-sim: " and the final newline: "quenta-sim: /dev/pts/4\n"
    // has 23 characters, and the 10 from position 12 are "/dev/pts/4".
    const std::string path = first.substr(12, first.size() - 13);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), path);

    sim_test::Host host(link);
    ASSERT_TRUE(host.enterCommandMode());
    host.request(0x0000);
    EXPECT_EQ(host.awaitFrame(0x0100), (sim_test::Bytes{0, 0, 6, 0, 'v', '9', '.', '9', '.', '9'}));

    kill(p.pid, SIGTERM);
    // Code 0 shows that the program handled SIGTERM itself; death by the signal would give -1.
    EXPECT_EQ(finish(p), 0);
    // symlink_status looks at the link itself. Following it would also report "not there" for a
    // link left behind, pointing at a vanished terminal.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    // A file that is not a link is never replaced.
    { std::FILE* f = std::fopen(link.c_str(), "w"); ASSERT_TRUE(f); std::fclose(f); }
    Program refused = spawn({"--link", link});
    EXPECT_EQ(finish(refused), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(link));
    std::filesystem::remove_all(dir);
}

TEST(SimProgram, UnplugsOnSignalAndComesBackAtItsLink) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quenta-sim-unplug-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string link = (dir / "sensor").string();
    Program p = spawn({"--link", link, "--unplug-for", "1", "--serial", "QS-UNPLUG"});
    ASSERT_GT(p.pid, 0);
    ASSERT_EQ(line(p).rfind("quenta-sim: /dev/", 0), 0u);
    auto linkExists = [&] { return fs::exists(fs::symlink_status(link)); };
    // The second round shows that a sensor which came back can be unplugged again.
    for (int round = 0; round < 2; ++round) {
        {
            sim_test::Host host(link);
            ASSERT_TRUE(host.enterCommandMode()) << round;
            kill(p.pid, SIGUSR1);
            EXPECT_TRUE(host.awaitHangUp(20000)) << round;
        }
        // The link must be seen gone first, or the next wait would be met by the old link before
        // the unplugging took effect.
        ASSERT_TRUE(quenta_test::WaitUntil([&] { return !linkExists(); }, 20000)) << round;
        ASSERT_TRUE(quenta_test::WaitUntil(linkExists, 20000)) << round;
        sim_test::Host again(link);
        ASSERT_TRUE(again.enterCommandMode()) << round;
        again.request(0x0011);
        const auto serial = again.awaitFrame(0x0111);
        ASSERT_TRUE(serial);
        // Searched for within the payload, because the status bytes come before the serial number.
        EXPECT_NE(std::string(serial->begin(), serial->end()).find("QS-UNPLUG"), std::string::npos);
    }
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finish(p), 0);
    EXPECT_FALSE(linkExists());
    fs::remove_all(dir);
}

TEST(SimProgram, ReplaysACaptureFile) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quenta-sim-replay-" + std::to_string(getpid()) + ".dat");
    std::vector<sim_test::Bytes> frames;
    {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        for (int i = 0; i < 50; ++i) {
            quenta_sim::Report r;
            // A different range in each frame makes every frame unique, so a received one can be
            // matched to a single place in the recording.
            r.rangeCm = uint16_t(i);
            frames.push_back(quenta_sim::encodeReportFrame(r));
            std::fwrite(frames.back().data(), 1, frames.back().size(), f);
        }
        std::fclose(f);
    }
    // At 100 reports a second the 50 frames last half a second; --loop keeps them coming however
    // late the host opens the terminal.
    Program p = spawn({"--replay", file.string(), "--mode", "engineering", "--rate", "100", "--loop"});
    ASSERT_GT(p.pid, 0);
    const std::string first = line(p);
    ASSERT_EQ(first.rfind("quenta-sim: /dev/", 0), 0u) << first;
    sim_test::Host host(first.substr(12, first.size() - 13));
    // Engineering frames are 141 bytes, so four lengths of unbroken stream hold at least three
    // whole frames even when reading starts in the middle of one.
    const auto received = sim_test::reportFrames(host.readAtLeast(4 * 141));
    ASSERT_GE(received.size(), 3u);
    // Consecutive frames of the recording (the first may have been cut by the open).
    const size_t at = size_t(std::find(frames.begin(), frames.end(), received[1]) - frames.begin());
    ASSERT_LT(at, frames.size());
    // The remainder covers the loop's seam: frame 49 is followed by frame 0.
    EXPECT_EQ(received[2], frames[(at + 1) % frames.size()]);
    kill(p.pid, SIGTERM);
    EXPECT_EQ(finish(p), 0);
    std::filesystem::remove(file);
}
