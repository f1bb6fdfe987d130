#pragma once
// Writing a parameter set to an open sensor and reading it back, for both forms of "params set".
#include "ParameterSet.h"
#include "cli_support.h"

// Parses every "Name=Value" strictly against the field limits into params; kExitOk, or the exit
// code after one line naming the assignment at fault.
int ApplyParameterAssignments(const CliArgs& assignments, ParameterSet& params);

// Writes params, then (when verify) reads the set back and compares it in the sensor's raw units,
// naming each field that differs. kExitOk or the exit code after the message.
int WriteParameters(CliSensor& sensor, const ParameterSet& params, bool verify);

// The fields "params get" and "params set" print, as lines or as one JSON document.
void PrintParameters(const ParameterSet& params, bool json);
