// Tokenizes the input as HTML. The first byte picks the tokenizer's initial
// state and the size of the pieces the text arrives in (as it does from the
// network), so states and segment joins are both explored.
#include "FuzzSupport.h"
#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/text/String.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Quendril;

namespace {

String* endOfFileMark()
{
    return String::fromUTF32StdString(std::u32string(1, U'\0'));
}

void setUp(HTMLTokenizer& tokenizer, uint8_t selector)
{
    static const uint32_t states[] = {
        HTMLTokenizer::DataState,
        HTMLTokenizer::PLAINTEXTState,
        HTMLTokenizer::RCDATAState,
        HTMLTokenizer::RAWTEXTState,
        HTMLTokenizer::ScriptDataState,
        HTMLTokenizer::CDATASectionState,
    };
    uint32_t state = states[selector % (sizeof(states) / sizeof(states[0]))];
    tokenizer.state = state;
    if (state != HTMLTokenizer::DataState && state != HTMLTokenizer::PLAINTEXTState)
        tokenizer.forceNullCharacterReplacement = true;
    if (state == HTMLTokenizer::CDATASectionState)
        tokenizer.allowCDATA = true;
    if (selector & 0x80) {
        for (char c : std::string("script"))
            tokenizer.appropriateEndTagName().append(static_cast<char32_t>(c));
    }
}

// Pulls tokens until the tokenizer needs more input; false after end of file.
bool drain(HTMLTokenizer& tokenizer, SegmentedTextInput& input, HTMLToken& token)
{
    while (tokenizer.nextToken(input, token)) {
        bool endOfFile = token.type == HTMLToken::EndOfFile;
        token.clear();
        if (endOfFile)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!size)
        return 0;
    VexaFuzz::startCollectorOnce();
    uint8_t selector = data[0];
    size_t piece = 1 + ((selector >> 3) & 0xf) * 3;
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;

    HTMLTokenizer tokenizer;
    setUp(tokenizer, selector);
    SegmentedTextInput input;
    HTMLToken token;
    for (size_t offset = 0; offset < length; offset += piece) {
        size_t count = length - offset < piece ? length - offset : piece;
        input.append(String::fromUTF8(text + offset, count));
        if (!drain(tokenizer, input, token))
            return 0;
    }
    input.append(endOfFileMark());
    input.close();
    drain(tokenizer, input, token);
    return 0;
}
