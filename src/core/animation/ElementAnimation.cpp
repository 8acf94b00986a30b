// Element.animate: the script's animation becomes one more entry of the
// element's animation list, with the script's keyframes, and runs through
// the animation applier like a CSS animation. Only the new entry is
// applied, so the element's other animations run on undisturbed.
#include "core/animation/AnimationApplier.h"
#include "core/animation/AnimationController.h"
#include "core/animation/KeyframeAnimationOptions.h"
#include "core/css/om/CSSStyleDeclaration.h"
#include "core/css/om/StyleRule.h"
#include "core/dom/DOMException.h"
#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "core/style/AnimationList.h"
#include "core/style/ComputedStyle.h"
#include "core/style/StyleResolver.h"
#include "core/style/StyleSharing.h"
#include "platform/memory/GCVector.h"
#include "platform/text/String.h"

#include <string>

namespace Quendril {

namespace {

// Advances with every animation, also one that fails later: names are
// never reused.
uint64_t animationNameCounter = 0;

CSSStyleValuePair::KeyKind propertyOf(const std::string& name)
{
    CSSStyleValuePair::KeyKind key = CSSStyleDeclaration::lookupKeyKind(name.data(), name.size());
    if (key == CSSStyleValuePair::KeyKind::None || key == CSSStyleValuePair::KeyKind::Custom)
        key = keyKindFromCamelCaseName(name.data(), static_cast<uint32_t>(name.size()));
    return key == CSSStyleValuePair::KeyKind::Custom ? CSSStyleValuePair::KeyKind::None : key;
}

} // namespace

bool Element::addKeyframeAnimation(KeyframeAnimationOptions& options)
{
    ComputedStyle* style = computedStyle();
    if (!style)
        return false;
    options.id = String::fromASCII("AnimationId" + std::to_string(animationNameCounter++));

    KeyframeAnimationTiming timing;
    parseFillMode(timing, options);
    applyIterationStart(this, options, timing);
    applyIterations(this, options, timing);
    applyDuration(this, options, timing);
    parsePlaybackDirection(timing, options);
    if (!parseEasing(options, timing))
        throw new DOMException(executionContext(), DOMException::ScriptTypeError, "Invalid easing.");
    timing.delay = options.delay;

    AnimationList* list = style->ensureAnimations();
    uint64_t m = list->nameCount;
    list->growEntries(m + 1);
    for (uint64_t* count : { &list->nameCount, &list->iterationCountCount, &list->delayCount, &list->directionCount,
             &list->durationCount, &list->fillModeCount, &list->timingFunctionCount }) {
        if (*count <= m)
            *count = m + 1;
    }
    AnimationItem& item = list->items[m];
    item.name = options.id;
    item.iterationCount = static_cast<float>(timing.iterations);
    item.delay = CSSTime(CSSTime::Ms, timing.delay);
    item.direction = static_cast<uint32_t>(timing.direction);
    item.duration = CSSTime(CSSTime::Ms, timing.duration);
    item.fillMode = static_cast<uint32_t>(timing.fillMode);
    item.timingFunction = timing.timingFunction;
    return true;
}

bool Element::animate(const std::vector<ElementKeyframe>& keyframes, KeyframeAnimationOptions& options)
{
    Document* document = this->document();
    if (hasFlag(NeedsStyleRecalc) || !computedStyle()) {
        if (BrowsingContext* context = document ? document->browsingContext() : nullptr)
            context->resolveStyleIfNeeded();
    }
    // The animation is written into the element's style: a style shared
    // with like siblings is first made the element's own.
    ComputedStyle* style = StyleSharing::unshare(this);
    // The options are checked (and may throw) even for no keyframes.
    if (!style || !addKeyframeAnimation(options) || keyframes.empty())
        return false;

    // One rule per keyframe that sets a property (the others are dropped),
    // evenly spaced: the key of rule u of n is the whole percentage of
    // (100 / (n - 1)) u.
    GCVector<CSSStyleDeclaration*> declarations;
    for (const ElementKeyframe& keyframe : keyframes) {
        CSSStyleDeclaration* declaration = CSSStyleDeclaration::create(nullptr);
        declaration->setOwnerDocument(document);
        for (const auto& entry : keyframe.declarations) {
            CSSStyleValuePair::KeyKind key = propertyOf(entry.first);
            if (key != CSSStyleValuePair::KeyKind::None)
                declaration->setPropertyInternal(key, entry.second.data(), entry.second.size(), false);
        }
        if (declaration->length())
            declarations.append(declaration);
    }
    if (declarations.isEmpty())
        return false;
    StyleRuleKeyframeVector rules;
    size_t n = declarations.size();
    for (size_t u = 0; u < n; ++u) {
        double percent = n > 1 ? static_cast<double>(static_cast<int64_t>((100.0 / static_cast<double>(n - 1)) * static_cast<double>(u))) : 0;
        KeyframeKeyVector keys;
        keys.push_back(percent / 100);
        rules.push_back(new StyleRuleKeyframe(std::move(keys), declarations[u]));
    }
    StyleResolver* resolver = styleResolver();
    if (!resolver)
        return false;
    resolver->addElementKeyframes(this, style, rules);

    AnimationList* list = style->animations();
    std::vector<bool> which(list->nameCount, false);
    which[list->nameCount - 1] = true;
    LengthResolveContext context;
    context.init(this, style, false);
    if (!AnimationApplier::applyAnimations(context, &which))
        return false;
    if (WebView* view = webView())
        view->removeAnimationControllerIfIdle(context.controller);
    setNeedsStyleRecalc(0);
    return true;
}

} // namespace Quendril
