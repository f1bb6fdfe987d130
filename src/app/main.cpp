// quenta-tool [--home DIR] [--simulate] [--autotest-connect-and-quit]
#include <cstdio>
#include <cstring>
#include <memory>

#include "AutotestDriver.h"
#include "Korvel_Common.h"
#include "Korvel_Quenta_ToolApp.h"
#include "Korvel_Quenta_ToolDlg.h"
#include "Korvel_Upgrade.h"
#include "SimulatedSensor.h"
#include "SimulatedSensorHost.h"

namespace {

// Removes a bare flag from argv; true when it was there.
bool TakeFlag(int& argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    }
    return false;
}

const char* const kUsage =
    "Usage: quenta-tool [--home DIR] [--simulate]\n"
    "  --home DIR   keep settings, logs and data in DIR instead of the program's folder\n"
    "  --simulate   start a simulated sensor inside the tool and list it first\n";

}  // namespace

int main(int argc, char** argv) {
    if (TakeFlag(argc, argv, "--help") || TakeFlag(argc, argv, "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    ApplyHomeArgument(argc, argv);
    const bool simulate = TakeFlag(argc, argv, "--simulate");
    const bool autotest = TakeFlag(argc, argv, "--autotest-connect-and-quit");
    CKorvel_Quenta_ToolApp app(argc, argv);

    std::unique_ptr<CSimulatedSensorHost> sensor;
    if (simulate) {
        // Someone walking to and fro, so a first look at the tool shows it working.
        quenta_sim::SimConfig config;
        config.scenario = quenta_sim::Scenario::Walking;
        sensor = std::make_unique<CSimulatedSensorHost>(config);
        if (!sensor->Start()) {
            std::fprintf(stderr, "quenta-tool: the simulated sensor did not start: %s\n", sensor->Error().c_str());
            sensor.reset();
        } else {
            // A firmware service in the program folder offering a version newer than the simulated one.
            CBaseStringW home, folder;
            GetProgramPathW(0, home);
            CombinePathNameW(folder, home, "FirmwareService");
            Korvel_Upgrade_WriteDemoService(folder, config.version);
        }
    }
    if (!autotest)
        return app.Run();
    return app.Run([](CKorvel_Quenta_ToolDlg& window) { StartConnectAndQuitDriver(window); });
}
