#include "loads/DrawSource.h"

#include <array>

#include "text/Text.h"

namespace tervalo::loads {

namespace {

struct NamedSource {
    std::string_view name;
    DrawSourceKind kind;
    TappingProfile tapping;
};

constexpr std::array<NamedSource, 6> namedSources = {{
    {"reference", DrawSourceKind::reference, TappingProfile::M},
    {"stochastic", DrawSourceKind::stochastic, TappingProfile::M},
    {"tapping:M", DrawSourceKind::tapping, TappingProfile::M},
    {"tapping:L", DrawSourceKind::tapping, TappingProfile::L},
    {"tapping:XL", DrawSourceKind::tapping, TappingProfile::XL},
    {"tapping:XXL", DrawSourceKind::tapping, TappingProfile::XXL},
}};

}  // namespace

DrawSourceParse parseDrawSource(std::string_view name) {
    DrawSourceParse parse;
    for (const NamedSource& named : namedSources) {
        if (name == named.name) {
            parse.source.kind = named.kind;
            parse.source.tapping = named.tapping;
            return parse;
        }
    }
    if (name.find_first_of("/\\.") != std::string_view::npos) {
        parse.source.kind = DrawSourceKind::file;
        parse.source.path = std::string(name);
        return parse;
    }
    // The nearest name however far: the list of names follows it.
    std::string_view nearest = namedSources.front().name;
    std::size_t best = text::editDistanceIgnoringCase(name, nearest);
    for (const NamedSource& named : namedSources) {
        const std::size_t distance = text::editDistanceIgnoringCase(name, named.name);
        if (distance < best) {
            best = distance;
            nearest = named.name;
        }
    }
    parse.error = "unknown draw-off profile \"" + std::string(name) + "\"; did you mean \"" +
                  std::string(nearest) +
                  "\"? (the profiles are reference, stochastic, tapping:M, tapping:L, tapping:XL, "
                  "tapping:XXL, or a CSV file)";
    return parse;
}

}  // namespace tervalo::loads
