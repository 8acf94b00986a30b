// Parses the input as a style sheet, prints its rule tree and parses that
// text again; also reads the input as a selector list, a supports condition
// and a keyframe key list: no input may crash the sheet and rule grammar,
// the selector grammar, the rule tree or its serialisers, and no nesting
// may exhaust the stack.
#include "FuzzSupport.h"
#include "core/style/CSSParser.h"
#include "core/style/CSSStyleSheet.h"
#include "core/style/StyleRule.h"
#include "core/util/String.h"

#include <cstddef>
#include <cstdint>

using namespace Quendril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VexaFuzz::startCollectorOnce();
    String* text = String::fromUTF8(reinterpret_cast<const char*>(data), size);

    CSSStyleSheet* sheet = new CSSStyleSheet(nullptr, text);
    sheet->parseIfNeeded();
    String* dump = sheet->rulesText();
    CSSStyleSheet* again = new CSSStyleSheet(nullptr, dump);
    again->parseIfNeeded();
    again->rulesText();

    {
        CSSParser parser(nullptr);
        CSSTokenRef first(parser.startTokenizer(text));
        CSSSelectorVector selectors;
        bool ok;
        parser.parseSelectorList(selectors, ok);
        for (CSSSelectorList* selector : selectors) {
            selector->specificity();
            selector->selectorText();
        }
    }
    {
        CSSParser parser(nullptr);
        parser.evaluateSupportsCondition(text);
    }
    {
        CSSParser parser(nullptr);
        CSSTokenRef first(parser.startTokenizer(text));
        StyleRuleVector rules;
        parser.parseRule(rules, CSSParser::kTopLevelContext, true);
    }
    KeyframeKeyVector keys;
    StyleRuleKeyframe::parseKeyText(nullptr, text, keys);
    return 0;
}
