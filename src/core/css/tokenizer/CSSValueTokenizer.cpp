#include "core/css/tokenizer/CSSValueTokenizer.h"

#include <cstring>

namespace Quendril {

void CSSValueTokenList::append(std::string&& word)
{
    if (m_count < inlineCapacity) {
        m_inline[m_count++] = std::move(word);
        return;
    }
    if (m_count == inlineCapacity) {
        m_heap.reserve(2 * inlineCapacity);
        for (std::string& inlineWord : m_inline) {
            m_heap.push_back(std::move(inlineWord));
            inlineWord.clear();
        }
    }
    m_heap.push_back(std::move(word));
    ++m_count;
}

void CSSValueTokenList::clear()
{
    for (std::string& word : m_inline)
        word.clear();
    m_heap.clear();
    m_count = 0;
}

bool isCSSValueWhiteSpace(unsigned char byte)
{
    // No character from U+0080 to U+00FF is bidi class white-space neutral,
    // so bytes from 0x80 are never white space and no Unicode data is asked.
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0d);
}

namespace {

inline char lowerASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

void lowerRange(std::string& word, size_t start, size_t end)
{
    for (size_t i = start; i < end && i < word.size(); ++i)
        word[i] = lowerASCII(word[i]);
}

// A word that keeps its case after its first three bytes: url(...) and
// var(...) (the second byte of var must be a small "a").
bool isCaseKeepingWord(const std::string& word)
{
    if (word.size() < 4)
        return false;
    if (lowerASCII(word[0]) == 'u' && lowerASCII(word[1]) == 'r' && lowerASCII(word[2]) == 'l')
        return true;
    return lowerASCII(word[0]) == 'v' && word[1] == 'a' && lowerASCII(word[2]) == 'r';
}

bool isAllWhiteSpace(const std::string& word)
{
    for (char c : word) {
        if (!isCSSValueWhiteSpace(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

class ValueWordSplitter {
public:
    ValueWordSplitter(CSSValueTokenList& out, bool keepCase, bool rawWhiteSpace)
        : m_out(out)
        , m_keepCase(keepCase)
        , m_rawWhiteSpace(rawWhiteSpace)
    {
    }

    void run(const char* text, size_t length, const char* separators, size_t separatorCount)
    {
        for (size_t i = 0; i < length; ++i) {
            char c = text[i];
            bool isSpace = isCSSValueWhiteSpace(static_cast<unsigned char>(c));
            bool insideGroup = m_inQuote || m_openedParenthesis;
            if (isSpace && m_skipWhiteSpace && !m_rawWhiteSpace) {
                // Dropped: a run of white space counts once.
            } else if (c == '(' && !m_inQuote) {
                ++m_depth;
                m_openedParenthesis = true;
                append(c);
            } else if (c == ')' && !m_inQuote) {
                if (m_depth > 0)
                    --m_depth;
                append(c);
                if (m_openedParenthesis && !m_depth)
                    finishFunctionWord();
            } else if (c == '"' || c == '\'') {
                // Only the quote that opened a string closes it: the other
                // kind is text inside it.
                if (!m_inQuote) {
                    m_inQuote = true;
                    m_quote = c;
                } else if (c == m_quote) {
                    m_inQuote = false;
                }
                append(c);
            } else if (insideGroup) {
                if (isSpace && !m_rawWhiteSpace) {
                    append(' ');
                    m_skipWhiteSpace = true;
                } else {
                    append(c);
                }
            } else if (isSpace) {
                finishPlainWord();
                m_skipWhiteSpace = true;
            } else if (isSeparator(c, separators, separatorCount) && !(c == '-' && i > 0 && text[i - 1] == 'e')) {
                finishPlainWord();
                if (!m_depth)
                    m_out.append(std::string(1, c));
                m_skipWhiteSpace = true;
            } else {
                append(c);
            }
        }
        finishLastWord();
    }

private:
    static bool isSeparator(char c, const char* separators, size_t count)
    {
        return count && std::memchr(separators, c, count);
    }

    void append(char c)
    {
        m_word.push_back(c);
        m_skipWhiteSpace = false;
    }

    // A word ended by white space or a separator outside any group.
    void finishPlainWord()
    {
        if (m_word.empty())
            return;
        if (!m_keepCase)
            lowerRange(m_word, 0, m_word.size());
        if (!m_depth && !isAllWhiteSpace(m_word))
            m_out.append(std::move(m_word));
        m_word.clear();
    }

    void lowerFinishedWord()
    {
        if (isCaseKeepingWord(m_word))
            lowerRange(m_word, 0, 3);
        else if (!m_keepCase && !m_inQuote)
            lowerRange(m_word, 0, m_word.size());
    }

    // The ")" that closes a word's first "(" ends the word at once.
    void finishFunctionWord()
    {
        lowerFinishedWord();
        m_out.append(std::move(m_word));
        m_word.clear();
        m_skipWhiteSpace = true;
        m_openedParenthesis = false;
    }

    // The end of the text: an unbalanced "(" swallows its word unless it is
    // a url(...) or var(...) word.
    void finishLastWord()
    {
        if (m_word.empty())
            return;
        if (m_depth && !isCaseKeepingWord(m_word)) {
            m_word.clear();
            return;
        }
        lowerFinishedWord();
        m_out.append(std::move(m_word));
        m_word.clear();
    }

    CSSValueTokenList& m_out;
    bool m_keepCase;
    bool m_rawWhiteSpace;
    std::string m_word;
    int m_depth { 0 };
    bool m_inQuote { false };
    char m_quote { 0 };
    bool m_openedParenthesis { false };
    bool m_skipWhiteSpace { false };
};

} // namespace

void tokenizeCSSValue(CSSValueTokenList& out, const char* text, size_t length, const char* separators,
    size_t separatorCount, bool keepCase, bool rawWhiteSpace)
{
    ValueWordSplitter(out, keepCase, rawWhiteSpace).run(text, length, separators, separatorCount);
}

} // namespace Quendril
