/*
 * Turns UTF-8 test text into the list of token strings an HTMLTokenizer yields for it. The text is
 * decoded to code points, wrapped in String segments and fed through a SegmentedTextInput; the
 * tokenize functions differ in where they cut it. Tokenizer, token and input live for a whole
 * call, so a token cut at a segment's end can go on in the next. The setup must come before the
 * first drain, and finish last because it may close the input.
 */
#include "TokenizerTestSupport.h"

using namespace Quendril;

namespace TokenizerTest {

// Expects well-formed UTF-8, since the bytes are not validated. C3 A9 gives 0x03 from the lead
// byte, then (0x03 << 6) | 0x29 = 0xE9.
std::u32string decodeUTF8(const std::string& bytes)
{
    std::u32string out;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = bytes[i++];
        char32_t c = b;
        size_t extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes.
        if (extra)
            c = b & (0x3F >> extra);
        for (size_t k = 0; k < extra && i < bytes.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i++]) & 0x3F);
        out.push_back(c);
    }
    return out;
}

// The inverse of decodeUTF8: U+05D0 takes the two-byte branch and becomes D7 90.
std::string encodeUTF8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

String* makeString(const std::u32string& text)
{
    return String::fromUTF32Units(text.data(), text.size());
}

static std::string text(const TokenCharacterBuffer& buffer)
{
    std::u32string out;
    for (size_t i = 0; i < buffer.length(); ++i)
        out.push_back(buffer.at(i));
    return encodeUTF8(out);
}

static std::string text(const UTF32String& buffer)
{
    // A null data pointer is swapped for an empty literal because std::u32string may not be built
    // from null; the length has to be 0 then.
    return encodeUTF8(std::u32string(buffer.data() ? buffer.data() : U"", buffer.length()));
}

std::string describe(HTMLToken& token)
{
    std::string out;
    switch (token.type) {
    case HTMLToken::Character:
        out = "\"" + encodeUTF8(token.text.toCodePoints()) + "\"";
        break;
    case HTMLToken::StartTag:
    case HTMLToken::EndTag:
        out = (token.type == HTMLToken::StartTag ? "<" : "</") + text(token.tagName());
        for (size_t i = 0; i < token.attributes.size(); ++i)
            out += " " + text(token.attributes[i].name) + "=\"" + encodeUTF8(token.attributes[i].value.toCodePoints()) + "\"";
        out += token.selfClosing ? " />" : ">";
        break;
    case HTMLToken::Comment:
        out = "<!--" + text(token.data) + "-->";
        break;
    case HTMLToken::DOCTYPE: {
        out = "<!DOCTYPE " + text(token.data);
        DOCTYPETokenData* doctype = token.doctype;
        if (doctype->hasPublicIdentifier)
            out += " public=\"" + text(doctype->publicIdentifierCharacters) + "\"";
        if (doctype->hasSystemIdentifier)
            out += " system=\"" + text(doctype->systemIdentifierCharacters) + "\"";
        if (doctype->forceQuirks)
            out += " quirks";
        out += ">";
        // The pointer is dropped only after the identifiers and the quirks flag have been copied
        // into out.
        token.doctype = nullptr;
        break;
    }
    case HTMLToken::EndOfFile:
        out = "EOF";
        break;
    default:
        out = "?";
    }
    token.clear();
    return out;
}

static void setUp(HTMLTokenizer& tokenizer, const Setup& setup)
{
    tokenizer.state = setup.state;
    tokenizer.forceNullCharacterReplacement = setup.forceNullCharacterReplacement;
    tokenizer.allowCDATA = setup.allowCDATA;
    if (setup.appropriateEndTag) {
        // The cast stops a byte of 0x80 or more from being sign-extended where char is signed.
        for (const char* p = setup.appropriateEndTag; *p; ++p)
            tokenizer.appropriateEndTagName().append(static_cast<unsigned char>(*p));
    }
}

static void drain(HTMLTokenizer& tokenizer, SegmentedTextInput& input, HTMLToken& token, std::vector<std::string>& out)
{
    // Ends when nextToken returns false. The guard is tested first, so a tokenizer that keeps
    // returning tokens is cut off after 10000 instead of hanging the test.
    for (int guard = 0; guard < 10000 && tokenizer.nextToken(input, token); ++guard)
        out.push_back(describe(token));
}

static void finish(HTMLTokenizer& tokenizer, SegmentedTextInput& input, HTMLToken& token,
    std::vector<std::string>& out, const Setup& setup)
{
    if (setup.closed) {
        // The mark has to be appended before the close, and the drain below then runs over it.
        input.append(makeString(std::u32string(1, U'\0')));
        input.close();
    }
    drain(tokenizer, input, token, out);
}

std::vector<std::string> tokenize(const std::string& utf8, const Setup& setup)
{
    HTMLTokenizer tokenizer;
    setUp(tokenizer, setup);
    SegmentedTextInput input(makeString(decodeUTF8(utf8)));
    HTMLToken token;
    std::vector<std::string> out;
    drain(tokenizer, input, token, out);
    finish(tokenizer, input, token, out, setup);
    return out;
}

std::vector<std::string> tokenizeSplit(const std::string& utf8, size_t position, const Setup& setup)
{
    std::u32string all = decodeUTF8(utf8);
    HTMLTokenizer tokenizer;
    setUp(tokenizer, setup);
    SegmentedTextInput input(makeString(all.substr(0, position)));
    HTMLToken token;
    std::vector<std::string> out;
    drain(tokenizer, input, token, out);
    // A position equal to the length appends an empty segment; a larger one makes substr throw
    // std::out_of_range.
    input.append(makeString(all.substr(position)));
    drain(tokenizer, input, token, out);
    finish(tokenizer, input, token, out, setup);
    return out;
}

std::vector<std::string> tokenizeCharacterByCharacter(const std::string& utf8, const Setup& setup)
{
    HTMLTokenizer tokenizer;
    setUp(tokenizer, setup);
    SegmentedTextInput input;
    HTMLToken token;
    std::vector<std::string> out;
    // Empty text skips the loop, so any tokens then come from finish.
    for (char32_t c : decodeUTF8(utf8)) {
        input.append(makeString(std::u32string(1, c)));
        drain(tokenizer, input, token, out);
    }
    finish(tokenizer, input, token, out, setup);
    return out;
}

std::vector<std::string> joinRuns(const std::vector<std::string>& tokens)
{
    std::vector<std::string> out;
    for (const std::string& token : tokens) {
        bool run = !token.empty() && token[0] == '"';
        // A leading quote marks a run, as describe writes no other token that way. Joining drops
        // the closing quote of the last string and the opening quote of this one, so "ab" and "c"
        // become "abc"; quotes inside the text are untouched.
        if (run && !out.empty() && !out.back().empty() && out.back()[0] == '"')
            out.back() = out.back().substr(0, out.back().size() - 1) + token.substr(1);
        else
            out.push_back(token);
    }
    return out;
}

} // namespace TokenizerTest
