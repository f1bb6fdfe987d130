/*
 * Turns a report rate into bytes saved per hour, held within uint64_t.
 */
#include "StorageRate.h"

#include <cmath>

uint64_t StorageBytesPerHour(double reportsPerSecond) {
    const double bytes = std::round(reportsPerSecond * kReportFrameBytes * 3600.0);
    // Negated so that NaN also gives 0.
    if (!(bytes > 0.0))
        return 0;
    // 1.8e19 is just below 2^64, so the cast cannot overflow.
    return bytes >= 1.8e19 ? UINT64_MAX : uint64_t(bytes);
}
