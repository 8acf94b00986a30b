/*
 * Finds and removes SVG by plain text search, with no HTML or CSS parser, so a mention inside a
 * comment or a script counts as well. drawsSVG tells whether a page names SVG at all, while
 * withoutSVG and isSVGFile serve to deliver the page with its SVG gone.
 */
#include "SVGRemoval.h"

#include <algorithm>
#include <cctype>

namespace CssReftests {

namespace {

std::string lowered(const std::string& text)
{
    std::string result = text;
    // tolower is undefined for a negative char, hence the unsigned parameter.
    std::transform(result.begin(), result.end(), result.begin(),
        [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return result;
}

bool endsWith(const std::string& text, const char* suffix)
{
    std::string tail = suffix;
    // The length is tested first, since the subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A character that may follow a file name in a URL as pages write it.
bool endsURL(char character)
{
    return !std::isalnum(static_cast<unsigned char>(character)) && character != '_' && character != '-'
        && character != '.' && character != '/';
}

} // namespace

bool drawsSVG(const std::string& page)
{
    std::string text = lowered(page);
    for (size_t at = text.find("<svg"); at != std::string::npos; at = text.find("<svg", at + 1)) {
        // A longer element name that merely begins with svg does not count.
        char next = at + 4 < text.size() ? text[at + 4] : '\0';
        if (next == '>' || next == '/' || std::isspace(static_cast<unsigned char>(next)))
            return true;
    }
    for (const char* extension : { ".svg", ".svgz" }) {
        size_t length = std::char_traits<char>::length(extension);
        // In "a.svgz" the ".svg" search rejects the hit because a z follows, and the ".svgz"
        // search accepts it; "a.svg.png" matches neither.
        for (size_t at = text.find(extension); at != std::string::npos; at = text.find(extension, at + 1)) {
            if (at + length == text.size() || endsURL(text[at + length]))
                return true;
        }
    }
    return text.find("image/svg+xml") != std::string::npos;
}

std::string withoutSVG(const std::string& text, bool isHTML)
{
    static const std::string svgData = "data:image/svg+xml";
    static const std::string unknownData = "data:image/x-no-svg";
    std::string result;
    // Lowering keeps every byte at its place, so positions found in this copy hold in the original
    // text. In "url(data:image/svg+xml,x)" the match is at 4: four characters are copied, the new
    // type is added and copying resumes at 4 + 18 = 22.
    std::string folded = lowered(text);
    size_t copied = 0;
    for (size_t at = folded.find(svgData); at != std::string::npos; at = folded.find(svgData, at + svgData.size())) {
        result.append(text, copied, at - copied);
        result += unknownData;
        copied = at + svgData.size();
    }
    result.append(text, copied, std::string::npos);
    if (isHTML)
        result += "\n<style>svg, svg * { visibility: hidden !important }</style>\n";
    return result;
}

bool isSVGFile(const std::string& path)
{
    std::string name = lowered(path.substr(0, path.find_first_of("?#")));
    return endsWith(name, ".svg") || endsWith(name, ".svgz");
}

} // namespace CssReftests
