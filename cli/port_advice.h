#pragma once
// What a user can do about a port they may not open, from its owner, group and mode bits.
#include <string>

struct PortAccess {
    std::string path;
    std::string owner;  // user name (or number) owning the device
    std::string group;  // group name (or number) of the device
    unsigned mode = 0;  // permission bits, e.g. 0660
};

// Joining the group helps only when the group may read and write; otherwise only the owner can.
std::string PermissionAdvice(const PortAccess& port);
