#pragma once
// Lookup inside the string table (internal to this library).
#include "StringTable.h"

// The entry with this id, or nullptr.
const StringEntry* FindStringEntry(int id);
