// The interaction properties: user-select, image-rendering, appearance,
// pointer-events, resize and will-change; cursor is accepted and has no
// computed value. image-rendering and pointer-events are inherited and
// live in the shared block; the others are rare data and not inherited
// (appearance takes the parent's value for unset as well as inherit).
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/CSSStyleValuePair.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StylePropertyApplication.h"
#include "core/style/WillChangeData.h"

namespace Quendril {

namespace StyleInteractionDetail {

using Pair = CSSStyleValuePair;
using Key = CSSStyleValuePair::KeyKind;

// user-select and resize: not inherited. initial and unset store the
// initial number (auto, which only user-select's parser gives, too);
// inherit takes the parent's and marks it; any other kind stores its
// keyword number.
void applyNonInheritedKeyword(PropertyApplication& application, const Pair& pair,
    uint32_t (ComputedStyle::*get)() const, void (ComputedStyle::*set)(uint32_t), uint32_t initial)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
    case Pair::kAuto:
        return (style.*set)(initial);
    case Pair::kInherit:
        (style.*set)((application.parentStyle->*get)());
        return markExplicitInheritance(application);
    default:
        return (style.*set)(pair.keywordValue());
    }
}

void applyAppearance(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
        return style.setAppearance(0);
    case Pair::kInherit:
    case Pair::kUnset:
        // Both take the parent's value and leave the parent unmarked.
        return style.setAppearance(application.parentStyle->appearance());
    default:
        return style.setAppearance(pair.keywordValue());
    }
}

// A value equal to the current one is not written, so the style keeps
// sharing its parent's block.
void applyImageRendering(PropertyApplication& application, const Pair& pair)
{
    uint32_t value;
    switch (pair.valueKind) {
    case Pair::kInherit:
    case Pair::kUnset:
        value = application.parentStyle->imageRendering();
        break;
    case Pair::kInitial:
        value = ComputedStyle::ImageRenderingAuto;
        break;
    case Pair::kImageRendering:
        value = pair.keywordValue() > ComputedStyle::ImageRenderingPixelated ? ComputedStyle::ImageRenderingPixelated
                                                                             : pair.keywordValue();
        break;
    default:
        // No parser gives image-rendering another kind.
        return;
    }
    application.style->setImageRendering(value);
}

void applyPointerEvents(PropertyApplication& application, const Pair& pair)
{
    uint32_t value;
    switch (pair.valueKind) {
    case Pair::kInherit:
    case Pair::kUnset:
        value = application.parentStyle->pointerEvents();
        break;
    case Pair::kInitial:
        value = 1;
        break;
    default:
        value = pair.keywordValue();
        break;
    }
    application.style->setPointerEvents(value);
}

void applyWillChange(PropertyApplication& application, const Pair& pair)
{
    ComputedStyle& style = *application.style;
    switch (pair.valueKind) {
    case Pair::kInitial:
    case Pair::kUnset:
    case Pair::kAuto:
        return style.setWillChange(nullptr);
    case Pair::kInherit:
        // The parent's record itself; none when the parent has auto.
        style.setWillChange(application.parentStyle->willChange());
        return markExplicitInheritance(application);
    case Pair::kValueList: {
        auto* list = reinterpret_cast<const CSSStyleValueList*>(pair.value);
        auto* data = new WillChangeData;
        for (uint64_t i = 0; list && i < list->size(); ++i) {
            const Pair& item = list->at(i);
            if (item.valueKind == Pair::kIdentifier)
                data->addIdentifier(reinterpret_cast<String*>(item.value));
        }
        return style.setWillChange(data);
    }
    default:
        return;
    }
}

} // namespace StyleInteractionDetail

void applyInteractionProperty(PropertyApplication& application, const CSSStyleValuePair& pair)
{
    using namespace StyleInteractionDetail;
    switch (pair.key()) {
    case Key::UserSelect:
        return applyNonInheritedKeyword(application, pair, &ComputedStyle::userSelect, &ComputedStyle::setUserSelect,
            ComputedStyle::UserSelectAuto);
    case Key::Resize:
        return applyNonInheritedKeyword(application, pair, &ComputedStyle::resize, &ComputedStyle::setResize, 0);
    case Key::Appearance:
        return applyAppearance(application, pair);
    case Key::ImageRendering:
        return applyImageRendering(application, pair);
    case Key::PointerEvents:
        return applyPointerEvents(application, pair);
    case Key::WillChange:
        return applyWillChange(application, pair);
    default:
        // cursor has no computed value.
        return;
    }
}

} // namespace Quendril
