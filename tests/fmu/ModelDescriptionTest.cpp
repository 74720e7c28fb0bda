// The model description in the archive, read as a tool reads it, against
// the model's own tables: every parameter, input and meter with its name,
// value reference, causality, variability, unit, description and start
// value, the unit definitions, the capabilities and the header.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fmu/Variables.h"
#include "model/EnergyMeters.h"
#include "model/InputTable.h"
#include "model/ParameterTable.h"

namespace {

std::optional<std::string> attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::vector<xmlNode*> children(xmlNode* node, const char* name) {
    std::vector<xmlNode*> found;
    for (xmlNode* c = node != nullptr ? node->children : nullptr; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>(name)) == 0) {
            found.push_back(c);
        }
    }
    return found;
}

xmlNode* child(xmlNode* node, const char* name) {
    const std::vector<xmlNode*> found = children(node, name);
    return found.size() == 1 ? found[0] : nullptr;
}

class ModelDescription : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        document = xmlReadFile(TERVALO_MODEL_DESCRIPTION, nullptr, XML_PARSE_NONET);
        ASSERT_NE(document, nullptr) << "cannot parse " << TERVALO_MODEL_DESCRIPTION;
        root = xmlDocGetRootElement(document);
    }
    static void TearDownTestSuite() { xmlFreeDoc(document); }

    static xmlDoc* document;
    static xmlNode* root;
};

xmlDoc* ModelDescription::document = nullptr;
xmlNode* ModelDescription::root = nullptr;

// What the description must say of one variable, formed from the tables.
struct Expected {
    std::string name;
    unsigned valueReference;
    std::string causality;
    std::string variability;
    std::string unit;  // empty when dimensionless
    std::string description;
    std::optional<double> start;
};

std::vector<Expected> expectedVariables() {
    std::vector<Expected> expected;
    auto unitOf = [](std::string_view unit) { return unit == "-" ? std::string() : std::string(unit); };
    for (std::size_t i = 0; i < tervalo::parameterCount; ++i) {
        const tervalo::ParameterInfo& row = tervalo::parameterTable[i];
        expected.push_back({std::string(row.name), static_cast<unsigned>(i), "parameter", "tunable",
                            unitOf(row.unit), std::string(row.meaning), row.defaultValue});
    }
    for (std::size_t i = 0; i < tervalo::inputCount; ++i) {
        const tervalo::InputInfo& row = tervalo::inputTable[i];
        expected.push_back({std::string(row.name), 100 + static_cast<unsigned>(i), "input",
                            "continuous", unitOf(row.unit), std::string(row.meaning), 0.0});
    }
    for (std::size_t i = 0; i < tervalo::meterCount; ++i) {
        const tervalo::OutputChannelInfo& row = tervalo::outputChannelTable[i];
        expected.push_back({std::string(row.name), 200 + static_cast<unsigned>(i), "output",
                            "discrete", unitOf(row.unit), std::string(row.meaning), std::nullopt});
    }
    return expected;
}

TEST_F(ModelDescription, HeaderNamesTheUnitItsGuidAndItsGeneration) {
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "fmiModelDescription");
    EXPECT_EQ(attribute(root, "fmiVersion"), "2.0");
    EXPECT_EQ(attribute(root, "modelName"), "Tervalo");
    EXPECT_EQ(attribute(root, "variableNamingConvention"), "flat");
    // The guid the binary accepts in fmi2Instantiate.
    EXPECT_EQ(attribute(root, "guid"), std::string(tervalo::fmu::guid));
    EXPECT_TRUE(std::regex_match(attribute(root, "guid").value_or(""),
                                 std::regex(R"(\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\})")));
    EXPECT_TRUE(std::regex_match(attribute(root, "generationTool").value_or(""), std::regex("Tervalo .+")));
    EXPECT_TRUE(std::regex_match(attribute(root, "generationDateAndTime").value_or(""),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST_F(ModelDescription, CoSimulationCapabilitiesAreThoseOfTheUnit) {
    xmlNode* coSimulation = child(root, "CoSimulation");
    ASSERT_NE(coSimulation, nullptr);
    EXPECT_EQ(child(root, "ModelExchange"), nullptr);
    const std::map<std::string, std::string> expected = {
        {"modelIdentifier", "Tervalo"},
        {"needsExecutionTool", "false"},
        {"canHandleVariableCommunicationStepSize", "true"},
        {"canInterpolateInputs", "false"},
        {"maxOutputDerivativeOrder", "0"},
        {"canRunAsynchronuously", "false"},
        {"canBeInstantiatedOnlyOncePerProcess", "false"},
        {"canNotUseMemoryManagementFunctions", "true"},
        {"canGetAndSetFMUstate", "true"},
        {"canSerializeFMUstate", "true"},
        {"providesDirectionalDerivative", "false"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(attribute(coSimulation, name.c_str()), value) << name;
    }
}

TEST_F(ModelDescription, EveryVariableAsItsTableRowHasIt) {
    const std::vector<xmlNode*> scalars = children(child(root, "ModelVariables"), "ScalarVariable");
    const std::vector<Expected> expected = expectedVariables();
    ASSERT_EQ(scalars.size(), 80U + 6U + 33U);
    ASSERT_EQ(scalars.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        xmlNode* v = scalars[i];
        EXPECT_EQ(attribute(v, "name"), e.name);
        EXPECT_EQ(attribute(v, "valueReference"), std::to_string(e.valueReference));
        EXPECT_EQ(attribute(v, "causality"), e.causality);
        EXPECT_EQ(attribute(v, "variability"), e.variability);
        EXPECT_EQ(attribute(v, "description"), e.description);
        xmlNode* real = child(v, "Real");
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(attribute(real, "unit").value_or(""), e.unit);
        const std::optional<std::string> start = attribute(real, "start");
        ASSERT_EQ(start.has_value(), e.start.has_value());
        if (start) {
            // The start value reads back as the default, to the last bit.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(std::strtod(start->c_str(), nullptr)),
                      std::bit_cast<std::uint64_t>(*e.start))
                << *start;
        }
    }
}

TEST_F(ModelDescription, EveryUnitUsedIsDefinedOnceInBaseUnits) {
    std::set<std::string> used;
    for (xmlNode* v : children(child(root, "ModelVariables"), "ScalarVariable")) {
        if (const std::optional<std::string> unit = attribute(child(v, "Real"), "unit")) {
            used.insert(*unit);
        }
    }
    std::set<std::string> defined;
    for (xmlNode* unit : children(child(root, "UnitDefinitions"), "Unit")) {
        const std::string name = attribute(unit, "name").value_or("");
        EXPECT_TRUE(defined.insert(name).second) << name << " is defined twice";
        EXPECT_NE(child(unit, "BaseUnit"), nullptr) << name;
    }
    EXPECT_EQ(defined, used);
    EXPECT_GE(used.size(), 15U);
}

TEST_F(ModelDescription, StructureListsTheMetersWithoutFeedthrough) {
    xmlNode* structure = child(root, "ModelStructure");
    for (const char* section : {"Outputs", "InitialUnknowns"}) {
        SCOPED_TRACE(section);
        const std::vector<xmlNode*> unknowns = children(child(structure, section), "Unknown");
        ASSERT_EQ(unknowns.size(), 33U);
        for (std::size_t i = 0; i < unknowns.size(); ++i) {
            EXPECT_EQ(attribute(unknowns[i], "index"), std::to_string(80 + 6 + 1 + i));
            EXPECT_EQ(attribute(unknowns[i], "dependencies"), "");
        }
    }
}

}  // namespace
