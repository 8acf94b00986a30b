/*
 * Extracts a test's metadata with a small line scanner instead of a YAML parser. parse() finds the
 * block and walks its lines: an unindented line is a key and decides where the indented lines
 * after it go, into one list or into the negative expectation. currentList and inNegative carry
 * that choice from line to line. Under other keys both stay unset, so their indented lines are
 * skipped.
 */
#include "Test262Metadata.h"

#include <algorithm>

namespace KestroneTest262 {

namespace {

std::string trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    // Cannot be npos, because the search above found a character to keep.
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Items of a flow list "[a, b]"; a plain scalar is a list of one.
std::vector<std::string> flowList(const std::string& value)
{
    std::vector<std::string> items;
    std::string text = trim(value);
    if (text.empty())
        return items;
    // Text with only one of the brackets is kept whole as a single item. Past this test there are
    // at least two characters, so size() - 2 below cannot wrap.
    if (text.front() != '[' || text.back() != ']') {
        items.push_back(text);
        return items;
    }
    text = text.substr(1, text.size() - 2);
    size_t start = 0;
    // For "a, b" the first round finds the comma at 1 and adds "a"; the second starts at 2, finds
    // none, adds "b" and stops. After a trailing comma start equals size(), which substr accepts,
    // and the empty item is dropped.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty())
            items.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

} // namespace

bool Test262Metadata::hasFlag(const char* flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

Test262Metadata Test262Metadata::parse(const std::string& text)
{
    Test262Metadata metadata;
    size_t begin = text.find("/*---");
    if (begin == std::string::npos)
        return metadata;
    begin += 5;
    size_t end = text.find("---*/", begin);
    if (end == std::string::npos)
        return metadata;

    std::vector<std::string>* currentList = nullptr;
    bool inNegative = false;
    size_t position = begin;
    while (position < end) {
        // Lines end at a line feed or a lone carriage return (some files use
        // carriage returns alone on purpose).
        size_t lineEnd = std::min(text.find_first_of("\r\n", position), end);
        // lineEnd is never past the block's end, as npos is larger than `end`. A CR LF pair yields
        // an extra empty line, skipped below.
        std::string line = text.substr(position, lineEnd - position);
        position = lineEnd + 1;
        std::string content = trim(line);
        if (content.empty())
            continue;
        // Looks at the untrimmed line, which cannot be empty here since its trimmed content is
        // not.
        bool indented = line[0] == ' ' || line[0] == '\t';
        if (!indented) {
            currentList = nullptr;
            inNegative = false;
            size_t colon = content.find(':');
            if (colon == std::string::npos)
                continue;
            std::string key = content.substr(0, colon);
            std::string value = content.substr(colon + 1);
            if (key == "includes")
                currentList = &metadata.includes;
            else if (key == "flags")
                currentList = &metadata.flags;
            else if (key == "features")
                currentList = &metadata.features;
            else if (key == "negative")
                inNegative = true;
            // A key with nothing after the colon gets an empty list, which the "- a" lines below
            // it then fill.
            if (currentList)
                *currentList = flowList(value);
            continue;
        }
        if (currentList && content[0] == '-') {
            std::string item = trim(content.substr(1));
            if (!item.empty())
                currentList->push_back(item);
        } else if (inNegative) {
            size_t colon = content.find(':');
            if (colon == std::string::npos)
                continue;
            std::string key = trim(content.substr(0, colon));
            std::string value = trim(content.substr(colon + 1));
            if (key == "phase")
                metadata.negativePhase = value;
            else if (key == "type")
                metadata.negativeType = value;
        }
    }
    return metadata;
}

} // namespace KestroneTest262
