/*
 * Words the advice for a port that was refused, choosing between joining its group and acting as
 * its owner.
 */
#include "port_advice.h"

#include <cstdio>

namespace {
// Both bits are required: 0640 leaves 0040 after masking, so the owner advice is given.
constexpr unsigned kGroupReadWrite = 0060;
}

std::string PermissionAdvice(const PortAccess& port) {
    if ((port.mode & kGroupReadWrite) == kGroupReadWrite)
        return "permission denied: " + port.path + " belongs to group '" + port.group + "'; join it with 'sudo usermod -aG " +
               port.group + " $USER' and log in again";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", port.mode & 07777);
    return "permission denied: " + port.path + " (mode " + mode + ") can be opened only by its owner '" + port.owner +
           "'; run as that user or have its mode changed";
}
