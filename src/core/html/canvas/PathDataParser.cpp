/*
 * Turns path data text into calls on a platform path in a single forward pass. A reader splits the
 * text into command letters, numbers and arc flags; appendPathData keeps the current point, the
 * subpath start and the last control point, and resolves relative and shorthand forms to absolute
 * coordinates. Arcs are converted from end points to a centre and angles before they are added.
 * Segments go straight to the path as they are read, so an error return does not undo them.
 */
#include "core/html/canvas/PathDataParser.h"

#include "platform/canvas/Path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quendril {

namespace {

// Keeps a reference to the text, which must outlive the reader. peek and take do no bounds check,
// so callers test atEnd first.
class PathDataReader {
public:
    explicit PathDataReader(const std::string& text)
        : m_text(text)
    {
    }

    void skipSpaces()
    {
        while (m_position < m_text.size() && isSpace(m_text[m_position]))
            ++m_position;
    }
    // Takes at most one comma: in "1,,2" the second comma is left over and makes the next number
    // fail.
    void skipSeparator()
    {
        skipSpaces();
        if (m_position < m_text.size() && m_text[m_position] == ',') {
            ++m_position;
            skipSpaces();
        }
    }
    bool atEnd() const { return m_position >= m_text.size(); }
    char peek() const { return m_text[m_position]; }
    char take() { return m_text[m_position++]; }
    // Tells a repeated argument set from a new command letter.
    bool startsNumber() const
    {
        if (atEnd())
            return false;
        char c = peek();
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }
    // One number in the grammar's form (no hexadecimal, no infinities).
    bool number(double& value)
    {
        skipSpaces();
        size_t start = m_position;
        size_t i = m_position;
        if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-'))
            ++i;
        size_t digits = 0;
        while (i < m_text.size() && isDigit(m_text[i]))
            ++i, ++digits;
        if (i < m_text.size() && m_text[i] == '.') {
            ++i;
            while (i < m_text.size() && isDigit(m_text[i]))
                ++i, ++digits;
        }
        // Digits on both sides of the point are counted together: ".5" and "5." pass, a lone "-"
        // or "." fails.
        if (!digits)
            return false;
        if (i < m_text.size() && (m_text[i] == 'e' || m_text[i] == 'E')) {
            size_t j = i + 1;
            if (j < m_text.size() && (m_text[j] == '+' || m_text[j] == '-'))
                ++j;
            // The exponent is taken only if a digit follows; otherwise the "e" stays unread and is
            // met next as a command letter.
            if (j < m_text.size() && isDigit(m_text[j])) {
                while (j < m_text.size() && isDigit(m_text[j]))
                    ++j;
                i = j;
            }
        }
        value = std::strtod(m_text.substr(start, i - start).c_str(), nullptr);
        m_position = i;
        skipSeparator();
        // An overflowing number such as 1e999 becomes infinite in strtod and is refused here.
        return std::isfinite(value);
    }
    // An arc flag: exactly "0" or "1".
    bool flag(bool& value)
    {
        skipSpaces();
        if (atEnd() || (peek() != '0' && peek() != '1'))
            return false;
        // Takes a single character, so flags may run into what follows: "0110" reads as flag 0,
        // flag 1 and then the number 10.
        value = take() == '1';
        skipSeparator();
        return true;
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    const std::string& m_text;
    size_t m_position { 0 };
};

// The elliptical arc from (x0, y0) to (x, y) in endpoint form, added as an
// ellipse segment in centre form.
void appendArc(Path& path, double x0, double y0, double rx, double ry, double rotationDegrees, bool largeArc,
    bool sweep, double x, double y)
{
    // With equal end points the centre is not determined, so nothing is drawn.
    if (x0 == x && y0 == y)
        return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(static_cast<float>(x), static_cast<float>(y));
        return;
    }
    double phi = rotationDegrees * M_PI / 180;
    double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes; the centre is found in that frame, with
    // the chord's middle as origin.
    double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    double x1 = cosPhi * dx + sinPhi * dy;
    double y1 = -sinPhi * dx + cosPhi * dy;
    // Radii too small for the end points grow until the arc fits.
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // From (0,0) to (10,0) with both radii 1, x1 is -5 and lambda is 25, so both radii grow to 5
    // and the chord becomes a diameter.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii have grown the numerator is about 0 and rounding can make it negative, hence
    // the clamp before the root.
    double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
    // Two ellipses pass through both end points, with centres on opposite sides of the chord; the
    // two flags together choose the side.
    if (largeArc == sweep)
        factor = -factor;
    double cx1 = factor * rx * y1 / ry;
    double cy1 = -factor * ry * x1 / rx;
    double cx = cosPhi * cx1 - sinPhi * cy1 + (x0 + x) / 2;
    double cy = sinPhi * cx1 + cosPhi * cy1 + (y0 + y) / 2;
    // Dividing by the radii maps the ellipse to a unit circle, so these are angles of the
    // ellipse's parameter, before rotation.
    double start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double end = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
    double sweepAngle = end - start;
    // A full turn is added or removed so that the sign of the angle agrees with the sweep flag:
    // from pi to 0 with sweep set, -pi becomes pi.
    if (sweep && sweepAngle < 0)
        sweepAngle += 2 * M_PI;
    else if (!sweep && sweepAngle > 0)
        sweepAngle -= 2 * M_PI;
    path.ellipse(!sweep, static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(rx),
        static_cast<float>(ry), static_cast<float>(phi), static_cast<float>(start),
        static_cast<float>(start + sweepAngle));
}

} // namespace

bool appendPathData(const std::string& text, Path& path)
{
    PathDataReader reader(text);
    reader.skipSpaces();
    // The position is kept in double and narrowed only for each path call, so long runs of
    // relative commands do not pile up float rounding.
    double x = 0, y = 0;
    double startX = 0, startY = 0;
    // The last control point of a cubic or quadratic segment, for S and T.
    double controlX = 0, controlY = 0;
    // The last command in upper case; S and T reflect a control point only after a curve of their
    // own kind.
    char previous = 0;
    char command = 0;
    bool first = true;
    while (!reader.atEnd()) {
        // A number in place of a letter repeats the last command, except that pairs after a move
        // become lines: "M0 0 10 10 20 20" is one move and two lines. Z takes no arguments, so a
        // number after it is an error.
        if (!reader.startsNumber()) {
            command = reader.take();
            reader.skipSpaces();
        } else if (!command || command == 'Z' || command == 'z') {
            return false;
        } else if (command == 'M') {
            command = 'L';
        } else if (command == 'm') {
            command = 'l';
        }
        // Data must open with a move. Text holding only spaces never gets here and counts as
        // success.
        if (first && command != 'M' && command != 'm')
            return false;
        first = false;
        bool relative = command >= 'a' && command <= 'z';
        // Fixed for the whole command: all points of a relative curve are offsets from where the
        // curve starts, not from one another.
        double baseX = relative ? x : 0, baseY = relative ? y : 0;
        double v[7];
        auto read = [&](int count) {
            for (int i = 0; i < count; ++i) {
                if (!reader.number(v[i]))
                    return false;
            }
            return true;
        };
        // Lower and upper case letters are 32 apart in ASCII.
        char upper = static_cast<char>(relative ? command - 32 : command);
        switch (upper) {
        case 'M':
            if (!read(2))
                return false;
            x = startX = baseX + v[0];
            y = startY = baseY + v[1];
            path.moveTo(static_cast<float>(x), static_cast<float>(y));
            break;
        case 'L':
            if (!read(2))
                return false;
            x = baseX + v[0];
            y = baseY + v[1];
            path.lineTo(static_cast<float>(x), static_cast<float>(y));
            break;
        case 'H':
            if (!read(1))
                return false;
            x = baseX + v[0];
            path.lineTo(static_cast<float>(x), static_cast<float>(y));
            break;
        case 'V':
            if (!read(1))
                return false;
            y = (relative ? y : 0) + v[0];
            path.lineTo(static_cast<float>(x), static_cast<float>(y));
            break;
        case 'C':
        case 'S': {
            double c1x, c1y;
            if (upper == 'C') {
                if (!read(6))
                    return false;
                c1x = baseX + v[0];
                c1y = baseY + v[1];
                controlX = baseX + v[2];
                controlY = baseY + v[3];
                x = baseX + v[4];
                y = baseY + v[5];
            } else {
                if (!read(4))
                    return false;
                bool follows = previous == 'C' || previous == 'S';
                // Must be worked out before the control point and position are overwritten. After
                // "M0 0 C0 10 10 10 10 0" the position is (10,0) and the control (10,10), so S
                // starts with control (10,-10).
                c1x = follows ? 2 * x - controlX : x;
                c1y = follows ? 2 * y - controlY : y;
                controlX = baseX + v[0];
                controlY = baseY + v[1];
                x = baseX + v[2];
                y = baseY + v[3];
            }
            path.bezierCurveTo(static_cast<float>(c1x), static_cast<float>(c1y), static_cast<float>(controlX),
                static_cast<float>(controlY), static_cast<float>(x), static_cast<float>(y));
            break;
        }
        case 'Q':
        case 'T':
            if (upper == 'Q') {
                if (!read(4))
                    return false;
                controlX = baseX + v[0];
                controlY = baseY + v[1];
                x = baseX + v[2];
                y = baseY + v[3];
            } else {
                if (!read(2))
                    return false;
                bool follows = previous == 'Q' || previous == 'T';
                // The reflected point is stored as the new control, so a chain of T commands goes
                // on reflecting. Without a quadratic before it, the control is the current point
                // and the segment is straight.
                controlX = follows ? 2 * x - controlX : x;
                controlY = follows ? 2 * y - controlY : y;
                x = baseX + v[0];
                y = baseY + v[1];
            }
            path.quadraticCurveTo(static_cast<float>(controlX), static_cast<float>(controlY), static_cast<float>(x),
                static_cast<float>(y));
            break;
        case 'A': {
            bool largeArc, sweep;
            // The flags stand between the numbers and need their own reader, so v[3] and v[4] hold
            // the end point.
            if (!read(3) || !reader.flag(largeArc) || !reader.flag(sweep) || !reader.number(v[3])
                || !reader.number(v[4]))
                return false;
            double endX = baseX + v[3], endY = baseY + v[4];
            appendArc(path, x, y, v[0], v[1], v[2], largeArc, sweep, endX, endY);
            x = endX;
            y = endY;
            break;
        }
        case 'Z':
            path.closePath();
            // A command after Z starts from the subpath's start: "M10 10 l5 0 z l0 5" ends at
            // (10,15).
            x = startX;
            y = startY;
            break;
        default:
            return false;
        }
        previous = upper;
    }
    return true;
}

} // namespace Quendril
