// What one cascade produced for an element or pseudo-element: the facts its
// selectors read, the pseudo-element rules it met, its custom properties and
// every declaration applied, in application order with its origin and
// importance. The property appliers of the computed style will consume the
// applied declarations. A record given a style to build has every
// declaration applied to that style instead of listed; without one the
// record lists them, and the last entry of a property is its cascaded
// value.
#pragma once

#include "core/css/values/CSSStyleValuePair.h"
#include "platform/memory/Collected.h"
#include "platform/memory/GCAllocator.h"

#include <cstdint>
#include <vector>

namespace Quendril {

class CSSStyleDeclaration;
class ComputedStyle;
class CustomPropertyMap;
class ResourceURL;

class CascadeRecord : public Collected {
public:
    enum class Origin : uint8_t {
        UserAgent,
        Presentational,
        Author,
        Inline,
    };
    // Pseudo-elements that have rules for the element (hasPseudoStyleRules).
    enum PseudoRuleBit : uint8_t {
        FirstLineRules = 1,
        FirstLetterRules = 2,
        BeforeRules = 4,
        AfterRules = 8,
    };
    struct AppliedProperty {
        CSSStyleValuePair::KeyKind property;
        CSSStyleValuePair value;
        ResourceURL* baseURL;
        Origin origin;
        bool important;
    };

    // The pseudo-element a matched rule named, when one was asked for.
    uint32_t pseudoKind { 0 };
    // 0x1 id, 0x2 class, 0x4 attributes, 0x8 own state, 0x10 structure,
    // 0x20 another element's state.
    uint32_t selectorDependencies { 0 };
    // 0x1 active, 0x2 focus, 0x4 hover, 0x8 target, 0x10 link.
    uint32_t ownStateDependencies { 0 };
    uint32_t otherStateDependencies { 0 };
    // The structure the selectors read (StructureFacts).
    uint32_t structureFacts { 0 };
    uint8_t pseudoStyleRules { 0 };
    CustomPropertyMap* customProperties { nullptr };
    // The style the declarations are applied to, and the style it inherits
    // from; null: the declarations are listed in applied.
    ComputedStyle* style { nullptr };
    ComputedStyle* parentStyle { nullptr };
    std::vector<AppliedProperty, GCAllocator<AppliedProperty>> applied;
    // Declarations made by var() substitution: they own what the applied
    // pairs point to.
    std::vector<CSSStyleDeclaration*, GCAllocator<CSSStyleDeclaration*>> substituted;

    // The last applied entry of the property (the cascaded value), or null.
    const AppliedProperty* find(CSSStyleValuePair::KeyKind property) const
    {
        for (size_t i = applied.size(); i--;) {
            if (applied[i].property == property)
                return &applied[i];
        }
        return nullptr;
    }
};

} // namespace Quendril
