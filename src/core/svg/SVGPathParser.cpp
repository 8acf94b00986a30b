/*
 * Parses path data into drawing calls on a Path and turns elliptical arcs into cubic curves.
 * parsePath copies the text into bytes, reads it through PathTokenizer and gathers numbers in
 * PathState; when a command's last parameter arrives, draw() emits the command and moves the
 * current point. The counter k drives the loop: 0 waits for a command letter, otherwise it is the
 * slot that the next number fills. PathState also carries what later commands build on, such as
 * the current point and the start of the subpath. Arcs leave draw() through appendSVGArcToPath,
 * which appends to the same Path.
 */
#include "core/svg/SVGPathParser.h"

#include "core/css/tokenizer/CSSValueScanner.h"
#include "platform/canvas/Path.h"
#include "platform/logging/Logging.h"
#include "platform/text/String.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Quendril {

namespace {

// A unit above U+00FF stands in the byte copy as this ordinary character:
// the token that holds it is no number and no command.
constexpr uint8_t kWideUnit = 0xFF;

bool isPathWhiteSpace(uint8_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }
bool isPathDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool isPathCommand(uint8_t c)
{
    switch (c) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
    case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
    case 'A': case 'a': case 'Z': case 'z':
        return true;
    default:
        return false;
    }
}

// A separator ends the token before it and is a token of its own, so "10-5" is read as 10, - and
// 5, and parsePath puts the sign back on the 5.
bool isPathSeparator(uint8_t c) { return c == ',' || c == '-' || c == 'e' || isPathCommand(c); }

// The tokens of a path text, read from a byte copy of it.
class PathTokenizer {
public:
    // Only a reference to the bytes is kept, so they must outlive the tokenizer.
    explicit PathTokenizer(const std::vector<uint8_t>& text)
        : m_text(text)
    {
    }

    size_t position() const { return m_position; }
    bool atEnd() const { return m_position >= m_text.size(); }
    // Reading goes on from at, inside the token just read.
    void resumeAt(size_t at) { m_position = at; }

    // The next token as [start, end); empty at the end of the text.
    bool next(size_t& start, size_t& end)
    {
        size_t length = m_text.size();
        size_t at = m_position;
        while (at < length && isPathWhiteSpace(m_text[at]))
            ++at;
        if (at >= length) {
            start = end = at;
            return false;
        }
        start = at;
        if (isPathSeparator(m_text[at])) {
            end = m_position = at + 1;
            return true;
        }
        bool sawDot = false;
        while (at < length) {
            uint8_t c = m_text[at];
            if (isPathWhiteSpace(c))
                break;
            if (c == '.') {
                // A second point starts the next number: 0.5.5 is 0.5 and .5.
                if (sawDot)
                    break;
                sawDot = true;
                ++at;
                continue;
            }
            // This test has to come before the one for separators, because e is a separator too.
            // "1e-5" stays one token, while "1e" without a digit after it ends at 1 and leaves e
            // as the next token.
            if ((c == 'e' || c == 'E') && at > start && isPathDigit(m_text[at - 1])) {
                // An exponent, with or without its sign, stays in the number.
                size_t digit = at + 1;
                if (digit < length && (m_text[digit] == '+' || m_text[digit] == '-'))
                    ++digit;
                if (digit < length && isPathDigit(m_text[digit])) {
                    at = digit + 1;
                    while (at < length && isPathDigit(m_text[at]))
                        ++at;
                    continue;
                }
            }
            if (isPathSeparator(c))
                break;
            ++at;
        }
        end = m_position = at;
        return true;
    }

    // Whether another token follows, without reading it; its first byte.
    bool peek(uint8_t& first) const
    {
        // Commas are passed over like white space, since they may stand between two sets of
        // parameters: in "L1 2,3 4" the peek after 2 finds the 3.
        size_t at = m_position;
        while (true) {
            while (at < m_text.size() && isPathWhiteSpace(m_text[at]))
                ++at;
            if (at >= m_text.size())
                return false;
            if (m_text[at] != ',') {
                first = m_text[at];
                return true;
            }
            ++at;
        }
    }

private:
    const std::vector<uint8_t>& m_text;
    size_t m_position { 0 };
};

// The token must hold a digit, be used up to its last byte and give a finite value. Otherwise
// number stays unset and parsePath stops.
bool readPathNumber(const std::vector<uint8_t>& text, size_t start, size_t end, float& number)
{
    bool hasDigit = false;
    for (size_t i = start; i < end; ++i)
        hasDigit |= isPathDigit(text[i]);
    if (!hasDigit)
        return false;
    CSSValueScanner scanner(reinterpret_cast<const char*>(text.data()) + start, end - start);
    if (!parseNumber(scanner) || !scanner.atEnd() || !std::isfinite(scanner.number))
        return false;
    number = scanner.number;
    return true;
}

// How many parameters each command takes.
int pathParameterCount(uint8_t command)
{
    switch (command) {
    case 'H': case 'h': case 'V': case 'v':
        return 1;
    case 'M': case 'm': case 'L': case 'l': case 'T': case 't':
        return 2;
    case 'S': case 's': case 'Q': case 'q':
        return 4;
    case 'C': case 'c':
        return 6;
    // Left for A and a: parsePath deals with Z and z before it counts parameters.
    default:
        return 7;
    }
}

struct PathState {
    Path* path;
    uint8_t command { ' ' };
    uint8_t previous { ' ' };
    float x { 0 }, y { 0 };
    float startX { 0 }, startY { 0 };
    float controlX { 0 }, controlY { 0 };
    // Filled from index 1, so p[k] is the k-th parameter of the command and slot 0 stays unused;
    // an arc's seven parameters reach p[7].
    float p[8] {};

    // Expects the command's parameters to be complete in p. Upper and lower case share their code:
    // lower-case letters sort higher in ASCII and add the current point as a base, so "l5 5" at
    // (10, 10) draws to (15, 15). The base is copied first, so a case may change x and y freely.
    void draw()
    {
        bool relative = command >= 'a';
        float baseX = relative ? x : 0;
        float baseY = relative ? y : 0;
        switch (command) {
        case 'M':
        case 'm':
            // A move also sets the start of the subpath, the point to which Z returns.
            x = startX = baseX + p[1];
            y = startY = baseY + p[2];
            path->moveTo(x, y);
            return;
        case 'L':
        case 'l':
            x = baseX + p[1];
            y = baseY + p[2];
            path->lineTo(x, y);
            return;
        case 'H':
        case 'h':
            x = baseX + p[1];
            path->lineTo(x, y);
            return;
        case 'V':
        case 'v':
            y = baseY + p[1];
            path->lineTo(x, y);
            return;
        case 'C':
        case 'c':
            // The second control point is kept because a following S mirrors it.
            controlX = baseX + p[3];
            controlY = baseY + p[4];
            path->bezierCurveTo(baseX + p[1], baseY + p[2], controlX, controlY, baseX + p[5], baseY + p[6]);
            x = baseX + p[5];
            y = baseY + p[6];
            return;
        case 'S':
        case 's': {
            // After a cubic the first control point is the last one mirrored in the current point,
            // which keeps the join smooth: at (50, 50) with the control at (40, 30) it is (60,
            // 70). Otherwise it is the current point itself.
            bool reflects = previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
            float firstX = reflects ? 2 * x - controlX : x;
            float firstY = reflects ? 2 * y - controlY : y;
            controlX = baseX + p[1];
            controlY = baseY + p[2];
            path->bezierCurveTo(firstX, firstY, controlX, controlY, baseX + p[3], baseY + p[4]);
            x = baseX + p[3];
            y = baseY + p[4];
            return;
        }
        case 'Q':
        case 'q':
            controlX = baseX + p[1];
            controlY = baseY + p[2];
            path->quadraticCurveTo(controlX, controlY, baseX + p[3], baseY + p[4]);
            x = baseX + p[3];
            y = baseY + p[4];
            return;
        case 'T':
        case 't': {
            bool reflects = previous == 'Q' || previous == 'q';
            float cx = reflects ? 2 * x - controlX : x;
            float cy = reflects ? 2 * y - controlY : y;
            path->quadraticCurveTo(cx, cy, baseX + p[1], baseY + p[2]);
            x = baseX + p[1];
            y = baseY + p[2];
            return;
        }
        default: {
            float endX = baseX + p[6];
            float endY = baseY + p[7];
            // x and y must still be the arc's start here, so they move to the end only afterwards.
            // A flag counts as set only if its number equals 1.
            appendSVGArcToPath(path, p[4] == 1, p[5] == 1, x, y, p[1], p[2], p[3], endX, endY);
            x = endX;
            y = endY;
            return;
        }
        }
    }
};

void logUnsupportedToken(String* d, size_t start, size_t end)
{
    // A token of bad markup can be long: the log shows its start.
    constexpr size_t maxShown = 200;
    std::string shown = d->substring(start, std::min(end - start, maxShown))->toUTF8String();
    QUENDRIL_LOG_WARN("Unsupported SVGPath token: %s", shown.c_str());
}

} // namespace

void parsePath(String* d, Path* path)
{
    if (!d || d->isEmpty() || !path)
        return;
    size_t length = d->length();
    // One byte for each unit of d keeps the token offsets valid as indices into d, which
    // logUnsupportedToken needs for its substring.
    std::vector<uint8_t> text(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t unit = d->charAt(i);
        text[i] = unit > 0xFF ? kWideUnit : static_cast<uint8_t>(unit);
    }
    PathTokenizer tokenizer(text);
    PathState state { path };
    int k = 0;
    bool negate = false;
    size_t start;
    size_t end;
    while (tokenizer.next(start, end)) {
        uint8_t first = text[start];
        bool single = end - start == 1;
        if (single && first == ',')
            continue;
        if (k == 0) {
            if (!single || !isPathCommand(first)) {
                logUnsupportedToken(d, start, end);
                return;
            }
            // Z needs no numbers, so it acts at once and leaves k at 0. Relative commands after it
            // count from the subpath's start: "M10 10 h5 z l1 1" ends at (11, 11).
            if (first == 'Z' || first == 'z') {
                path->closePath();
                state.x = state.startX;
                state.y = state.startY;
                continue;
            }
            state.previous = state.command;
            state.command = first;
            k = 1;
            continue;
        }
        if (single && first == '-') {
            if (negate)
                return;
            negate = true;
            continue;
        }
        // An arc's flags are single digits that need no separator:
        // "a4 4 0 0111 18" is the flags 0 and 1, then 11 and 18.
        bool arc = state.command == 'A' || state.command == 'a';
        // The token is cut to its first digit and reading resumes right behind it; without that
        // the digits joined to the flag would be lost.
        if (arc && (k == 4 || k == 5) && !negate && !single && (first == '0' || first == '1')) {
            end = start + 1;
            tokenizer.resumeAt(end);
        }
        float number;
        if (!readPathNumber(text, start, end, number))
            return;
        if (negate) {
            number = -number;
            negate = false;
        }
        state.p[k] = number;
        // k is the slot just filled, so an L goes round once more after slot 1 and draws after
        // slot 2.
        if (k < pathParameterCount(state.command)) {
            ++k;
            continue;
        }
        state.draw();
        // The command repeats while numbers follow; after a move they are
        // lines.
        uint8_t next;
        if (!tokenizer.peek(next))
            return;
        if (isPathDigit(next) || next == '.' || next == '-') {
            // The stored letter serves again and its case is kept: "m10 10 5 5" moves to (10, 10)
            // and then draws a relative line to (15, 15).
            state.previous = state.command;
            if (state.command == 'M')
                state.command = 'L';
            else if (state.command == 'm')
                state.command = 'l';
            k = 1;
        } else {
            k = 0;
        }
    }
}

// Moves the middle of the chord to the origin and undoes the rotation, finds the ellipse's centre
// there, and gets the start angle and the turn on a unit circle. The turn is then cut into pieces,
// each mapped back as a cubic.
void appendSVGArcToPath(Path* path, bool largeArc, bool sweep, double x1, double y1, double rx, double ry,
    double rotation, double x2, double y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    constexpr double epsilon = 2.220446049250313e-16;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx < epsilon || ry < epsilon) {
        path->lineTo(static_cast<float>(x2), static_cast<float>(y2));
        return;
    }
    double phi = rotation * M_PI / 180;
    double cosPhi = std::cos(phi);
    double sinPhi = std::sin(phi);
    double dx = (x1 - x2) / 2;
    double dy = (y1 - y2) / 2;
    double x1p = cosPhi * dx + sinPhi * dy;
    double y1p = cosPhi * dy - sinPhi * dx;
    // Above 1 the ellipse is too small to reach both ends, and both radii grow by the same factor
    // until it just does. For a chord of 20 and radii of 5, lambda is 100 / 25 = 4, so the radii
    // become 10.
    double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (lambda > 1) {
        double scale = std::sqrt(lambda);
        rx *= scale;
        ry *= scale;
    }
    double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    if (denominator == 0)
        return;
    // Two ellipses can pass through both ends, and the sign of c picks one by the flags. From (10,
    // 0) to (0, 10) with radii 10 and only sweep set, c is 1 and the centre comes out at (0, 0).
    // When the radii barely fit, rounding can take the difference below 0; fabs keeps that from
    // sqrt.
    double c = std::sqrt(std::fabs(rx * rx * ry * ry / denominator - 1));
    if (largeArc == sweep)
        c = -c;
    double cxp = c * rx * y1p / ry;
    double cyp = -c * ry * x1p / rx;
    // On the unit circle, u points from the centre to the arc's start and v to its end.
    double ux = (x1p - cxp) / rx;
    double uy = (y1p - cyp) / ry;
    double vx = (-x1p - cxp) / rx;
    double vy = (-y1p - cyp) / ry;
    double uLength = std::sqrt(ux * ux + uy * uy);
    double vLength = std::sqrt(vx * vx + vy * vy);
    if (uLength == 0 || uLength * vLength == 0)
        return;
    // Rounding can push a cosine slightly past 1 or -1, where acos would give NaN.
    auto clampedAcos = [](double value) { return value < -1 ? M_PI : value > 1 ? 0 : std::acos(value); };
    double theta1 = clampedAcos(ux / uLength);
    if (uy < 0)
        theta1 = -theta1;
    double delta = clampedAcos((ux * vx + uy * vy) / (uLength * vLength));
    if (ux * vy - uy * vx < 0)
        delta = -delta;
    // delta is at most half a turn so far. A full turn is added or taken away where its sign
    // disagrees with sweep: 90 degrees with sweep off becomes -270, the long way round.
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;
    // The extra 0.001 keeps rounding from splitting an exact quarter turn in two.
    double segments = std::ceil(std::fabs(delta / (M_PI / 2 + 0.001)));
    // Written as a negation, the test also stops a NaN, which must not reach the cast to int.
    if (!(segments > 0))
        return;
    double centreX = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
    double centreY = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
    // Takes a point of the unit circle to the path's coordinates: scaled by the radii, rotated,
    // then moved to the centre.
    auto map = [&](double ex, double ey, float& outX, float& outY) {
        outX = static_cast<float>(centreX + cosPhi * rx * ex - sinPhi * ry * ey);
        outY = static_cast<float>(centreY + sinPhi * rx * ex + cosPhi * ry * ey);
    };
    int count = static_cast<int>(segments);
    for (int i = 0; i < count; ++i) {
        double thetaA = theta1 + i * delta / count;
        double thetaB = theta1 + (i + 1) * delta / count;
        double half = (thetaB - thetaA) / 2;
        double sinQuarter = std::sin(half / 2);
        // The length of the control handles on the unit circle, equal to 4/3 tan(angle / 4): about
        // 0.5523 for a quarter turn. Its sign follows the direction of the turn.
        double t = 8.0 / 3.0 * sinQuarter * sinQuarter / std::sin(half);
        float c1x, c1y, c2x, c2y, ex, ey;
        map(std::cos(thetaA) - t * std::sin(thetaA), std::sin(thetaA) + t * std::cos(thetaA), c1x, c1y);
        map(std::cos(thetaB) + t * std::sin(thetaB), std::sin(thetaB) - t * std::cos(thetaB), c2x, c2y);
        map(std::cos(thetaB), std::sin(thetaB), ex, ey);
        path->bezierCurveTo(c1x, c1y, c2x, c2y, ex, ey);
    }
}

} // namespace Quendril
