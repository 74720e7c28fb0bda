// Text helpers of the host: trimming, strict numbers, doubles written so
// that they read back to the same bits, and the nearest-name suggestion.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::runner {

// A name further than this many single-character edits from every known
// name gets no suggestion.
inline constexpr std::size_t maximumSuggestionDistance = 3;

// `text` without leading and trailing blanks (spaces, tabs, carriage returns).
std::string_view trim(std::string_view text);

// The value of `text` when it is a finite decimal number (fixed or scientific
// notation, optional sign, surrounding blanks allowed); nothing otherwise.
std::optional<double> parseFiniteNumber(std::string_view text);

// Appends the shortest decimal form of `value` that reads back to the same
// double ("0.1", "60", "1e-05", "nan", "inf").
void appendRoundTrip(std::string& out, double value);
std::string roundTrip(double value);

// Levenshtein distance: insertions, deletions and substitutions.
std::size_t editDistance(std::string_view a, std::string_view b);

// The candidate nearest to `name` by edit distance, ignoring letter case,
// when it lies within maximumSuggestionDistance; nothing otherwise.
std::optional<std::string_view> nearestName(std::string_view name,
                                            std::span<const std::string_view> candidates);

// "; did you mean 'x'?" for the nearest candidate, or "" when none is near.
std::string didYouMean(std::string_view name, std::span<const std::string_view> candidates);

// The fields of one comma-separated line, each trimmed; a field wholly in
// double quotes loses its quotes.
void splitCsvLine(std::string_view line, std::vector<std::string_view>& fields);

}  // namespace tervalo::runner
