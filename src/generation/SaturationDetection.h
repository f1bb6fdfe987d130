#pragma once
// The sensor's saturation detection: the prepare command (effective after the sensor's next
// power-up) and the run that starts it and waits for the result frame in the stream. Blocking;
// the run belongs on a worker thread.
#include <atomic>
#include <cstdint>

#include "Korvel_DataProcess.h"
#include "SaturationFrameScanner.h"

// Command mode, 0x00EF, command mode left; the command's status (0 = accepted).
uint16_t SendSaturationPrepare(KORVEL_RADAR_DEVICE device);

struct SaturationTiming {
    int maxReads = 200;
    int fetchWaitMs = 100;
    int requestTimeoutMs = 2000;
};

// Stream on, command mode, 0x00EE, then at most maxReads fetches scanned for the result frame;
// command mode left and the stream off on every path. stop (optional) ends the reading early as
// an interaction failure. Returns a SaturationResult.
int RunSaturationDetection(KORVEL_RADAR_DEVICE device, const std::atomic<bool>* stop = nullptr,
                           const SaturationTiming& timing = {});

// String-table text of a result.
int SaturationEndTextId(int result);

// The dialog's state number and what its two buttons allow in it.
enum SaturationState : int { kSaturationIdle = 0, kSaturationPrepared = 1, kSaturationRunning = 2, kSaturationFinished = 3 };
struct SaturationButtons {
    bool prepare = false;
    bool start = false;
};
SaturationButtons SaturationButtonsFor(int state);
