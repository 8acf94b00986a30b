// Runs text through the HTML tokenizer and describes the tokens as short
// strings, for table-driven tests:
//   "x..."            a character run (UTF-8)
//   <div a="1" b="">   a start tag (" /" before '>' when self-closing)
//   </div>             an end tag (with its attributes, if any)
//   <!--text-->        a comment
//   <!DOCTYPE name public="p" system="s" quirks>   (parts only when present)
//   EOF                the end-of-file token
#pragma once

#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/text/String.h"

#include <string>
#include <vector>

namespace TokenizerTest {

struct Setup {
    uint32_t state = Quendril::HTMLTokenizer::DataState;
    const char* appropriateEndTag = nullptr;
    bool forceNullCharacterReplacement = false;
    bool allowCDATA = false;
    // Append the end-of-file mark and close the input after the text.
    bool closed = false;
};

std::u32string decodeUTF8(const std::string&);
std::string encodeUTF8(const std::u32string&);
Quendril::String* makeString(const std::u32string&);

// Describes a token (and clears it for the next call, as the parser does).
std::string describe(Quendril::HTMLToken&);

// The tokens of the whole text in one segment, character runs as returned.
std::vector<std::string> tokenize(const std::string& utf8, const Setup& = {});
// The same with the text split at position (code points): the first part is
// tokenized until the tokenizer wants more, then the rest is appended.
std::vector<std::string> tokenizeSplit(const std::string& utf8, size_t position, const Setup& = {});
// The same with one code point per segment, the tokenizer called after
// every append.
std::vector<std::string> tokenizeCharacterByCharacter(const std::string& utf8, const Setup& = {});
// Adjacent character runs joined into one.
std::vector<std::string> joinRuns(const std::vector<std::string>&);

} // namespace TokenizerTest
