// Generated content (content with its strings, quotes, attr() and counter
// functions), list-style-type/-position/-image, counter-reset and
// counter-increment, and will-change.
#include "core/css/values/StyleValueParsers.h"

#include "Quendril.h"
#include "core/css/om/CustomPropertyMap.h"
#include "core/css/parser/CSSParser.h"
#include "core/css/tokenizer/CSSValueScanner.h"
#include "core/css/tokenizer/CSSValueTokenizer.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSValueRecords.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/dom/Document.h"
#include "core/util/AtomicString.h"
#include "platform/text/StringUtilities.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"


namespace Quendril {

String* internStyleName(Document* document, const char* bytes, size_t length)
{
    // The document's engine instance; without one (a detached parse), the
    // table of the running engine.
    Quendril* engine = document ? document->quendril() : nullptr;
    AtomicStringTable& table = engine ? engine->atomicStringTable() : AtomicStringTable::current();
    return createAtomicStringFromUTF8(table, bytes, length);
}

namespace {

// The pair keeps the object as a bare integer, so the kind is the only record of its type. A wrong
// kind here would make later code cast the pointer to the wrong class.
CSSStyleValuePair objectPair(CSSStyleValuePair::ValueKind kind, const void* object)
{
    CSSStyleValuePair pair;
    pair.valueKind = kind;
    pair.value = reinterpret_cast<uintptr_t>(object);
    return pair;
}

// Two bytes are the minimum, so a lone quote mark cannot serve as both ends. Callers depend on
// this when they cut one byte from each side: size() - 2 cannot wrap around.
bool isQuotedWord(const std::string& word)
{
    return word.size() >= 2 && (word[0] == '"' || word[0] == '\'') && word.back() == word[0];
}

bool isIdentifierText(const std::string& text)
{
    return CSSParser::beginsWithIdentifier(String::fromUTF8(text));
}

// The leading run of a-z and 0-9 is name and a "(" follows; the cursor
// stands after the "(".
bool readFunctionName(CSSValueScanner& scanner, const char* name)
{
    // The whole run is read before it is compared, so "counters(" does not pass for "counter(". A
    // failed match is not rewound; each caller starts with a scanner of its own.
    if (!scanner.readIdentifier(0) || scanner.word != name || scanner.peek() != '(')
        return false;
    ++scanner.cursor;
    return true;
}

// White space, an identifier interned as a counter or style name (which
// keeps its case).
bool readCounterName(Document* document, CSSValueScanner& scanner, String*& out)
{
    skipCSSWhiteSpace(scanner);
    if (!scanner.readIdentifier(CSSValueScanner::kIdentifierDash | CSSValueScanner::kIdentifierUnderscore
            | CSSValueScanner::kIdentifierCapitals))
        return false;
    // The scan only collects permitted characters, so a run such as "2a" still has to be refused
    // as a name that cannot begin an identifier.
    if (!isIdentifierText(scanner.word))
        return false;
    out = internStyleName(document, scanner.word.data(), scanner.word.size());
    return true;
}

// A ")" that is the last byte of the text.
bool atClosingParenthesis(const CSSValueScanner& scanner)
{
    return scanner.peek() == ')' && scanner.cursor + 1 == scanner.end;
}

// Reads what follows the name or separator: either ")" or a comma, a style name and ")". Without a
// style the out parameter is left alone, and readCounter takes its null as "none given". Once
// there is a comma the name is required, so "counter(a,)" fails.
bool readCounterTail(Document* document, CSSValueScanner& scanner, String*& style)
{
    skipCSSWhiteSpace(scanner);
    if (atClosingParenthesis(scanner))
        return true;
    if (scanner.peek() != ',')
        return false;
    ++scanner.cursor;
    if (!readCounterName(document, scanner, style))
        return false;
    skipCSSWhiteSpace(scanner);
    return atClosingParenthesis(scanner);
}

// Reads both functions, which differ in the separator string that only the plural form has, and
// must have. counters(item, ".", decimal) gives the name item, the separator "." and the style
// decimal; counter(item) gives a null separator and an empty style.
bool readCounter(Document* document, const std::string& word, bool plural, CSSStyleValuePair& pair)
{
    std::string text = stripWhitespace(word);
    CSSValueScanner scanner(text);
    if (!readFunctionName(scanner, plural ? "counters" : "counter"))
        return false;
    String* name = nullptr;
    if (!readCounterName(document, scanner, name))
        return false;
    String* separator = nullptr;
    if (plural) {
        skipCSSWhiteSpace(scanner);
        if (scanner.peek() != ',')
            return false;
        ++scanner.cursor;
        if (!scanner.readQuotedString())
            return false;
        separator = String::fromUTF8(scanner.word);
    }
    String* style = nullptr;
    if (!readCounterTail(document, scanner, style))
        return false;
    CSSCounterValue* counter = CSSCounterValue::create(name, separator, style);
    // A missing style is recorded as the empty string and not as null, while a missing separator
    // stays null.
    if (!style)
        counter->style = String::emptyString;
    pair = objectPair(CSSStyleValuePair::kCounter, counter);
    return true;
}

bool readAttr(const std::string& word, CSSStyleValuePair& pair)
{
    CSSValueScanner scanner(word);
    if (!readFunctionName(scanner, "attr"))
        return false;
    skipCSSWhiteSpace(scanner);
    const char* start = scanner.cursor;
    const char* close = start;
    while (close < scanner.end && *close != ')')
        ++close;
    // One test covers two cases: with no ")" at all, close equals end, and with text after the
    // first ")" it stops too early. Only a ")" in the last byte passes.
    if (close + 1 != scanner.end)
        return false;
    const char* nameEnd = close;
    while (nameEnd > start && isCSSValueWhiteSpace(static_cast<unsigned char>(nameEnd[-1])))
        --nameEnd;
    // White space around the name has been trimmed by now, so any that remains splits it in two:
    // "attr( data-x )" passes and "attr(a b)" does not.
    for (const char* p = start; p < nameEnd; ++p) {
        if (isCSSValueWhiteSpace(static_cast<unsigned char>(*p)))
            return false;
    }
    pair = objectPair(CSSStyleValuePair::kAttr, String::fromUTF8(start, static_cast<size_t>(nameEnd - start)));
    return true;
}

// "none" and the image forms of a content item, read by the none/url image
// reader of the background parsers.
bool readContentNoneOrImage(const std::string& word, CSSStyleValuePair& item)
{
    return updateValueNoneOrURL(item, word);
}

// Tries the readers in turn and takes the first that accepts the word. Images go through the
// none/URL reader, so gradients are not tried here. The two counter functions can stand in either
// order because their names are compared whole.
bool readContentItem(Document* document, const std::string& word, CSSStyleValuePair& item)
{
    if (readContentNoneOrImage(word, item))
        return true;
    if (word == "normal") {
        item.valueKind = CSSStyleValuePair::kNormal;
        return true;
    }
    if (updateValueKeyword(item, CSSStyleValuePair::kQuote, word))
        return true;
    if (isQuotedWord(word)) {
        item = objectPair(CSSStyleValuePair::kQuotedString, String::fromUTF8(word.data() + 1, word.size() - 2));
        return true;
    }
    if (readAttr(word, item))
        return true;
    return parseCounterFunction(document, word, item) || parseCountersFunction(document, word, item);
}

} // namespace

bool parseCounterFunction(Document* document, const std::string& word, CSSStyleValuePair& pair)
{
    return readCounter(document, word, false, pair);
}

bool parseCountersFunction(Document* document, const std::string& word, CSSStyleValuePair& pair)
{
    return readCounter(document, word, true, pair);
}

bool updateValueContent(CSSStyleValuePair& pair, Document* document, const CSSValueTokenList& words)
{
    // No words (a lone "(") would store an empty list, written as "".
    if (words.empty())
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    for (size_t i = 0; i < words.size(); ++i) {
        CSSStyleValuePair item;
        // One unreadable item rejects the entire value. The pair is assigned only after the loop,
        // so a failure leaves it as it was.
        if (!readContentItem(document, words[i], item)) {
            logWithLocation(LogPriorityWarn, "Style", "updateValueContent", __LINE__, "UNIMPLEMENTED! ");
            return false;
        }
        list->append(item);
    }
    pair = objectPair(CSSStyleValuePair::kValueList, list);
    return true;
}

// Separates three forms: "none", a string stored without its quotes, and a name. The name is not
// looked up in any list of known styles; it is only interned, so an unknown one is accepted here.
bool updateValueListStyleType(CSSStyleValuePair& pair, Document* document, const std::string& word)
{
    if (word == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    if (isQuotedWord(word)) {
        pair = objectPair(CSSStyleValuePair::kQuotedString, String::fromUTF8(word.data() + 1, word.size() - 2));
        return true;
    }
    if (!isIdentifierText(word))
        return false;
    pair = objectPair(CSSStyleValuePair::kIdentifier, internStyleName(document, word.data(), word.size()));
    return true;
}

bool updateValueListStylePosition(CSSStyleValuePair& pair, const std::string& word)
{
    return updateValueKeyword(pair, CSSStyleValuePair::kListStylePosition, word);
}

bool updateValueListStyleImage(CSSStyleValuePair& pair, const std::string& word)
{
    if (word == "none") {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    return updateValueURL(word, pair);
}

namespace {

// An optional sign and digits filling the word (saturated at the 32-bit
// limits); a lone sign, or nothing, is 0.
bool readCounterInteger(const std::string& word, int32_t& out)
{
    if (word.empty() || word == "-" || word == "+") {
        out = 0;
        return true;
    }
    return parseInteger(word, 1, out);
}

// Stores a counter as two neighbouring entries, the name and then its integer. The finished list
// therefore has an even length, and code that walks it must go in steps of two.
void appendCounter(Document* document, CSSStyleValueList* list, const std::string& name, int32_t value)
{
    list->append(objectPair(CSSStyleValuePair::kIdentifier, internStyleName(document, name.data(), name.size())));
    CSSStyleValuePair number;
    number.valueKind = CSSStyleValuePair::kInteger;
    number.setIntValue(value);
    list->append(number);
}

} // namespace

// Reads names, each with an optional integer after it, and fills in defaultValue where the integer
// is left out. With a default of 1, "a 3 b" is stored as a 3 b 1. The keyword "none" is accepted
// only as the single word.
bool updateValueCounter(Document* document, const CSSValueTokenList& words, int32_t defaultValue, CSSStyleValuePair& pair)
{
    // Counter names keep their case: the words arrive as written.
    if (words.size() == 1 && equalIgnoringASCIICase(words[0], "none")) {
        pair.valueKind = CSSStyleValuePair::kNone;
        return true;
    }
    // No words would store an empty list, written as "".
    if (words.empty())
        return false;
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::Space);
    // The name still waiting for its integer, or null. It points into words, which stays unchanged
    // throughout the loop.
    const std::string* name = nullptr;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        int32_t value;
        // An integer counts only while a name is waiting. A leading number, or a second one as in
        // "a 3 4", falls through to the identifier test and is refused there.
        if (name && readCounterInteger(word, value)) {
            appendCounter(document, list, *name, value);
            name = nullptr;
            continue;
        }
        // Two names in a row: the earlier one had no integer and must be stored before the new
        // name replaces it.
        if (name)
            appendCounter(document, list, *name, defaultValue);
        if (equalIgnoringASCIICase(word, "none") || !isIdentifierText(word))
            return false;
        name = &word;
    }
    // The last name has no following word to trigger its storing, so it is done here.
    if (name)
        appendCounter(document, list, *name, defaultValue);
    pair = objectPair(CSSStyleValuePair::kValueList, list);
    return true;
}

bool updateValueCounterReset(CSSStyleValuePair& pair, Document* document, const CSSValueTokenList& words)
{
    // A name without a number resets its counter to 0; in counter-increment below the default step
    // is 1.
    return updateValueCounter(document, words, 0, pair);
}

bool updateValueCounterIncrement(CSSStyleValuePair& pair, Document* document, const CSSValueTokenList& words)
{
    return updateValueCounter(document, words, 1, pair);
}

bool updateValueWillChange(CSSStyleValuePair& pair, Document* document, const CSSValueTokenList& words)
{
    // Names and commas alternate, so n names take 2n - 1 words, an odd count. An even count means
    // an empty value, a comma at either end or a missing one, and fails before anything is built.
    if (!(words.size() & 1))
        return false;
    if (words.size() == 1 && words[0] == "auto") {
        pair.valueKind = CSSStyleValuePair::kAuto;
        return true;
    }
    CSSStyleValueList* list = CSSStyleValueList::create(CSSStyleValueList::CommaSpace);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Odd positions must hold the commas and even ones the names: "a , b" has names at 0 and
        // 2.
        if (i & 1) {
            if (word != ",")
                return false;
            continue;
        }
        // "auto" is valid only as the single word handled above; the others cannot stand as names
        // in this list either.
        if (word == "auto" || word == "initial" || word == "inherit" || word == "unset" || word == "will-change")
            return false;
        if (!isIdentifierText(word))
            return false;
        // The name is not checked against the known properties, so any identifier left over is
        // kept.
        list->append(objectPair(CSSStyleValuePair::kIdentifier, internStyleName(document, word.data(), word.size())));
    }
    pair = objectPair(CSSStyleValuePair::kValueList, list);
    return true;
}

} // namespace Quendril
