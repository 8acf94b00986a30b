// Parses the input as a style sheet, prints its rule tree and parses that
// text again; also reads the input as a selector list (whose texts must read
// back as the same selectors), a supports condition
// and a keyframe key list: no input may crash the sheet and rule grammar,
// the selector grammar, the rule tree or its serialisers, and no nesting
// may exhaust the stack.
#include "FuzzSupport.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/StyleRule.h"
#include "core/css/parser/CSSParser.h"
#include "platform/text/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

using namespace Quendril;

namespace {

// Whether a selector has a form its text cannot spell: an empty name (a name
// token cut short by a backslash at the end of the text or before a line
// break), or a type name joined to the compound before it without a
// combinator ("a*", "a[x]b", "|a"), which the text writes as one compound
// with one type, or an attribute value ending in a backslash, which the
// value reader drops before a closing quote.
bool hasNoExactText(const CSSSelectorList& list)
{
    bool compoundStart = true;
    bool afterPseudoElement = false;
    for (const CSSSelectorListItem& item : list.items()) {
        const CSSSimpleSelector& selector = *item.selector;
        CSSSimpleSelector::Kind kind = selector.kind();
        // A compound whose parts were reordered around a pseudo-element
        // (":host(.x)s:before" is written "s::before:host(.x)") has no text
        // that reads back: whatever follows a pseudo-element is left out.
        if (compoundStart)
            afterPseudoElement = false;
        else if (afterPseudoElement)
            return true;
        if (kind == CSSSimpleSelector::kPseudoElement
            || (selector.isPseudo() && (selector.pseudoType() == CSSSimpleSelector::kPseudoBefore
                || selector.pseudoType() == CSSSimpleSelector::kPseudoAfter)))
            afterPseudoElement = true;
        if (!compoundStart && (kind == CSSSimpleSelector::kTag || kind == CSSSimpleSelector::kUniversal))
            return true;
        // Such a joined compound can also begin the run: a universal
        // selector there is written, and reading drops it again.
        if (kind == CSSSimpleSelector::kUniversal && item.relation() == CSSSelectorListItem::kSubSelector)
            return true;
        compoundStart = item.relation() != CSSSelectorListItem::kSubSelector;
        if (selector.isAttribute()) {
            const CSSAttributeSelector& attribute = asAttribute(selector);
            String* value = attribute.value();
            if (attribute.attribute().localName()->isEmpty()
                || (value->length() && value->charAt(value->length() - 1) == '\\'))
                return true;
        } else if (selector.isPseudo()) {
            const CSSPseudoSelector& pseudo = asPseudo(selector);
            uint32_t id = selector.pseudoType();
            if (selector.hasSelectorArgument() && hasNoExactText(pseudo.argument()))
                return true;
            if ((id == CSSSimpleSelector::kPseudoLang || id == CSSSimpleSelector::kPseudoDir)
                && pseudo.argumentText()->isEmpty())
                return true;
        } else if (kind != CSSSimpleSelector::kNone && selector.name().string()->isEmpty()) {
            return true;
        }
    }
    return false;
}

} // namespace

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
            uint32_t specificity = selector->specificity();
            String* written = selector->selectorText();
            // A selector's text reads back as one selector with the same
            // text and specificity.
            if (hasNoExactText(*selector))
                continue;
            CSSParser again(nullptr);
            CSSTokenRef againFirst(again.startTokenizer(written));
            CSSSelectorVector reread;
            bool rereadOk;
            again.parseSelectorList(reread, rereadOk);
            if (!rereadOk || reread.size() != 1 || !reread[0]->selectorText()->equals(written)
                || reread[0]->specificity() != specificity) {
                fprintf(stderr, "selector text: \"%s\" (specificity %u), read back: %s\n",
                    written->toUTF8String().c_str(), specificity,
                    rereadOk && reread.size() == 1 ? reread[0]->selectorText()->toUTF8String().c_str() : "(refused)");
                __builtin_trap();
            }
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
