/*
 * Turns the shape and coords attributes into a path over an image and tells whether a point lies
 * in it. Attribute changes fill m_shape and m_coords and drop m_path; the next areaPath call
 * builds the path again from them, and hitTest asks that path. Whether the area takes focus is
 * worked out apart from this, from its href and the map around it.
 */
#include "core/html/HTMLAreaElement.h"

#include "core/html/HTMLMapElement.h"
#include "core/html/PresentationalStyle.h"
#include "platform/canvas/Path.h"
#include "platform/text/String.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace Quendril {

namespace {

bool isCoordsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ',' || c == ';';
}

// A coordinate as layout units (1/64 px, truncated toward zero), saturated
// to the range of a layout unit, back in pixels.
float layoutPixels(double value)
{
    // For example 10.3 gives 659.2 units, cut to 659, which is 10.296875 px. The negated
    // comparison also catches NaN, which becomes 0.
    double units = value * 64;
    if (!(units < 2147483647.0))
        return units != units ? 0 : 33554432.0f;
    if (units <= -2147483648.0)
        return -33554432.0f;
    return static_cast<float>(std::trunc(units) / 64);
}

} // namespace

GCVector<double> HTMLAreaElement::parseCoords(String* text)
{
    GCVector<double> numbers;
    std::string bytes = text ? text->toUTF8String() : std::string();
    size_t i = 0;
    size_t length = bytes.size();
    while (i < length) {
        while (i < length && isCoordsSeparator(bytes[i]))
            ++i;
        if (i == length)
            break;
        // A token with no digit, "-" or "." is skipped to its end and still counts as 0, so the
        // numbers after it keep their places: "10, x20; abc" gives 10, 20, 0.
        while (i < length && !isCoordsSeparator(bytes[i]) && !(bytes[i] >= '0' && bytes[i] <= '9')
            && bytes[i] != '-' && bytes[i] != '.')
            ++i;
        size_t start = i;
        while (i < length && !isCoordsSeparator(bytes[i]))
            ++i;
        std::string token = bytes.substr(start, i - start);
        numbers.append(token.empty() ? 0 : std::strtod(token.c_str(), nullptr));
    }
    return numbers;
}

void HTMLAreaElement::attributeChanged(
    const QualifiedName& name, String* oldValue, String* newValue, bool added, bool removed)
{
    HTMLHyperlinkElement::attributeChanged(name, oldValue, newValue, added, removed);
    if (name.prefix() || name.namespaceURI())
        return;
    if (PresentationalStyle::isAttribute(name, "shape")) {
        m_path = nullptr;
        String* shape = newValue ? newValue->toLowerCaseASCII() : String::emptyString;
        // Any word not matched here gives Rectangle, which is also the initial shape.
        m_shape = shape->equals("default")                        ? Default
            : shape->equals("circle") || shape->equals("circ")    ? Circle
            : shape->equals("polygon") || shape->equals("poly")   ? Polygon
                                                                  : Rectangle;
    } else if (PresentationalStyle::isAttribute(name, "coords")) {
        m_path = nullptr;
        // An empty text keeps the numbers it had.
        if (newValue && !newValue->isEmpty())
            m_coords = parseCoords(newValue);
    }
}

// The default shape covers the whole image box; its origin is where the
// hit point is measured from.
Path* HTMLAreaElement::areaPath(float boxWidth, float boxHeight)
{
    // The box size may differ from call to call, so this path is never kept in m_path.
    if (m_shape == Default) {
        Path* path = Path::create();
        path->rect(0, 0, boxWidth, boxHeight);
        return path;
    }
    if (m_path)
        return m_path;
    Path* path = Path::create();
    if (m_coords.isEmpty())
        return path;
    auto c = [this](uint64_t i) { return layoutPixels(m_coords[i]); };
    uint64_t count = m_coords.size();
    if (m_shape == Rectangle && count >= 4) {
        // The last two numbers are a corner, while the path takes a size: 10, 20, 110, 70 becomes
        // a box 100 wide and 50 high at (10, 20).
        path->rect(c(0), c(1), c(2) - c(0), c(3) - c(1));
    } else if (m_shape == Circle && count >= 3) {
        if (c(2) > 0)
            path->arc(false, c(0), c(1), c(2), 0, 6.2831855f);
    } else if (m_shape == Polygon && count >= 6) {
        path->moveTo(c(0), c(1));
        // A last number without a partner is dropped: with 7 numbers the loop stops after the pair
        // at 4 and 5.
        for (uint64_t i = 2; i + 1 < count; i += 2)
            path->lineTo(c(i), c(i + 1));
    }
    m_path = path;
    return path;
}

bool HTMLAreaElement::hitTest(float boxWidth, float boxHeight, float x, float y)
{
    return areaPath(boxWidth, boxHeight)->isPointInPath(x, y, 1);
}

bool HTMLAreaElement::isFocusableArea() const
{
    if (!getAttribute("href"))
        return false;
    // The nearest map above decides, even when another one encloses it; with no map the area takes
    // no focus.
    for (Node* ancestor = parentNode(); ancestor; ancestor = ancestor->parentNode()) {
        if (ancestor->isHTMLMapElement())
            return static_cast<HTMLMapElement*>(ancestor)->usedImage();
    }
    return false;
}

} // namespace Quendril
