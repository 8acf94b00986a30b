/*
 * Turns the text of a reftest manifest into test cases, each with the references it must match or
 * must not match. parseManifest splits lines at tabs and gathers those that name the same test
 * into one case. It hands the optional fourth field to parseFuzzyTolerance and uses resolvePath to
 * see whether a tolerance belongs to the line's reference. A line without a test path is reported
 * in the problems list, while other errors are stored in the case itself, so one bad line does not
 * stop the parse.
 */
#include "ReftestManifest.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace CssReftests {

namespace {

bool parseNumber(const std::string& text, unsigned& value)
{
    // Only digits are let through, because strtoul would also accept leading spaces and a sign,
    // and would turn "-1" into a huge number.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    unsigned long number = strtoul(text.c_str(), nullptr, 10);
    // errno catches numbers too large for unsigned long. Where that type has 64 bits, the
    // comparison catches those that would be cut off in an unsigned.
    if (errno || number > 0xffffffffUL)
        return false;
    value = static_cast<unsigned>(number);
    return true;
}

// "a-b" or "n" (the range 0-n).
bool parseRange(const std::string& text, unsigned& low, unsigned& high)
{
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        low = 0;
        return parseNumber(text, high);
    }
    // Both ends must be given and in order, so "3-", "-3" and "5-3" are refused. The outputs may
    // already be written when this returns false.
    return parseNumber(text.substr(0, dash), low) && parseNumber(text.substr(dash + 1), high) && low <= high;
}

std::string trim(const std::string& text)
{
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The suite path of `url` as named from a page at `base` (both relative to
// the suite root; `url` may start with '/').
std::string resolvePath(const std::string& base, const std::string& url)
{
    std::vector<std::string> segments;
    std::string joined = url;
    if (!url.empty() && url[0] == '/')
        joined = url.substr(1);
    else {
        size_t slash = base.rfind('/');
        // The folder of the base page is kept with its slash: "../ref/b.html" named from
        // "css/a/test.html" becomes "css/a/../ref/b.html", and the loop below reduces it to
        // "css/ref/b.html".
        joined = (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + url;
    }
    std::stringstream stream(joined);
    std::string segment;
    while (std::getline(stream, segment, '/')) {
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            // A ".." at the suite root is dropped, so the result does not climb above it.
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string path;
    for (const std::string& part : segments)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

} // namespace

// Reads "ref.html:maxDifference=2;totalPixels=0-100" as reference "ref.html", a channel difference
// of 0-2 and 0-100 differing pixels. The reference and the two names may be left out, but the
// semicolon may not. After a false return the tolerance may be partly filled.
bool parseFuzzyTolerance(const std::string& input, FuzzyTolerance& tolerance)
{
    tolerance = FuzzyTolerance();
    std::string text = trim(input);
    // The last colon separates the reference from the figures, so a reference may itself contain
    // colons.
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        tolerance.reference = trim(text.substr(0, colon));
        if (tolerance.reference.empty())
            return false;
        text = trim(text.substr(colon + 1));
    }
    size_t semicolon = text.find(';');
    if (semicolon == std::string::npos)
        return false;
    std::string first = trim(text.substr(0, semicolon));
    std::string second = trim(text.substr(semicolon + 1));
    // "name = value" or the value alone.
    auto strip = [](std::string& part, const std::string& name) {
        // A part that does not start with the name is left as it is. So is a name with no "="
        // after it, which parseRange then refuses because it is not a number. Swapped parts fail
        // the same way, since the order is fixed.
        if (part.compare(0, name.size(), name))
            return;
        std::string rest = trim(part.substr(name.size()));
        if (!rest.empty() && rest[0] == '=')
            part = trim(rest.substr(1));
    };
    strip(first, "maxDifference");
    strip(second, "totalPixels");
    return parseRange(first, tolerance.maxDifferenceLow, tolerance.maxDifferenceHigh)
        && parseRange(second, tolerance.totalPixelsLow, tolerance.totalPixelsHigh);
}

std::vector<ReftestCase> parseManifest(const std::string& text, std::vector<std::string>& problems)
{
    std::vector<ReftestCase> cases;
    // Holds positions in cases and not pointers, because the vector moves its elements as it
    // grows.
    std::map<std::string, size_t> byTest;
    std::stringstream stream(text);
    std::string line;
    size_t lineNumber = 0;
    while (std::getline(stream, line)) {
        // Blank and comment lines are counted too, so the numbers in messages agree with the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream lineStream(line);
        std::string field;
        while (std::getline(lineStream, field, '\t'))
            fields.push_back(field);
        if (fields.empty() || fields[0].empty()) {
            problems.push_back("manifest line " + std::to_string(lineNumber) + ": no test path");
            continue;
        }
        const std::string& test = fields[0];
        auto found = byTest.find(test);
        // The first line that names a test creates its case and later ones add to it, so cases
        // keep the order of first appearance.
        if (found == byTest.end()) {
            found = byTest.emplace(test, cases.size()).first;
            cases.push_back(ReftestCase());
            cases.back().test = test;
        }
        ReftestCase& reftest = cases[found->second];
        auto fail = [&](const std::string& why) {
            // Only the first error of a case is kept. Later lines for the same test are still read
            // and can add references.
            if (reftest.manifestError.empty())
                reftest.manifestError = "manifest line " + std::to_string(lineNumber) + ": " + why;
        };
        if (fields.size() < 3 || fields[1].empty()) {
            fail("no reference and relation");
            continue;
        }
        ReftestReference reference;
        reference.path = fields[1];
        if (fields.size() > 3 && !trim(fields[3]).empty()) {
            if (!parseFuzzyTolerance(fields[3], reference.tolerance)) {
                fail("unreadable fuzzy tolerance '" + fields[3] + "'");
                continue;
            }
            // A tolerance named for another reference leaves this one exact.
            if (!reference.tolerance.reference.empty()) {
                // The tolerance's name is resolved from the test's folder, while the reference
                // path is compared as written. That path must therefore be relative to the suite
                // root, with no leading slash or dot segments, for the two to agree.
                if (resolvePath(test, reference.tolerance.reference) != reference.path)
                    reference.tolerance = FuzzyTolerance();
                // The name has served its purpose once the choice is made, so a stored tolerance
                // carries only its ranges.
                reference.tolerance.reference.clear();
            }
        }
        // The relation is checked last, and an unknown one records an error without adding the
        // reference.
        if (fields[2] == "match")
            reftest.matches.push_back(reference);
        else if (fields[2] == "mismatch")
            reftest.mismatches.push_back(reference);
        else
            fail("unknown relation '" + fields[2] + "'");
    }
    return cases;
}

} // namespace CssReftests
