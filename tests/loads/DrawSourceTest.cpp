#include "loads/DrawSource.h"

#include <gtest/gtest.h>

namespace tervalo::loads {
namespace {

TEST(DrawSource, NamesAndPaths) {
    struct Case {
        const char* name;
        DrawSourceKind kind;
        TappingProfile tapping;
    };
    const Case cases[] = {
        {"reference", DrawSourceKind::reference, TappingProfile::M},
        {"stochastic", DrawSourceKind::stochastic, TappingProfile::M},
        {"tapping:M", DrawSourceKind::tapping, TappingProfile::M},
        {"tapping:XXL", DrawSourceKind::tapping, TappingProfile::XXL},
        {"measured.csv", DrawSourceKind::file, TappingProfile::M},
        {"data/profile", DrawSourceKind::file, TappingProfile::M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawSourceParse parse = parseDrawSource(c.name);
        ASSERT_TRUE(parse.ok()) << parse.error;
        EXPECT_EQ(parse.source.kind, c.kind);
        EXPECT_EQ(parse.source.tapping, c.tapping);
        EXPECT_EQ(parse.source.path, c.kind == DrawSourceKind::file ? c.name : "");
    }
}

TEST(DrawSource, UnknownNameSuggestsTheNearest) {
    const std::pair<const char*, const char*> cases[] = {
        {"stochastik", "stochastic"},
        {"tapping:XXXL", "tapping:XXL"},
        {"tapping:xl", "tapping:XL"},
        {"refrence", "reference"},
    };
    for (const auto& [name, nearest] : cases) {
        SCOPED_TRACE(name);
        const DrawSourceParse parse = parseDrawSource(name);
        EXPECT_EQ(parse.error, std::string("unknown draw-off profile \"") + name +
                                   "\"; did you mean \"" + nearest +
                                   "\"? (the profiles are reference, stochastic, tapping:M, "
                                   "tapping:L, tapping:XL, tapping:XXL, or a CSV file)");
    }
}

}  // namespace
}  // namespace tervalo::loads
