// The hand-written members of the 2D context: the style unions, the fill
// rule, the dictionary form of setTransform, createPattern's and
// drawImage's image sources, the optional maximum width of the text calls
// and the dash list.
#include "binding/generated/DOMStringOrCanvasGradientOrCanvasPatternBinding.h"
#include "core/dom/DOMMatrix.h"
#include "core/html/canvas/CanvasGradient.h"
#include "core/html/canvas/CanvasPattern.h"
#include "core/html/canvas/CanvasRenderingContext2D.h"
#include "kestrone/ObjectRef.h"
#include "platform/text/String.h"
#include "wrappers/BindingSupport.h"
#include "wrappers/CanvasImageSourceConversions.h"

#include <utility>
#include <vector>

namespace Quendril {

namespace {

CanvasStyleValue toStyleValue(const DOMStringOrCanvasGradientOrCanvasPattern& value)
{
    switch (value.kind) {
    case 1:
        return CanvasStyleValue::fromText(value.string);
    case 2:
        return CanvasStyleValue::fromGradient(value.canvasGradient);
    case 3:
        return CanvasStyleValue::fromPattern(value.canvasPattern);
    default:
        return CanvasStyleValue();
    }
}

Kestrone::ValueRef* styleResult(Kestrone::ExecutionStateRef* state, const CanvasStyleValue& value)
{
    DOMStringOrCanvasGradientOrCanvasPattern record {};
    record.kind = static_cast<uint32_t>(value.kind);
    record.string = value.text;
    record.canvasGradient = value.gradient;
    record.canvasPattern = value.pattern;
    return toValueRefFromDOMStringOrCanvasGradientOrCanvasPattern(state, record);
}

// A text call: without a maximum width unless one was given.
void drawText(CanvasRenderingContext2D* context, String* text, float x, float y,
    const std::pair<bool, float>& maxWidth, bool stroke)
{
    if (!maxWidth.first) {
        stroke ? context->strokeText(text, x, y) : context->fillText(text, x, y);
        return;
    }
    stroke ? context->strokeText(text, x, y, maxWidth.second) : context->fillText(text, x, y, maxWidth.second);
}

} // namespace

// A text call's maximum width: absent or undefined gives none (first
// false), anything else ToNumber narrowed to a float.
std::pair<bool, float> toOptionalMaxWidth(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    if (value->isUndefined())
        return { false, 0 };
    return { true, static_cast<float>(value->toNumber(state)) };
}

// The fill rule argument: absent or undefined is the non-zero rule (null);
// otherwise exactly "nonzero" or "evenodd".
String* toCanvasFillRule(Kestrone::ExecutionStateRef* state, Kestrone::ValueRef* value)
{
    if (value->isUndefined())
        return nullptr;
    String* text = Bindings::toNativeString(state, value);
    if (!text->equals("nonzero") && !text->equals("evenodd"))
        Bindings::throwTypeError(state, "the provided value for CanvasFillRule is not valid");
    return text;
}

Kestrone::ValueRef* strokeStyleCanvasRenderingContext2DGetterCustom(
    Kestrone::ExecutionStateRef* state, CanvasRenderingContext2D* context)
{
    return styleResult(state, context->strokeStyle());
}

void strokeStyleCanvasRenderingContext2DSetterCustom(
    Kestrone::ExecutionStateRef*, CanvasRenderingContext2D* context, DOMStringOrCanvasGradientOrCanvasPattern value)
{
    context->setStrokeStyle(toStyleValue(value));
}

Kestrone::ValueRef* fillStyleCanvasRenderingContext2DGetterCustom(
    Kestrone::ExecutionStateRef* state, CanvasRenderingContext2D* context)
{
    return styleResult(state, context->fillStyle());
}

void fillStyleCanvasRenderingContext2DSetterCustom(
    Kestrone::ExecutionStateRef*, CanvasRenderingContext2D* context, DOMStringOrCanvasGradientOrCanvasPattern value)
{
    context->setFillStyle(toStyleValue(value));
}

// The dictionary form: completed as a 2D matrix's init (a member that
// disagrees with its alias throws), absent members from the identity.
Kestrone::ValueRef* setTransformCanvasRenderingContext2D2Custom(
    Kestrone::ExecutionStateRef* state, CanvasRenderingContext2D* context, DOMMatrixInit init)
{
    init.validateAndFixup2D(Bindings::executionContextOf(state));
    context->setTransform(static_cast<float>(*init.m11), static_cast<float>(*init.m12), static_cast<float>(*init.m21),
        static_cast<float>(*init.m22), static_cast<float>(*init.m41), static_cast<float>(*init.m42));
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* setTransformCanvasPatternCustom(
    Kestrone::ExecutionStateRef* state, CanvasPattern* pattern, DOMMatrixInit init)
{
    init.validateAndFixup2D(Bindings::executionContextOf(state));
    pattern->setTransform(SkMatrix::MakeAll(static_cast<float>(*init.m11), static_cast<float>(*init.m21),
        static_cast<float>(*init.m41), static_cast<float>(*init.m12), static_cast<float>(*init.m22),
        static_cast<float>(*init.m42), 0, 0, 1));
    return Kestrone::ValueRef::createUndefined();
}

// Every image kind, none included, goes to the native, which throws for
// what it cannot use.
Kestrone::ValueRef* createPatternCanvasRenderingContext2DCustom(
    Kestrone::ExecutionStateRef* state, CanvasRenderingContext2D* context, Kestrone::ValueRef* image,
    String* repetition)
{
    CanvasImageSource source = toHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmapFromValueRef(
        state, image);
    return Bindings::wrapperResult(context->createPattern(source, repetition));
}

Kestrone::ValueRef* fillTextCanvasRenderingContext2DCustom(Kestrone::ExecutionStateRef*,
    CanvasRenderingContext2D* context, String* text, float x, float y, std::pair<bool, float> maxWidth)
{
    drawText(context, text, x, y, maxWidth, false);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* strokeTextCanvasRenderingContext2DCustom(Kestrone::ExecutionStateRef*,
    CanvasRenderingContext2D* context, String* text, float x, float y, std::pair<bool, float> maxWidth)
{
    drawText(context, text, x, y, maxWidth, true);
    return Kestrone::ValueRef::createUndefined();
}

// The three forms take 3, 5 and 9 arguments; more than 9 count as 9, and
// any other count matches no form.
Kestrone::ValueRef* drawImageCanvasRenderingContext2DCustom(
    Kestrone::ExecutionStateRef* state, CanvasRenderingContext2D* context, size_t argc, Kestrone::ValueRef** argv)
{
    size_t count = argc > 9 ? 9 : argc;
    if (count != 3 && count != 5 && count != 9)
        Bindings::throwNoMatchingOverload(state, "drawImage", "CanvasRenderingContext2D");
    float numbers[8];
    for (size_t index = count - 1; index >= 1; --index)
        numbers[index - 1] = static_cast<float>(argv[index]->toNumber(state));
    CanvasImageSource source = toHTMLImageElementOrSVGImageElementOrHTMLCanvasElementOrImageBitmapFromValueRef(
        state, argv[0]);
    if (count == 3)
        context->drawImage(source, numbers[0], numbers[1]);
    else if (count == 5)
        context->drawImage(source, numbers[0], numbers[1], numbers[2], numbers[3]);
    else
        context->drawImage(source, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5],
            numbers[6], numbers[7]);
    return Kestrone::ValueRef::createUndefined();
}

// Undefined clears the list; null and other non-objects are refused; the
// sequence limit applies before anything is read or allocated.
Kestrone::ValueRef* setLineDashCanvasRenderingContext2DCustom(
    Kestrone::ExecutionStateRef* state, CanvasRenderingContext2D* context, Kestrone::ValueRef* segments)
{
    std::vector<double> dashes;
    if (!segments->isUndefined()) {
        int32_t length = Bindings::sequenceLength(state, segments);
        dashes.reserve(static_cast<size_t>(length > 0 ? length : 0));
        for (int32_t index = 0; index < length; ++index)
            dashes.push_back(Bindings::sequenceElement(state, segments, index)->toNumber(state));
    }
    context->setLineDash(dashes);
    return Kestrone::ValueRef::createUndefined();
}

Kestrone::ValueRef* getLineDashCanvasRenderingContext2DCustom(
    Kestrone::ExecutionStateRef* state, CanvasRenderingContext2D* context)
{
    std::vector<double> dashes = context->getLineDash();
    Kestrone::ArrayObjectRef* array = Kestrone::ArrayObjectRef::create(state);
    for (size_t index = 0; index < dashes.size(); ++index)
        array->set(state, Kestrone::ValueRef::createDouble(static_cast<double>(index)),
            Kestrone::ValueRef::createDouble(dashes[index]));
    return array;
}

} // namespace Quendril
