/*
 * Maps an encoding label to its entry in the engine's encoding table and answers questions about
 * that entry. The lookup normalises the label and then searches a label table that has to be
 * sorted; the predicates accept null, so the result of a failed lookup can be passed straight to
 * them.
 */
#include "platform/text/TextEncodingLabels.h"

#include <algorithm>
#include <cstring>

namespace Quendril {

namespace {

struct LabelEntry {
    const char* label;
    unsigned encoding;
};

#include "platform/text/TextEncodingLabelTable.h"

bool isLabelSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isNamed(const TextEncoding* encoding, const char* name)
{
    return encoding && !std::strcmp(encoding->name, name);
}

} // namespace

const TextEncoding* textEncodingForLabel(const std::string& label)
{
    size_t start = 0;
    size_t end = label.size();
    while (start < end && isLabelSpace(label[start]))
        ++start;
    while (end > start && isLabelSpace(label[end - 1]))
        --end;
    std::string key = label.substr(start, end - start);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const LabelEntry* first = std::begin(textEncodingLabels);
    const LabelEntry* last = std::end(textEncodingLabels);
    // Binary search by byte order, so the table's labels must be sorted and in lower case like the
    // key; an entry out of order could be missed.
    const LabelEntry* found = std::lower_bound(
        first, last, key, [](const LabelEntry& entry, const std::string& wanted) { return wanted.compare(entry.label) > 0; });
    // lower_bound gives the first label not below the key, so equality still has to be tested.
    if (found == last || key != found->label)
        return nullptr;
    return &textEncodings[found->encoding];
}

bool isReplacementEncoding(const TextEncoding* encoding)
{
    return isNamed(encoding, "replacement");
}

bool isUserDefinedEncoding(const TextEncoding* encoding)
{
    return isNamed(encoding, "x-user-defined");
}

bool isSingleByteEncoding(const TextEncoding* encoding)
{
    return encoding && (encoding->highBytes || isUserDefinedEncoding(encoding));
}

bool isUTF16Encoding(const TextEncoding* encoding)
{
    return isNamed(encoding, "UTF-16BE") || isNamed(encoding, "UTF-16LE");
}

} // namespace Quendril
