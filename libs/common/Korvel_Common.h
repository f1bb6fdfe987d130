#pragma once
// Common utility library: threads, locks, buffers, debug output, ports, paths, text helpers.
// Text is UTF-8 throughout; the "W" and "A" names of a pair are one function here.
#include "common_types.h"
#include "common_thread.h"
#include "common_debug.h"
#include "common_paths.h"
#include "common_ports.h"
#include "common_text.h"
#include "common_time.h"
#include "common_delaymsg.h"
#include "common_unzip.h"
