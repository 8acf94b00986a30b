// Applying declarations straight to a computed style through the property
// families, without the cascade: the declarations of "x { ... }" are parsed
// by the sheet parser and each pair is handed to every family (each takes
// only its own keys). The div's style is built under the body's.
#pragma once

#include "core/style/StyleTestSupport.h"

#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/CSSStyleSheet.h"
#include "core/css/om/StyleRule.h"
#include "core/style/ComputedStyleDump.h"
#include "core/style/StylePropertyApplication.h"
#include "core/style/StyleResolver.h"
#include "platform/url/ResourceURL.h"

#include <gc.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace StyleTest {

// A colour as #rrggbbaa.
inline std::string colorText(const Quendril::Color& color)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "#%02x%02x%02x%02x", color.red, color.green, color.blue, color.alpha);
    return buffer;
}

// A number as printf's %g writes it.
inline std::string numberText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", value);
    return buffer;
}

class PropertyApplicationFixture : public StyleFixture {
public:
    void SetUp() override
    {
        StyleFixture::SetUp();
        m_kept = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(kKept * sizeof(void*)));
        parentStyle = new ComputedStyle;
        body->setComputedStyle(parentStyle);
        style = new ComputedStyle;
        div->setComputedStyle(style);
        baseURL = ResourceURL::create(str("http://example.com/css/site.css"));
        keep(baseURL);
    }
    void TearDown() override
    {
        GC_FREE(m_kept);
        StyleFixture::TearDown();
    }

    // Keeps a collected object alive for the rest of the test.
    void keep(void* object)
    {
        ASSERT_LT(m_keptCount, kKept);
        m_kept[m_keptCount++] = object;
    }

    // The declaration block of "x { text }".
    CSSStyleDeclaration* declarations(const std::string& text)
    {
        auto* sheet = new CSSStyleSheet(document(), str(("x { " + text + " }").c_str()));
        sheet->parseIfNeeded();
        keep(sheet);
        for (StyleRuleBase* base : sheet->rules()) {
            if (base->type() == StyleRuleBase::kStyleRule)
                return static_cast<StyleRule*>(base)->declaration();
        }
        ADD_FAILURE() << "no declarations in " << text;
        return nullptr;
    }

    // Applies the declarations in order to target (default: the div's
    // style under the body's), as the element's.
    void apply(const std::string& text, ComputedStyle* target = nullptr, ComputedStyle* parent = nullptr,
        Element* element = nullptr)
    {
        CSSStyleDeclaration* block = declarations(text);
        if (!block)
            return;
        PropertyApplication application { *document()->styleResolver(), element ? element : div, baseURL,
            target ? target : style, parent ? parent : parentStyle, false };
        for (uint32_t i = 0; i < block->length(); ++i) {
            applyBorderProperty(application, block->pairAt(i));
            applyBackgroundProperty(application, block->pairAt(i));
            applyContentProperty(application, block->pairAt(i));
        }
    }

    // Applies the declarations in order through the resolver's dispatch,
    // as the cascade does.
    void applyThroughResolver(const std::string& text, ComputedStyle* target, ComputedStyle* parent)
    {
        CSSStyleDeclaration* block = declarations(text);
        for (uint32_t i = 0; block && i < block->length(); ++i)
            document()->styleResolver()->applyProperty(div, block->pairAt(i), baseURL, target, parent, false);
    }

    // Applies one pair made by hand (for keys no property name reaches).
    void applyPair(CSSStyleValuePair::KeyKind key, uint8_t valueKind, uint64_t value = 0,
        ComputedStyle* target = nullptr, ComputedStyle* parent = nullptr)
    {
        CSSStyleValuePair pair;
        pair.setKey(key);
        pair.valueKind = valueKind;
        pair.value = value;
        PropertyApplication application { *document()->styleResolver(), div, baseURL, target ? target : style,
            parent ? parent : parentStyle, false };
        applyBorderProperty(application, pair);
        applyBackgroundProperty(application, pair);
        applyContentProperty(application, pair);
    }

    // The rare-data lines of the style's dump.
    static std::string rareLines(const ComputedStyle& target)
    {
        std::istringstream dump(dumpComputedStyle(target));
        std::string out;
        for (std::string line; std::getline(dump, line);) {
            if (line.compare(0, 5, "rare ") == 0)
                out += line + "\n";
        }
        return out;
    }

    bool parentMarked() const { return parentStyle->childHasExplicitInheritance(); }

    ComputedStyle* parentStyle { nullptr };
    ComputedStyle* style { nullptr };
    ResourceURL* baseURL { nullptr };

private:
    static constexpr size_t kKept = 256;
    void** m_kept { nullptr };
    size_t m_keptCount { 0 };
};

} // namespace StyleTest
