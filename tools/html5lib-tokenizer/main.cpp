// Runs the html5lib tokenizer tests through the engine's HTML tokenizer.
//
//   html5lib-tokenizer <suite folder> [--expectations FILE] [--verbose] [--write-expectations]
//
// The suite folder is html5lib-tests/tokenizer, read in place. Every case runs
// once per initial state, twice: with the whole input in one segment, and
// with the input fed one character per segment, calling the tokenizer between
// appends. The input is closed with the end-of-file mark U+0000, adjacent
// character tokens are joined, and of duplicate attributes the first is kept
// (the tokenizer reports duplicates; the parser driver drops them).
//
// The expectations file lists the cases known to fail, one per line:
// "<case id><TAB><reason>", where a case id is "<file>#<index> <initial state>".
// The program exits with 1 on any failure not listed there and prints a note
// for a listed case that passes.
#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/text/String.h"

#include <gc.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConformanceRunner.h"

using namespace Quendril;

namespace {

// The lead byte alone decides the length, and continuation bytes are not checked, so the input
// must be well-formed UTF-8. A sequence cut off by the end of the text yields whatever bits were
// gathered.
std::u32string decodeUTF8(const std::string& bytes)
{
    std::u32string out;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = bytes[i];
        char32_t c;
        size_t extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if (b >= 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else {
            c = b & 0x1F;
            extra = 1;
        }
        ++i;
        // Each continuation byte adds six low bits. For E2 82 AC, c goes from 0x2 to 0x82 to
        // 0x20AC.
        for (size_t k = 0; k < extra && i < bytes.size(); ++k, ++i)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
        out.push_back(c);
    }
    return out;
}

// The second round of unescaping of doubleEscaped cases: \uHHHH sequences,
// with surrogate pairs combined and lone surrogates kept.
std::u32string unescape(const std::u32string& text)
{
    // The work takes two passes because a pair can only be joined once both of its escapes have
    // been decoded: units holds one entry per escape or plain character, and the loop below
    // combines neighbours.
    std::u32string units;
    auto hexValue = [](char32_t c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        // Setting bit 0x20 folds A-F onto a-f, so both cases of hex digits are accepted.
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            return (c | 0x20) - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 5 < text.size() + 0 && text[i + 1] == 'u') {
            int value = 0;
            bool ok = true;
            for (size_t k = 2; k < 6; ++k) {
                int digit = hexValue(text[i + k]);
                if (digit < 0)
                    ok = false;
                value = value * 16 + (digit < 0 ? 0 : digit);
            }
            if (ok) {
                units.push_back(static_cast<char32_t>(value));
                // Together with the loop's own ++i this steps over all six characters of the
                // escape.
                i += 5;
                continue;
            }
        }
        // Reached by plain characters and also by the backslash of a malformed or cut-off escape,
        // which is then copied literally, as are the characters after it.
        units.push_back(text[i]);
    }
    std::u32string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i skips the
            // low half, which is already used.
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Printable form of a text: ASCII as is, everything else as \u{HEX}.
std::string show(const std::u32string& text)
{
    std::string out = "\"";
    char buffer[16];
    for (char32_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"";
}

std::u32string toU32(const TokenCharacterBuffer& buffer)
{
    std::u32string out;
    for (size_t i = 0; i < buffer.length(); ++i)
        out.push_back(buffer.at(i));
    return out;
}

std::u32string toU32(const UTF32String& buffer)
{
    // The empty literal keeps a null data() pointer away from the string constructor. It holds
    // nothing but its terminator, so this relies on length() being 0 whenever data() is null.
    return std::u32string(buffer.data() ? buffer.data() : U"", buffer.length());
}

// Both the expected and the actual attributes go through here. Sorting makes the comparison
// independent of the order in the tag and in the JSON object: a=1 b=2 a=3 becomes {"a": "1", "b":
// "2"}.
std::string showAttributes(std::vector<std::pair<std::u32string, std::u32string>> attributes)
{
    std::vector<std::pair<std::u32string, std::u32string>> unique;
    std::set<std::u32string> seen;
    for (auto& attribute : attributes) {
        // insert reports true in second only for a name not met before, so a later duplicate is
        // dropped. This must happen before the sort, which loses the source order.
        if (seen.insert(attribute.first).second)
            unique.push_back(attribute);
    }
    std::sort(unique.begin(), unique.end());
    std::string out = "{";
    for (size_t i = 0; i < unique.size(); ++i)
        out += (i ? ", " : "") + show(unique[i].first) + ": " + show(unique[i].second);
    return out + "}";
}

// Collects tokens as printable lines. Expected and actual tokens are both built with it, so a case
// is compared as two string vectors, and the line formats in record and expectedTokens must stay
// identical.
struct TokenList {
    std::vector<std::string> tokens;
    std::u32string pendingCharacters;
    // Kept apart from the text so that a character token with empty text still produces a line,
    // Character "".
    bool hasPendingCharacters = false;

    void characters(const std::u32string& text)
    {
        pendingCharacters += text;
        hasPendingCharacters = true;
    }
    void add(const std::string& token)
    {
        // Pending text came before this token, so it has to be written out first to keep the
        // order.
        flush();
        tokens.push_back(token);
    }
    // Ends a run of joined character tokens. It must also be called once after the last token,
    // because trailing text has no later add to push it out.
    void flush()
    {
        if (hasPendingCharacters)
            tokens.push_back("Character " + show(pendingCharacters));
        pendingCharacters.clear();
        hasPendingCharacters = false;
    }
};

std::string showNullable(bool present, const std::u32string& text)
{
    // The bare word null marks a missing value. A text that really reads null is printed in quotes
    // and stays distinct.
    return present ? show(text) : "null";
}

// Appends the token to the list; false for the end-of-file token.
bool record(HTMLToken& token, TokenList& list)
{
    switch (token.type) {
    case HTMLToken::Character:
        list.characters(token.text.toCodePoints());
        break;
    case HTMLToken::StartTag:
    case HTMLToken::EndTag: {
        std::string text = (token.type == HTMLToken::StartTag ? "StartTag " : "EndTag ") + show(toU32(token.tagName()));
        // Attributes and the self-closing flag are printed for start tags only, since the expected
        // EndTag lines carry just a name.
        if (token.type == HTMLToken::StartTag) {
            std::vector<std::pair<std::u32string, std::u32string>> attributes;
            for (size_t i = 0; i < token.attributes.size(); ++i)
                attributes.emplace_back(toU32(token.attributes[i].name), token.attributes[i].value.toCodePoints());
            text += " " + showAttributes(attributes);
            if (token.selfClosing)
                text += " selfclosing";
        }
        list.add(text);
        break;
    }
    case HTMLToken::Comment:
        list.add("Comment " + show(toU32(token.data)));
        break;
    case HTMLToken::DOCTYPE: {
        // The data is detached from the token here, so the token.clear() that drain calls
        // afterwards no longer finds a pointer to it.
        DOCTYPETokenData* doctype = token.doctype;
        token.doctype = nullptr;
        // An empty name prints as null. The last field is the inverse of forceQuirks, because the
        // suite stores a correctness flag: forceQuirks set gives "false".
        list.add("DOCTYPE " + showNullable(!token.data.isEmpty(), toU32(token.data)) + " "
            + showNullable(doctype->hasPublicIdentifier, toU32(doctype->publicIdentifierCharacters)) + " "
            + showNullable(doctype->hasSystemIdentifier, toU32(doctype->systemIdentifierCharacters)) + " "
            + (doctype->forceQuirks ? "false" : "true"));
        break;
    }
    case HTMLToken::EndOfFile:
        // No line is added, as the expected lists have no end-of-file entry.
        return false;
    default:
        // expectedTokens can't produce this line, so an unforeseen token type fails the case
        // instead of vanishing.
        list.add("unexpected token type " + std::to_string(token.type));
        break;
    }
    return true;
}

String* makeString(const std::u32string& text)
{
    return String::fromUTF32Units(text.data(), text.size());
}

String* endOfFileMark()
{
    // Count and character are passed explicitly because a string built from a zero-terminated
    // literal would stop at the mark and be empty.
    const char32_t mark = 0;
    return String::fromUTF32StdString(std::u32string(1, mark));
}

// Starting conditions of one run. main fills the start tag once per test and overwrites state for
// each initial state the test names.
struct RunSetup {
    uint32_t state;
    std::u32string lastStartTag;
    bool hasLastStartTag;
};

// The initial states are set the way the tree builder reaches them: the
// RCDATA, RAWTEXT and script data states only in its text insertion mode and
// CDATA sections only in foreign content, both of which make it set
// forceNullCharacterReplacement (and allowCDATA for foreign content).
void setUp(HTMLTokenizer& tokenizer, const RunSetup& setup)
{
    tokenizer.state = setup.state;
    if (setup.state == HTMLTokenizer::RCDATAState || setup.state == HTMLTokenizer::RAWTEXTState
        || setup.state == HTMLTokenizer::ScriptDataState)
        tokenizer.forceNullCharacterReplacement = true;
    if (setup.state == HTMLTokenizer::CDATASectionState) {
        tokenizer.forceNullCharacterReplacement = true;
        tokenizer.allowCDATA = true;
    }
    // In RCDATA, RAWTEXT and script data, HTML accepts an end tag only if its name matches the
    // last start tag. No start tag has been tokenized in these runs, so the name is supplied by
    // hand.
    if (setup.hasLastStartTag) {
        for (char32_t c : setup.lastStartTag)
            tokenizer.appropriateEndTagName().append(c);
    }
}

// Pulls tokens until the tokenizer needs more input; false after end of file.
bool drain(HTMLTokenizer& tokenizer, SegmentedTextInput& input, HTMLToken& token, TokenList& list, size_t& budget)
{
    // When input runs out, token is left uncleared, so a token begun in one segment can be
    // finished in the next. Callers must therefore pass the same tokenizer, token and list on
    // every call of a run.
    while (tokenizer.nextToken(input, token)) {
        bool more = record(token, list);
        token.clear();
        if (!more)
            return false;
        // The budget is shared by all calls of a run and guards against a tokenizer that never
        // reaches the end. It must start above zero, as it is decremented before the test.
        if (!--budget) {
            list.add("(stopped: too many tokens)");
            return false;
        }
    }
    return true;
}

std::vector<std::string> runWhole(const std::u32string& input, const RunSetup& setup)
{
    HTMLTokenizer tokenizer;
    setUp(tokenizer, setup);
    SegmentedTextInput segments(makeString(input));
    // The mark has to be appended before close(), and it is what leads to the end-of-file token
    // that makes drain return false.
    segments.append(endOfFileMark());
    segments.close();
    HTMLToken token;
    TokenList list;
    size_t budget = 100000;
    // True from drain means no end-of-file token came. The extra line makes the comparison fail
    // and says why.
    if (drain(tokenizer, segments, token, list, budget))
        list.add("(input ran dry without end of file)");
    list.flush();
    return list.tokens;
}

std::vector<std::string> runCharacterByCharacter(const std::u32string& input, const RunSetup& setup)
{
    HTMLTokenizer tokenizer;
    setUp(tokenizer, setup);
    SegmentedTextInput segments;
    HTMLToken token;
    TokenList list;
    size_t budget = 100000;
    for (char32_t c : input) {
        // Every character boundary becomes a point where the tokenizer has to suspend and resume,
        // which exercises state that runWhole never needs to save.
        segments.append(makeString(std::u32string(1, c)));
        // False here means an end-of-file token or a spent budget while the closing mark had not
        // yet been supplied, so the run is stopped with a line that fails the case.
        if (!drain(tokenizer, segments, token, list, budget)) {
            list.add("(end of file before the input ended)");
            list.flush();
            return list.tokens;
        }
    }
    segments.append(endOfFileMark());
    segments.close();
    if (drain(tokenizer, segments, token, list, budget))
        list.add("(input ran dry without end of file)");
    list.flush();
    return list.tokens;
}

std::u32string jsonText(const rapidjson::Value& value, bool doubleEscaped)
{
    // The length is passed along because a JSON string may contain U+0000, where a plain C string
    // would end.
    std::u32string text = decodeUTF8(std::string(value.GetString(), value.GetStringLength()));
    return doubleEscaped ? unescape(text) : text;
}

// Turns the suite's JSON arrays into the lines record would print. Element 0 is the kind and the
// rest are its fields.
std::vector<std::string> expectedTokens(const rapidjson::Value& output, bool doubleEscaped)
{
    TokenList list;
    for (const auto& item : output.GetArray()) {
        std::string kind = item[0].GetString();
        auto text = [&](unsigned index) { return jsonText(item[index], doubleEscaped); };
        auto nullable = [&](unsigned index) {
            return item[index].IsNull() ? std::string("null") : show(text(index));
        };
        if (kind == "Character") {
            list.characters(text(1));
        } else if (kind == "Comment") {
            list.add("Comment " + show(text(1)));
        } else if (kind == "EndTag") {
            list.add("EndTag " + show(text(1)));
        } else if (kind == "StartTag") {
            std::vector<std::pair<std::u32string, std::u32string>> attributes;
            for (const auto& member : item[2].GetObject()) {
                attributes.emplace_back(jsonText(member.name, doubleEscaped), jsonText(member.value, doubleEscaped));
            }
            std::string token = "StartTag " + show(text(1)) + " " + showAttributes(attributes);
            // The fourth element is optional and appears only on self-closing tags, so the size is
            // tested before it is read.
            if (item.Size() > 3 && item[3].IsBool() && item[3].GetBool())
                token += " selfclosing";
            list.add(token);
        } else if (kind == "DOCTYPE") {
            list.add("DOCTYPE " + nullable(1) + " " + nullable(2) + " " + nullable(3) + " "
                + (item[4].GetBool() ? "true" : "false"));
        } else {
            // record never prints this line, so a kind not handled here shows up as a failure.
            list.add("unknown expected token " + kind);
        }
    }
    list.flush();
    return list.tokens;
}

// Maps the suite's state names to tokenizer states. For an unknown name it returns false and
// leaves state untouched.
bool initialState(const std::string& name, uint32_t& state)
{
    static const std::map<std::string, uint32_t> states = {
        { "Data state", HTMLTokenizer::DataState },
        { "PLAINTEXT state", HTMLTokenizer::PLAINTEXTState },
        { "RCDATA state", HTMLTokenizer::RCDATAState },
        { "RAWTEXT state", HTMLTokenizer::RAWTEXTState },
        { "Script data state", HTMLTokenizer::ScriptDataState },
        { "CDATA section state", HTMLTokenizer::CDATASectionState },
    };
    auto it = states.find(name);
    if (it == states.end())
        return false;
    state = it->second;
    return true;
}

std::string join(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const auto& token : tokens)
        out += "    " + token + "\n";
    return out;
}

} // namespace

// Exits with 2 for bad options or a folder without tests, 1 for unexpected failures, and 0
// otherwise.
int main(int argc, char** argv)
{
    VexaTool::RunnerOptions options;
    if (!VexaTool::parseRunnerOptions(argc, argv, "html5lib-tests/tokenizer", options))
        return 2;
    const std::string& suite = options.suite;
    bool verbose = options.verbose;
    bool writeExpectations = options.writeExpectations;

    // The collector setting has to be made before GC_INIT, and both before the first engine string
    // is allocated.
    GC_set_all_interior_pointers(0);
    GC_INIT();

    std::vector<std::string> files;
    if (DIR* directory = opendir(suite.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            // Requiring more than five characters keeps the substr offset in range and skips a
            // file named just ".test".
            if (name.size() > 5 && name.substr(name.size() - 5) == ".test")
                files.push_back(name);
        }
        closedir(directory);
    }
    // Covers a folder that can't be opened as well as one without tests, so a wrong path can't
    // pass as a run with no failures.
    if (files.empty()) {
        fprintf(stderr, "no .test files in %s\n", suite.c_str());
        return 2;
    }
    // readdir gives no fixed order; sorting keeps the output comparable between runs.
    std::sort(files.begin(), files.end());

    std::map<std::string, std::string> expectations = VexaTool::readExpectations(options.expectationsPath);

    size_t total = 0, passed = 0, expectedFailures = 0, unexpectedFailures = 0, unexpectedPasses = 0;
    std::set<std::string> seenIds;
    for (const std::string& fileName : files) {
        std::ifstream file(suite + "/" + fileName);
        std::stringstream contents;
        contents << file.rdbuf();
        rapidjson::Document document;
        document.Parse(contents.str().c_str());
        if (document.HasParseError() || !document.IsObject()) {
            fprintf(stderr, "%s: not valid JSON\n", fileName.c_str());
            // An unreadable file counts as a failure without adding to total, so the summary's
            // figures need not add up.
            ++unexpectedFailures;
            continue;
        }
        // xmlViolation.test expects the infoset coercion of an XML consumer,
        // which is not the tokenizer's business; it keeps its cases under
        // another key and is not run.
        if (!document.HasMember("tests"))
            continue;
        const auto& tests = document["tests"];
        size_t filePassed = 0, fileTotal = 0;
        for (rapidjson::SizeType index = 0; index < tests.Size(); ++index) {
            const auto& test = tests[index];
            bool doubleEscaped = test.HasMember("doubleEscaped") && test["doubleEscaped"].GetBool();
            std::u32string input = jsonText(test["input"], doubleEscaped);
            std::vector<std::string> expected = expectedTokens(test["output"], doubleEscaped);
            std::vector<std::string> stateNames;
            if (test.HasMember("initialStates")) {
                for (const auto& state : test["initialStates"].GetArray())
                    stateNames.push_back(state.GetString());
            } else {
                stateNames.push_back("Data state");
            }
            RunSetup setup {};
            if (test.HasMember("lastStartTag")) {
                setup.hasLastStartTag = true;
                // The start tag name is read without the second unescaping, even in doubleEscaped
                // tests.
                setup.lastStartTag = jsonText(test["lastStartTag"], false);
            }
            for (const std::string& stateName : stateNames) {
                // The index is the position in the file's tests array, so inserting or removing a
                // test shifts the ids of those after it and their expectations must be updated.
                std::string id = fileName + "#" + std::to_string(index) + " " + stateName;
                seenIds.insert(id);
                ++total;
                ++fileTotal;
                if (!initialState(stateName, setup.state)) {
                    printf("FAIL %s: unknown initial state\n", id.c_str());
                    ++unexpectedFailures;
                    continue;
                }
                std::vector<std::string> whole = runWhole(input, setup);
                std::vector<std::string> split = runCharacterByCharacter(input, setup);
                // Both ways of feeding must match, so a case that fails only when split is still a
                // failure.
                bool pass = whole == expected && split == expected;
                auto listed = expectations.find(id);
                if (pass) {
                    ++passed;
                    ++filePassed;
                    if (listed != expectations.end()) {
                        ++unexpectedPasses;
                        printf("note: %s passes but is listed as an expected failure\n", id.c_str());
                    }
                    continue;
                }
                // In this mode each failing case, listed or not, is printed as an expectations
                // line with its description as the reason, and no failure is counted.
                if (writeExpectations) {
                    printf("%s\t%s\n", id.c_str(), test["description"].GetString());
                    continue;
                }
                if (listed != expectations.end()) {
                    ++expectedFailures;
                    // Listed failures stay silent by default; with --verbose they fall through to
                    // the full report below.
                    if (!verbose)
                        continue;
                } else {
                    ++unexpectedFailures;
                }
                printf("%s %s: %s\n  input: %s\n  expected:\n%s", listed != expectations.end() ? "expected failure" : "FAIL",
                    id.c_str(), test["description"].GetString(), show(input).c_str(), join(expected).c_str());
                // Only the run that differs is printed, which shows whether the fault depends on
                // how the input was split.
                if (whole != expected)
                    printf("  got (whole input):\n%s", join(whole).c_str());
                if (split != expected)
                    printf("  got (one character per segment):\n%s", join(split).c_str());
            }
        }
        if (verbose && !writeExpectations)
            printf("%s: %zu of %zu passed\n", fileName.c_str(), filePassed, fileTotal);
    }
    // Catches entries left behind after a test was moved or removed. Cases of a file that was
    // skipped or failed to parse are reported here too.
    for (const auto& entry : expectations) {
        if (!seenIds.count(entry.first))
            printf("note: expectation for unknown case %s\n", entry.first.c_str());
    }
    if (writeExpectations)
        return 0;
    printf("html5lib tokenizer: %zu cases, %zu passed, %zu expected failures, %zu unexpected failures, %zu unexpected passes\n",
        total, passed, expectedFailures, unexpectedFailures, unexpectedPasses);
    // Listed cases that pass only produce notes and do not affect the exit code.
    return unexpectedFailures ? 1 : 0;
}
