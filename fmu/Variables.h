// The variables of the co-simulation unit, formed from the model's three
// tables: the 80 parameters, the 6 inputs and the 33 meters, each named as
// its record field, with its value reference, unit and meaning. The model
// description, the unit's value references and its guid all come from here,
// so the description cannot disagree with the records.
//
// Value references are grouped by kind, so that a parameter added to the
// table moves no input or meter:
//   parameters  0 ...  79  (parameterReferenceBase + table row)
//   inputs    100 ... 105  (inputReferenceBase + table row)
//   meters    200 ... 232  (outputReferenceBase + table row)
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/EnergyMeters.h"
#include "model/InputTable.h"
#include "model/ParameterTable.h"

namespace tervalo::fmu {

inline constexpr unsigned parameterReferenceBase = 0;
inline constexpr unsigned inputReferenceBase = 100;
inline constexpr unsigned outputReferenceBase = 200;

enum class Causality { parameter, input, output };

struct Variable {
    unsigned valueReference;   // the unit's handle of the variable
    Causality causality;       // parameter, input or output
    std::size_t row;           // row in the table of its kind
    std::string_view name;     // the record field's name
    std::string_view unit;     // the table's unit, "-" when dimensionless
    std::string_view meaning;  // the table's description
    double start;              // the parameter default; 0 for an input (a new run zeroes it)
};

inline constexpr std::size_t variableCount = parameterCount + inputCount + meterCount;

constexpr std::array<Variable, variableCount> makeVariables() {
    std::array<Variable, variableCount> variables{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < parameterCount; ++i) {
        const ParameterInfo& row = parameterTable[i];
        variables[next++] = {parameterReferenceBase + static_cast<unsigned>(i), Causality::parameter,
                             i, row.name, row.unit, row.meaning, row.defaultValue};
    }
    for (std::size_t i = 0; i < inputCount; ++i) {
        const InputInfo& row = inputTable[i];
        variables[next++] = {inputReferenceBase + static_cast<unsigned>(i), Causality::input, i,
                             row.name, row.unit, row.meaning, 0.0};
    }
    for (std::size_t i = 0; i < meterCount; ++i) {
        const OutputChannelInfo& row = outputChannelTable[i];
        variables[next++] = {outputReferenceBase + static_cast<unsigned>(i), Causality::output, i,
                             row.name, row.unit, row.meaning, 0.0};
    }
    return variables;
}

// In the order of the model description: parameters, inputs, meters.
inline constexpr std::array<Variable, variableCount> variables = makeVariables();

static_assert(inputCount < outputReferenceBase - inputReferenceBase);
static_assert(parameterCount < inputReferenceBase - parameterReferenceBase);

// The variable with value reference `vr`, or null.
constexpr const Variable* findVariable(unsigned vr) {
    std::size_t index = variableCount;
    if (vr >= outputReferenceBase && vr - outputReferenceBase < meterCount) {
        index = parameterCount + inputCount + (vr - outputReferenceBase);
    } else if (vr >= inputReferenceBase && vr - inputReferenceBase < inputCount) {
        index = parameterCount + (vr - inputReferenceBase);
    } else if (vr < parameterReferenceBase + parameterCount && vr >= parameterReferenceBase) {
        index = vr - parameterReferenceBase;
    }
    return index < variableCount ? &variables[index] : nullptr;
}

// 64-bit FNV-1a (Fowler, Noll and Vo), continued from `hash`.
constexpr std::uint64_t fnv1a(std::uint64_t hash, std::string_view text) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

constexpr std::uint64_t fnv1a(std::uint64_t hash, std::uint64_t word) {
    for (int shift = 0; shift < 64; shift += 8) {
        hash ^= (word >> shift) & 0xffU;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// A hash of everything the description says of every variable: reference,
// kind, name, unit, meaning and the bits of the start value. Started from
// two bases, it gives the 128 bits of the guid.
constexpr std::uint64_t interfaceHash(std::uint64_t basis) {
    std::uint64_t hash = basis;
    for (const Variable& v : variables) {
        hash = fnv1a(hash, v.valueReference);
        hash = fnv1a(hash, static_cast<std::uint64_t>(v.causality));
        hash = fnv1a(hash, v.name);
        hash = fnv1a(hash, "|");
        hash = fnv1a(hash, v.unit);
        hash = fnv1a(hash, "|");
        hash = fnv1a(hash, v.meaning);
        hash = fnv1a(hash, std::bit_cast<std::uint64_t>(v.start));
    }
    return hash;
}

inline constexpr std::uint64_t fnvOffsetBasis = 0xcbf29ce484222325ULL;

// The guid as the description writes it: {8-4-4-4-12 hexadecimal digits}.
constexpr std::array<char, 39> makeGuid() {
    const std::uint64_t high = interfaceHash(fnvOffsetBasis);
    const std::uint64_t low = interfaceHash(fnv1a(fnvOffsetBasis, "Tervalo"));
    constexpr char digits[] = "0123456789abcdef";
    std::array<char, 39> text{};
    std::size_t out = 0;
    text[out++] = '{';
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            text[out++] = '-';
        }
        const std::uint64_t word = i < 16 ? high : low;
        const int shift = 60 - 4 * (i % 16);
        text[out++] = digits[(word >> shift) & 15U];
    }
    text[out++] = '}';
    text[out] = '\0';
    return text;
}

inline constexpr std::array<char, 39> guidText = makeGuid();
inline constexpr std::string_view guid{guidText.data(), guidText.size() - 1};

}  // namespace tervalo::fmu
