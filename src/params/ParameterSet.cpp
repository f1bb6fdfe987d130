/*
 * Converts sensor parameters between raw integers and page units, and reads or writes the whole
 * set over a connected device. Both operations check the connection, build a list of identifiers,
 * and send it in chunks sized to the device's write buffer until one is refused. Values are
 * matched to identifiers by position, so the order of the lists is part of the contract.
 * RangeResolution and DataType take no part in either transfer.
 */
#include "ParameterSet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// 3 single parameters plus 3 x 16 thresholds. This must equal the length of ReadIdList, because
// the chunk loop uses it to index the vectors.
constexpr int kReadCount = 51;
// One less than the read count, as PowerInterference is read but not written.
constexpr int kWriteCount = 50;
constexpr int kTimeoutMs = 2000;

uint32_t RoundHalfAwayToU32(double value) {
    const double rounded = std::round(value);  // std::round rounds halves away from zero
    // Negated so that NaN gives 0 as well as zero and negative values; casting any of the
    // out-of-range values directly would be undefined.
    if (!(rounded > 0.0))
        return 0;
    if (rounded >= 4294967295.0)
        return UINT32_MAX;
    return uint32_t(rounded);
}

// ReadSetting_RadarOperatorConfig unpacks its values by these positions: 0 to 2 for the single
// parameters, then triggers from 3, holds from 19 and motionless holds from 35.
std::vector<uint16_t> ReadIdList() {
    std::vector<uint16_t> ids = {kParamIdDetectRangeMax, kParamIdDisappearDelay, kParamIdPowerInterference};
    for (uint16_t base : {kParamIdTriggerThreshold0, kParamIdHoldThreshold0, kParamIdMotionlessHoldThreshold0})
        for (int g = 0; g < kGateCount; ++g)
            ids.push_back(uint16_t(base + g));
    return ids;
}

// Sends count items in requests of at most chunk each; stops at the first refusal.
template <class Send>
bool SendInChunks(int count, int chunk, Send send) {
    for (int offset = 0; offset < count; offset += chunk) {
        // The last request takes what is left: 51 items in chunks of 20 go out as 20, 20 and 11.
        const int n = std::min(chunk, count - offset);
        if (!send(offset, n))
            return false;
    }
    return true;
}
}  // namespace

// Raw 0 has no logarithm and is shown as 0 dB. Raw 1000 gives 30 dB.
double RawEnergyToDb(uint32_t raw) { return raw >= 1 ? 10.0 * std::log10(double(raw)) : 0.0; }

// 0 dB becomes raw 0, not 1, so a raw value of 1 comes back as 0 after a round trip through dB.
uint32_t DbToRawEnergy(double db) { return db > 0.0 ? RoundHalfAwayToU32(std::pow(10.0, db / 10.0)) : 0; }

double RawRangeToMetres(uint32_t raw) { return raw / 10.0; }

uint32_t MetresToRawRange(double metres) { return RoundHalfAwayToU32(metres * 10.0); }

int ReadSetting_RadarOperatorConfig(KORVEL_RADAR_DEVICE device, ParameterSet& params, uint16_t* failedStatus) {
    if (!Korvel_Interface_RadarDevice_IsConnected(device)) {
        if (failedStatus)
            *failedStatus = RADAR_STATUS_NOT_OPEN;
        return 1;
    }
    const std::vector<uint16_t> ids = ReadIdList();
    // Answers are gathered here first, so a failure in a later chunk cannot leave params half
    // updated.
    std::vector<uint32_t> values(ids.size(), 0);
    const int maxSize = int(Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device));
    // Keeps 12 bytes of the buffer aside and counts 4 per identifier; a size of 64 would allow 13
    // per request.
    const int chunk = (maxSize - 12) / 4;
    // A buffer too small for one identifier cannot carry a request at all.
    uint16_t status = RADAR_STATUS_BAD_ACK;  // the buffer the sensor gave takes no request
    // The test for chunk > 0 must come first: with a chunk of 0 the offset in SendInChunks would
    // never advance. In that case status keeps its initial value and is what the caller receives.
    const bool ok = chunk > 0 && SendInChunks(kReadCount, chunk, [&](int offset, int n) {
        status = Korvel_Interface_RadarDevice_Protocol_GetParameterStatus(device, kWordReadParameters, uint32_t(n),
                                                                          &ids[offset], &values[offset], kTimeoutMs);
        return status == RADAR_STATUS_OK;
    });
    if (!ok) {
        if (failedStatus)
            *failedStatus = status;
        DbgOutputA(2, "%s, result: Failed.\r\n", "ReadSetting_RadarOperatorConfig");
        return 2;
    }
    params.DetectRangeMax = RawRangeToMetres(values[0]);
    params.ObjectDisappearDelayTime = values[1];
    params.PowerInterference = values[2];
    for (int g = 0; g < kGateCount; ++g) {
        params.TriggerThreshold[g] = RawEnergyToDb(values[3 + g]);
        params.HoldThreshold[g] = RawEnergyToDb(values[3 + kGateCount + g]);
        params.MotionlessHoldThreshold[g] = RawEnergyToDb(values[3 + 2 * kGateCount + g]);
    }
    DbgOutputA(2, "%s, result: Success\r\n", "ReadSetting_RadarOperatorConfig");
    return 0;
}

int WriteSetting_RadarOperatorConfig(KORVEL_RADAR_DEVICE device, const ParameterSet& params, uint16_t* failedStatus) {
    if (!Korvel_Interface_RadarDevice_IsConnected(device)) {
        if (failedStatus)
            *failedStatus = RADAR_STATUS_NOT_OPEN;
        return 1;
    }
    std::vector<uint16_t> ids = {kParamIdDetectRangeMax, kParamIdDisappearDelay};
    std::vector<uint32_t> values = {MetresToRawRange(params.DetectRangeMax), params.ObjectDisappearDelayTime};
    // The rows and the bases below must list the three threshold kinds in the same order, as one
    // index selects from both.
    const double* rows[] = {params.TriggerThreshold, params.HoldThreshold, params.MotionlessHoldThreshold};
    const uint16_t bases[] = {kParamIdTriggerThreshold0, kParamIdHoldThreshold0, kParamIdMotionlessHoldThreshold0};
    for (int r = 0; r < 3; ++r) {
        for (int g = 0; g < kGateCount; ++g) {
            ids.push_back(uint16_t(bases[r] + g));
            values.push_back(DbToRawEnergy(rows[r][g]));
        }
    }
    const int maxSize = int(Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device));
    // Counts 6 per parameter, a 16-bit identifier and a 32-bit value, so fewer fit than in a read:
    // 8 for a buffer of 64.
    const int chunk = (maxSize - 12) / 6;
    uint16_t status = RADAR_STATUS_BAD_ACK;  // the buffer the sensor gave takes no request
    // Sending stops at the first refusal, but chunks accepted before it are not undone, so the
    // sensor may then hold a mix of old and new values.
    const bool ok = chunk > 0 && SendInChunks(kWriteCount, chunk, [&](int offset, int n) {
        status = Korvel_Interface_RadarDevice_Protocol_SetParameterStatus(device, kWordWriteParameters, uint32_t(n),
                                                                          &ids[offset], &values[offset], kTimeoutMs);
        return status == RADAR_STATUS_OK;
    });
    if (!ok && failedStatus)
        *failedStatus = status;
    DbgOutputA(2, "%s, result: %s\r\n", "WriteSetting_RadarOperatorConfig", ok ? "Success" : "Failed");
    return ok ? 0 : 2;
}
