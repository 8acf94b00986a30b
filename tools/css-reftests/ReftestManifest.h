// The reftest manifest: one tab-separated line per test and reference (test
// path, reference path, "match" or "mismatch", the test's fuzzy tolerance or
// nothing; '#' starts a comment line), and the cases made of it: a test with
// the references it must match (any one of them) and those it must differ
// from (every one).
#pragma once

#include <string>
#include <vector>

namespace CssReftests {

// How far two renderings may differ and still match: the largest channel
// difference of a pixel and the number of differing pixels, each a range.
// Identical renderings always match.
struct FuzzyTolerance {
    unsigned maxDifferenceLow { 0 };
    unsigned maxDifferenceHigh { 0 };
    unsigned totalPixelsLow { 0 };
    unsigned totalPixelsHigh { 0 };
    // The reference the tolerance applies to (its URL as the test names
    // it); empty: every reference of the test.
    std::string reference;
};

// Reads "maxDifference=a-b;totalPixels=c-d" or "a-b;c-d", either after an
// optional "reference:"; a single number n stands for the range 0-n. False on
// any other text.
bool parseFuzzyTolerance(const std::string& text, FuzzyTolerance& tolerance);

struct ReftestReference {
    std::string path;
    FuzzyTolerance tolerance;
};

struct ReftestCase {
    std::string test;
    std::vector<ReftestReference> matches;
    std::vector<ReftestReference> mismatches;
    // A manifest line of the test that could not be read: the case is an
    // error, reported with this text.
    std::string manifestError;
};

// The cases of a manifest text in the order their tests first appear. A line
// that cannot be read makes its test an error case; a line without a test
// path is reported in `problems` and skipped.
std::vector<ReftestCase> parseManifest(const std::string& text, std::vector<std::string>& problems);

} // namespace CssReftests
