// Parsing of a grid line value: the words are taken in order and later
// words overwrite what earlier ones set.
#include "core/layout/grid/GridLine.h"

#include "core/css/tokenizer/CSSValueTokenizer.h"

#include <cmath>
#include <cstdlib>

namespace Quendril {

namespace {

bool isNumberWord(const std::string& word)
{
    if (word.empty())
        return false;
    for (char c : word) {
        if (!(c >= '0' && c <= '9') && c != 'e' && c != '.' && c != '+' && c != '-')
            return false;
    }
    return true;
}

// The number truncated to an unsigned line: negative and unreadable values
// give 0, values beyond the range the largest.
uint64_t lineNumber(const std::string& word)
{
    double value = std::strtod(word.c_str(), nullptr);
    if (!(value > 0))
        return 0;
    if (value >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

} // namespace

GridLine GridLine::parse(const std::string& text, uint32_t& problems)
{
    GridLine result;
    CSSValueTokenList words;
    tokenizeCSSValue(words, text.data(), text.size(), nullptr, 0, true, false);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "auto")
            continue;
        if (word == "span") {
            if (i + 1 >= words.size()) {
                problems |= MissingSpanValue;
                continue;
            }
            const std::string& next = words[++i];
            if (isNumberWord(next))
                result.span = lineNumber(next);
            else
                result.name = next;
            continue;
        }
        if (isNumberWord(word)) {
            result.setLine(lineNumber(word));
            if (i + 1 < words.size() && !isNumberWord(words[i + 1]))
                result.name = words[++i];
            continue;
        }
        result.name = word;
    }
    if (result.span > kMaxSpan) {
        result.span = kMaxSpan;
        problems |= SpanCut;
    }
    return result;
}

} // namespace Quendril
