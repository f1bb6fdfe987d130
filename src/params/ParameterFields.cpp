/*
 * Builds one table that ties each stored parameter's name to its text form and to a function
 * returning the address of its field in a ParameterSet. The lookup, formatting and parsing
 * functions all work through that table, so a field added in BuildFields is handled by them
 * without further code. An index from FindParameterField is a position in the table
 * ParameterFields returns.
 */
#include "ParameterFields.h"

#include <QString>
#include <cstdio>

namespace {
// A plain function pointer cannot carry a gate number, so the gate is a template argument and each
// gate gets its own three accessors.
template <int Gate>
struct GateAccess {
    static double* Trigger(ParameterSet& p) { return &p.TriggerThreshold[Gate]; }
    static double* Hold(ParameterSet& p) { return &p.HoldThreshold[Gate]; }
    static double* Motionless(ParameterSet& p) { return &p.MotionlessHoldThreshold[Gate]; }
};

template <int... G>
void AddGates(std::vector<ParameterField>& fields, const char* pattern, int row, std::integer_sequence<int, G...>) {
    using Getter = double* (*)(ParameterSet&);
    // The row picks the threshold kind: 0 trigger, 1 hold, 2 motionless hold. Callers must pass a
    // name pattern that belongs to the same row, since nothing here compares the two.
    const Getter getters[3][sizeof...(G)] = {{&GateAccess<G>::Trigger...}, {&GateAccess<G>::Hold...},
                                             {&GateAccess<G>::Motionless...}};
    for (int g = 0; g < int(sizeof...(G)); ++g) {
        char name[48];
        std::snprintf(name, sizeof name, pattern, g);
        fields.push_back({name, ParameterField::Form::TwoDecimals, getters[row][g], nullptr, g});
    }
}

// The order here is the table order: three single fields, then 16 gates for each threshold kind, 3
// + 3 x 16 = 51. HoldGate2Threshold, for example, lands at 3 + 16 + 2 = 21.
std::vector<ParameterField> BuildFields() {
    std::vector<ParameterField> fields;
    fields.push_back({"RangeResolution", ParameterField::Form::OneDecimal,
                      [](ParameterSet& p) { return &p.RangeResolution; }, nullptr, -1});
    fields.push_back({"DetectRangeMax", ParameterField::Form::OneDecimal,
                      [](ParameterSet& p) { return &p.DetectRangeMax; }, nullptr, -1});
    fields.push_back({"ObjectDisappearDelayTime", ParameterField::Form::Integer, nullptr,
                      [](ParameterSet& p) { return &p.ObjectDisappearDelayTime; }, -1});
    const auto gates = std::make_integer_sequence<int, kGateCount>{};
    AddGates(fields, "TriggerGate%dThreshold", 0, gates);
    AddGates(fields, "HoldGate%dThreshold", 1, gates);
    AddGates(fields, "MotionlessHoldGate%dThreshold", 2, gates);
    return fields;
}
}  // namespace

const std::vector<ParameterField>& ParameterFields() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const std::vector<ParameterField> fields = BuildFields();
    return fields;
}

int FindParameterField(const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    const auto& fields = ParameterFields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (wanted.compare(QString::fromStdString(fields[i].name), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

std::string FormatParameterField(const ParameterSet& params, const ParameterField& field) {
    ParameterSet& p = const_cast<ParameterSet&>(params);  // the accessors only read here
    char text[64];
    // The form decides which accessor is used; the other one is null and must not be called.
    switch (field.form) {
    case ParameterField::Form::OneDecimal: std::snprintf(text, sizeof text, "%.1f", *field.real(p)); break;
    case ParameterField::Form::TwoDecimals: std::snprintf(text, sizeof text, "%.2f", *field.real(p)); break;
    case ParameterField::Form::Integer: std::snprintf(text, sizeof text, "%u", *field.integer(p)); break;
    }
    return text;
}

// Empty text leaves the field as it was. No limits are applied here, and true means only that the
// text was not empty.
bool ParseParameterField(ParameterSet& params, const ParameterField& field, const std::string& text) {
    if (text.empty())
        return false;
    if (field.form == ParameterField::Form::Integer)
        DigtalStringToValueA(text.c_str(), int(text.size()), field.integer(params), 6);
    else
        DigtalStringToValueA(text.c_str(), int(text.size()), field.real(params), 10);
    return true;
}
