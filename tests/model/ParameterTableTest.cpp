// The parameter table against the record it describes: one row per field,
// in field order, with the field's own name.
#include "model/ParameterTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/EnergyMeters.h"
#include "model/InputTable.h"

namespace tervalo {
namespace {

template <typename Record>
std::ptrdiff_t offsetOf(const Record& record, const double& field) {
    return reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&record);
}

// The field names of `typedef struct <record> { ... }` in the public header, in order.
std::vector<std::string> headerFieldNames(const std::string& record) {
    std::ifstream header(TERVALO_PUBLIC_HEADER);
    std::stringstream text;
    text << header.rdbuf();
    const std::string source = text.str();
    const std::string opening = "typedef struct " + record + " {";
    const std::size_t begin = source.find(opening);
    const std::size_t end = source.find("} " + record + ";", begin);
    const std::string body = source.substr(begin, end - begin);
    const std::regex field(R"(double\s+(\w+);)");
    std::vector<std::string> names;
    for (std::sregex_iterator it(body.begin(), body.end(), field), last; it != last; ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

TEST(ParameterTable, RowsFollowTheRecordFieldByField) {
    const Parameters parameters{};
    const std::vector<std::string> names = headerFieldNames("Parameters");
    ASSERT_EQ(names.size(), parameterCount);
    for (std::size_t i = 0; i < parameterCount; ++i) {
        const ParameterInfo& row = parameterTable[i];
        EXPECT_EQ(offsetOf(parameters, parameters.*row.field), static_cast<std::ptrdiff_t>(8 * i))
            << row.name;
        EXPECT_EQ(row.name, names[i]) << "row " << i;
        EXPECT_FALSE(row.unit.empty()) << row.name;
        EXPECT_FALSE(row.meaning.empty()) << row.name;
    }
}

TEST(ParameterTable, InputAndOutputTablesFollowTheirRecords) {
    const ExternalInputs inputs{};
    const std::vector<std::string> inputNames = headerFieldNames("ExternalInputs");
    ASSERT_EQ(inputNames.size(), inputCount);
    for (std::size_t i = 0; i < inputCount; ++i) {
        EXPECT_EQ(offsetOf(inputs, inputs.*inputTable[i].field), static_cast<std::ptrdiff_t>(8 * i));
        EXPECT_EQ(inputTable[i].name, inputNames[i]);
    }
    const ExternalOutputs outputs{};
    const std::vector<std::string> outputNames = headerFieldNames("ExternalOutputs");
    ASSERT_EQ(outputNames.size(), meterCount);
    for (std::size_t i = 0; i < meterCount; ++i) {
        EXPECT_EQ(offsetOf(outputs, outputs.*outputChannelTable[i].field),
                  static_cast<std::ptrdiff_t>(8 * i));
        EXPECT_EQ(outputChannelTable[i].name, outputNames[i]);
    }
}

TEST(ParameterTable, NamesAreUniqueAndFound) {
    std::set<std::string_view> seen;
    for (const ParameterInfo& row : parameterTable) {
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
        EXPECT_EQ(findParameter(row.name), &row);
    }
    EXPECT_EQ(findParameter("tankVolume5"), nullptr);
    EXPECT_EQ(findParameter(""), nullptr);
}

}  // namespace
}  // namespace tervalo
