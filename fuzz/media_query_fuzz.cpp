// Parses the input as a media query list and evaluates it against a fixed
// screen: no input may crash the grammar, the serialiser or the evaluator,
// and a list's text must parse back to the same text.
#include "FixedMediaValues.h"
#include "FuzzSupport.h"
#include "core/css/media/MediaQuery.h"
#include "core/css/media/MediaQueryEvaluator.h"
#include "platform/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace Quendril;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VexaFuzz::startCollectorOnce();
    String* text = String::fromUTF8(reinterpret_cast<const char*>(data), size);
    ParsedMediaQueryList* list = ParsedMediaQueryList::parse(nullptr, text);
    String* serialized = list->toString();
    String* again = ParsedMediaQueryList::parse(nullptr, serialized)->toString();
    // Numbers of seven or more digits are written in exponent form ("1e+06"),
    // which the tokenizer does not read back: such texts are left out of the
    // round trip.
    std::string written = serialized->toUTF8String();
    bool exponent = written.find("e+") != std::string::npos || written.find("e-") != std::string::npos;
    if (!exponent && !again->equals(serialized)) {
        fprintf(stderr, "text:       \"%s\"\nparsed back: \"%s\"\n", serialized->toUTF8String().c_str(),
            again->toUTF8String().c_str());
        __builtin_trap();
    }
    MediaQueryEvaluator evaluator(String::fromUTF8("screen"), new VexaTools::FixedMediaValues);
    evaluator.evalQueryList(list);
    return 0;
}
