#include "loads/DrawSource.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tervalo::loads {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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

// Edits (insertions, deletions, substitutions) between two names, letters
// compared without their case, which is the likeliest slip.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t substitution = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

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
    std::string_view nearest = namedSources.front().name;
    std::size_t best = editDistance(name, nearest);
    for (const NamedSource& named : namedSources) {
        const std::size_t distance = editDistance(name, named.name);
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
