#pragma once
// Drivers of a started main window for the tests of the installed program. Each prints its steps
// on standard output ("autotest: ..."), ends the window with 0 on success and with 3 when a step
// did not happen in time.
#include <cstddef>

class CKorvel_Quenta_ToolDlg;
namespace quenta_sim {
class SimulatedSensor;
}

// Connect, Disconnect and closing.
void StartConnectAndQuitDriver(CKorvel_Quenta_ToolDlg& window, int deadlineMs = 20000);

// Connect, then the realtime page while the simulated sensor replays its recording (of the given
// number of frames) and for as long again after the last one was shown, then the parameter page
// (the save file closed), Disconnect and closing. It tells the save file's path, how long the frames took
// from the first shown to the last, and whether the page was still running and connected after
// the wait with how many reports it had shown.
void StartReplayAndQuitDriver(CKorvel_Quenta_ToolDlg& window, const quenta_sim::SimulatedSensor& sensor,
                              size_t frames, int deadlineMs = 60000);
