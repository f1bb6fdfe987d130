#pragma once
// The 51 stored fields of ParameterSet by name, in the order a parameter file and the
// "ParamSetting" section list them, with their text forms.
#include <string>
#include <vector>

#include "ParameterSet.h"

struct ParameterField {
    enum class Form { OneDecimal, Integer, TwoDecimals };  // "%.1f", decimal integer, "%.2f"
    std::string name;  // "RangeResolution", "TriggerGate0Threshold", ...
    Form form;
    double* (*real)(ParameterSet&);      // set for the decimal forms
    uint32_t* (*integer)(ParameterSet&); // set for the integer form
    int gate;                            // -1, or the gate of a threshold
};

const std::vector<ParameterField>& ParameterFields();
// Index of name (matched ignoring case), -1 when unknown.
int FindParameterField(const std::string& name);
std::string FormatParameterField(const ParameterSet& params, const ParameterField& field);
// Converts text as far as it is a number (DigtalStringToValueA); false for empty text.
bool ParseParameterField(ParameterSet& params, const ParameterField& field, const std::string& text);
