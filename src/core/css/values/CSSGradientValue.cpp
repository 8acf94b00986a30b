/*
 * Writes declared linear and radial gradients back as text, converts them into the data that
 * painting uses, and compares them. The stops sit in one collected array owned by the base class,
 * and both subclasses write, convert and compare stops through the base before dealing with their
 * own direction, or shape, size and centre. Each conversion also asks isIndependent whether the
 * result depends on the element and stores the answer as the cacheable flag. The subclass
 * comparisons must run the base comparison first, because it is what proves that both sides have
 * the same kind.
 */
#include "core/css/values/CSSGradientValue.h"

#include "core/css/values/CSSHeapPointerList.h"
#include "core/css/values/CSSLength.h"
#include "core/css/values/CSSStyleValueList.h"
#include "core/css/values/NamedColors.h"
#include "core/css/values/StyleTextHelpers.h"
#include "core/style/GradientData.h"
#include "platform/text/String.h"

#include <gc.h>

#include <string>

namespace Quendril {

CSSGradientValue::~CSSGradientValue()
{
    // The array comes from the collector's allocator, so it goes back through GC_FREE and not
    // delete[]. A gradient that never received a stop has no array.
    if (m_stops)
        GC_FREE(m_stops);
    m_stops = nullptr;
}

// The argument must not refer into this gradient's own array: growing frees the old block before
// the stop is copied in. References taken earlier from stop() end with that block too.
void CSSGradientValue::appendStop(const Stop& stop)
{
    void* stops = m_stops;
    // The block is scanned (true) because the pairs of a stop can carry pointers to collected
    // objects, which the collector must be able to see. Storage grows at the first, third and
    // fifth stop, to 2, 4 and 8 elements. The local pointer is needed since a Stop* cannot bind to
    // void*&, and it has to be written back afterwards.
    cssReserveOneMore(stops, m_stopCount, m_stopCapacity, sizeof(Stop), true);
    m_stops = static_cast<Stop*>(stops);
    m_stops[m_stopCount++] = stop;
}

namespace {

std::string textOf(const CSSStyleValuePair& pair)
{
    return CSSStyleValuePair::toString(pair)->toUTF8String();
}

bool isSet(const CSSStyleValuePair& pair)
{
    return pair.valueKind != CSSStyleValuePair::kNone;
}

bool sameValue(const CSSStyleValuePair& a, const CSSStyleValuePair& b)
{
    return CSSStyleValuePair::valueEquals(a, b);
}

// The first item of a radial centre's value list.
const CSSStyleValuePair* centreItem(const CSSStyleValuePair& pair)
{
    // Null stands for "no centre to apply", both for a pair that is not a list and for an empty
    // list.
    if (pair.valueKind != CSSStyleValuePair::kValueList)
        return nullptr;
    auto* list = reinterpret_cast<const CSSStyleValueList*>(static_cast<uintptr_t>(pair.value));
    return list->size() ? &list->at(0) : nullptr;
}

} // namespace

void CSSGradientValue::appendStopsText(std::string& out) const
{
    for (uint64_t i = 0; i < m_stopCount; ++i) {
        if (i)
            out += ", ";
        out += textOf(m_stops[i].color);
        // A position that was not declared is left out instead of being written as some default,
        // so the text gives the same stops when parsed again.
        if (isSet(m_stops[i].position)) {
            out += ' ';
            out += textOf(m_stops[i].position);
        }
    }
}

void CSSGradientValue::convertStops(GradientData& data) const
{
    for (uint64_t i = 0; i < m_stopCount; ++i) {
        const Stop& stop = m_stops[i];
        auto* converted = new GradientStop();
        if (stop.color.valueKind == CSSStyleValuePair::kNamedColor) {
            // The current colour is the element's; it stays empty here and
            // marks the gradient as dependent (isIndependent).
            if (stop.color.keywordValue() != kNamedColorCurrentColor)
                converted->color = namedColorToColor(stop.color.keywordValue());
        } else {
            // A stop colour is either kNamedColor or kColor, so whatever reaches this branch is
            // read as a packed colour.
            converted->color = Color::fromPayload(stop.color.value);
        }
        // Auto keeps a stop without a position distinct from one placed at 0.
        if (isSet(stop.position))
            converted->position = lengthFromValuePair(stop.position);
        else
            converted->position = Length(0, Length::Auto);
        data.stops.push_back(converted);
    }
}

bool CSSGradientValue::isIndependent() const
{
    for (uint64_t i = 0; i < m_stopCount; ++i) {
        const Stop& stop = m_stops[i];
        if (stop.color.valueKind == CSSStyleValuePair::kNamedColor
            && stop.color.keywordValue() == kNamedColorCurrentColor)
            return false;
        if (stop.position.valueKind == CSSStyleValuePair::kLength) {
            // The unit is checked after conversion, so absolute units such as in or cm arrive here
            // as fixed pixels and pass. A stop at 2em makes the gradient dependent, one at 20px
            // does not.
            Length::Type type = CSSLength::fromPayload(stop.position.value).toLength().type();
            if (type == Length::Ex || type == Length::Em || type == Length::Rem || type == Length::Ch)
                return false;
        }
    }
    return true;
}

bool CSSGradientValue::equals(const CSSGradientValue& other) const
{
    // Equal counts let the loop index both arrays with one counter, and equal kinds make the
    // downcasts in the overrides valid.
    if (m_kind != other.m_kind || m_stopCount != other.m_stopCount)
        return false;
    for (uint64_t i = 0; i < m_stopCount; ++i) {
        if (!sameValue(m_stops[i].color, other.m_stops[i].color)
            || !sameValue(m_stops[i].position, other.m_stops[i].position))
            return false;
    }
    return true;
}

String* CSSLinearGradientValue::toString() const
{
    std::string text = "linear-gradient(";
    // 180 degrees is the default direction, so it is not written and the sides get their turn.
    // With only horizontalSide set to right, the result starts "linear-gradient(to right, ".
    if (angle.toDegreeValue() != 180) {
        text += angle.toString()->toUTF8String();
        text += ", ";
    } else if (isSet(horizontalSide) || isSet(verticalSide)) {
        text += "to";
        if (isSet(horizontalSide))
            text += ' ' + textOf(horizontalSide);
        if (isSet(verticalSide))
            text += ' ' + textOf(verticalSide);
        text += ", ";
    }
    appendStopsText(text);
    text += ')';
    return String::fromUTF8(text);
}

GradientData* CSSLinearGradientValue::toGradientData() const
{
    auto* data = new LinearGradientData(180);
    // Sides win over the angle: the data starts at 180 and takes the declared angle only when
    // neither side is set. The side numbers are copied unchanged as keywords.
    if (isSet(horizontalSide)) {
        data->keywordX = static_cast<int32_t>(horizontalSide.keywordValue());
        if (isSet(verticalSide))
            data->keywordY = static_cast<int32_t>(verticalSide.keywordValue());
    } else if (isSet(verticalSide)) {
        data->keywordY = static_cast<int32_t>(verticalSide.keywordValue());
    } else {
        data->angle = angle.toDegreeValue();
    }
    // A gradient that uses the current colour or a font-relative stop can differ between elements,
    // so it must not be marked cacheable.
    data->cacheable = isIndependent();
    convertStops(*data);
    return data;
}

bool CSSLinearGradientValue::equals(const CSSGradientValue& other) const
{
    if (!CSSGradientValue::equals(other))
        return false;
    auto& linear = static_cast<const CSSLinearGradientValue&>(other);
    // The angle is compared as declared, by unit and number, so the same direction written in two
    // different units counts as different.
    return angle.unit() == linear.angle.unit() && angle.number() == linear.angle.number()
        && sameValue(horizontalSide, linear.horizontalSide) && sameValue(verticalSide, linear.verticalSide);
}

String* CSSRadialGradientValue::toString() const
{
    static const char* const extents[] = { "", "closest-side", "farthest-side", "closest-corner", "farthest-corner" };
    std::string prefix;
    auto word = [&](const std::string& part) {
        if (!prefix.empty())
            prefix += ' ';
        prefix += part;
    };
    if (shape == Circle)
        word("circle");
    else if (shape == Ellipse)
        word("ellipse");
    // The range check protects the table index; entry 0 is only a filler for "no extent". An
    // extent keyword and an explicit size exclude each other in the text, and the keyword wins.
    if (extent > 0 && extent <= 4) {
        word(extents[extent]);
    } else {
        if (sizeX.valueKind == CSSStyleValuePair::kLength || sizeX.valueKind == CSSStyleValuePair::kPercentage)
            word(textOf(sizeX));
        if (sizeY.valueKind == CSSStyleValuePair::kLength || sizeY.valueKind == CSSStyleValuePair::kPercentage)
            word(textOf(sizeY));
    }
    // Both centre pairs are written together, and positionX alone decides whether there is a
    // centre.
    if (positionX.valueKind == CSSStyleValuePair::kValueList)
        word("at " + textOf(positionX) + " " + textOf(positionY));
    // The shape, size and centre end with a comma before the stops, so the
    // text reads back.
    std::string text = "radial-gradient(";
    if (!prefix.empty())
        text += prefix + ", ";
    appendStopsText(text);
    text += ')';
    return String::fromUTF8(text);
}

GradientData* CSSRadialGradientValue::toGradientData() const
{
    auto* data = new RadialGradientData();
    // Keywords and lengths go to separate fields. When there is no usable item neither is touched,
    // so the data keeps the centre it was constructed with.
    auto centre = [](const CSSStyleValuePair& pair, int32_t& keyword, Length& length) {
        const CSSStyleValuePair* item = centreItem(pair);
        if (!item || item->valueKind == CSSStyleValuePair::kNone)
            return;
        if (item->valueKind == CSSStyleValuePair::kPositionKeyword)
            keyword = static_cast<int32_t>(item->keywordValue());
        else
            positionValueToLength(*item, length);
    };
    centre(positionX, data->keywordX, data->centreX);
    centre(positionY, data->keywordY, data->centreY);
    data->shape = shape;
    data->extent = extent;
    // A size of any other kind, kNone included, leaves the length as the data's constructor set
    // it.
    auto size = [](const CSSStyleValuePair& pair, Length& length) {
        if (pair.valueKind == CSSStyleValuePair::kLength || pair.valueKind == CSSStyleValuePair::kPercentage)
            length = lengthFromValuePair(pair);
    };
    size(sizeX, data->sizeX);
    size(sizeY, data->sizeY);
    data->cacheable = isIndependent();
    convertStops(*data);
    return data;
}

bool CSSRadialGradientValue::equals(const CSSGradientValue& other) const
{
    if (!CSSGradientValue::equals(other))
        return false;
    auto& radial = static_cast<const CSSRadialGradientValue&>(other);
    return shape == radial.shape && extent == radial.extent && sameValue(sizeX, radial.sizeX)
        && sameValue(sizeY, radial.sizeY) && sameValue(positionX, radial.positionX)
        && sameValue(positionY, radial.positionY);
}

} // namespace Quendril
