// A document with a style resolver for the style tests: sheets from text,
// elements built in place, and the cascaded value of a property as text.
#pragma once

#include "core/dom/DOMTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/StyleRule.h"
#include "core/style/CascadeRecord.h"
#include "core/style/StyleResolver.h"

#include <string>

namespace StyleTest {

using namespace Quendril;

class ResolverFixture : public DOMTest::DOMFixture {
public:
    StyleResolver* resolver() { return document()->styleResolver(); }

    // A sheet of text, owned by no node, added to the document's resolver.
    CSSStyleSheet* addSheet(const char* text)
    {
        auto* sheet = new CSSStyleSheet(document(), str(text));
        sheet->parseIfNeeded();
        resolver()->addSheet(sheet);
        return sheet;
    }
    // The first style rule of "selector { color: red }", or null when the
    // selector does not parse.
    StyleRule* rule(const std::string& selector)
    {
        auto* sheet = new CSSStyleSheet(document(), str((selector + " { color: red }").c_str()));
        sheet->parseIfNeeded();
        for (StyleRuleBase* base : sheet->rules()) {
            if (base->type() == StyleRuleBase::kStyleRule)
                return static_cast<StyleRule*>(base);
        }
        return nullptr;
    }
    // Whether the selector matches the element (a selector query when
    // query is set: pseudo-elements never match).
    bool matches(const std::string& selector, Element* element, bool query = false)
    {
        StyleResolver::MatchResult result;
        return matches(selector, element, result, query);
    }
    bool matches(const std::string& selector, Element* element, StyleResolver::MatchResult& result, bool query = false)
    {
        StyleRule* parsed = rule(selector);
        EXPECT_TRUE(parsed) << selector;
        if (!parsed)
            return false;
        return resolver()->matchSelector(element, parsed->selector(), 0, result, query) == StyleResolver::Matches;
    }
    // An element appended to parent, with attributes "name=value" pairs.
    Element* add(Node* parent, const char* localName, std::initializer_list<std::pair<const char*, const char*>> attributes = {})
    {
        Element* made = element(localName);
        for (const auto& attribute : attributes)
            made->setAttribute(attribute.first, str(attribute.second));
        parent->appendChild(made);
        return made;
    }
    // The cascaded value's text of a property, "" when none was applied.
    static std::string cascaded(const CascadeRecord* record, CSSStyleValuePair::KeyKind property)
    {
        const CascadeRecord::AppliedProperty* applied = record->find(property);
        return applied ? DOMTest::utf8(CSSStyleValuePair::toString(applied->value)) : "";
    }
};

// A document of html and body elements, styled by whole (forced) or
// incremental passes.
class StyledDocumentFixture : public ResolverFixture {
protected:
    void SetUp() override
    {
        ResolverFixture::SetUp();
        html = add(document(), "html");
        body = add(html, "body");
    }
    void resolveAll() { resolver()->resolveDOMStyle(document(), true); }
    void resolveDirty() { resolver()->resolveDOMStyle(document(), false); }

    Element* html { nullptr };
    Element* body { nullptr };
};

} // namespace StyleTest
