#pragma once
// The one record of sensor parameters, its raw conversions and the two whole-set operations.
#include <cstdint>

#include "Korvel_DataProcess.h"

constexpr int kGateCount = 16;

struct ParameterSet {
    uint32_t DataType = 0;
    double RangeResolution = 0.7;
    double DetectRangeMax = 10.5;
    uint32_t ObjectDisappearDelayTime = 20;
    uint32_t PowerInterference = 0;
    double TriggerThreshold[kGateCount] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
    double HoldThreshold[kGateCount] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
    double MotionlessHoldThreshold[kGateCount] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
};

// Parameter identifiers as the sensor numbers them.
enum : uint16_t {
    kParamIdDetectRangeMax = 0x0001,
    kParamIdDisappearDelay = 0x0004,
    kParamIdPowerInterference = 0x0005,
    kParamIdTriggerThreshold0 = 0x0010,
    kParamIdHoldThreshold0 = 0x0020,
    kParamIdMotionlessHoldThreshold0 = 0x0030,
};

// Raw <-> page units. Rounding is to nearest with halves away from zero.
double RawEnergyToDb(uint32_t raw);       // 10 log10(raw) for raw >= 1, else 0.0
uint32_t DbToRawEnergy(double db);        // round(10^(db/10)) for db > 0, else 0
double RawRangeToMetres(uint32_t raw);    // raw / 10.0
uint32_t MetresToRawRange(double metres); // round(metres * 10)

enum : uint16_t { kWordReadParameters = 0x0008, kWordWriteParameters = 0x0007 };

// 0 success, 1 not connected, 2 a read failed (the record is then unchanged). failedStatus, when
// given, receives the failed request's status (the sensor's, or the link's RADAR_STATUS_ code).
int ReadSetting_RadarOperatorConfig(KORVEL_RADAR_DEVICE device, ParameterSet& params,
                                    uint16_t* failedStatus = nullptr);
// 0 success, 1 not connected, 2 a write failed.
int WriteSetting_RadarOperatorConfig(KORVEL_RADAR_DEVICE device, const ParameterSet& params,
                                     uint16_t* failedStatus = nullptr);
