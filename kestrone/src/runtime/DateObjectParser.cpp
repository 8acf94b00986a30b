// Date text to time values: the strict ISO 8601 form first, and when it fails
// the permissive legacy parser for RFC 2822-like and other browser forms.
// Both read single-byte text: an 8-bit string's own bytes, or the UTF-8 form
// of a 16-bit string.
#include "runtime/DateObject.h"

#include "runtime/String.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Kestrone {

namespace {

bool isSpace(char c)
{
    // Covers tab, line feed, vertical tab, form feed and carriage return; bytes of 0x80 and above
    // are not spaces.
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips spaces and parenthesised comments (which nest); stops at the first
// other byte outside any comment, or at the end.
const char* skipSpacesAndComments(const char* position, const char* end)
{
    // A ')' at depth 0 is an ordinary byte and ends the skip. For "(a(b)c) x" the depth goes 1, 2,
    // 1, 0 and the result points at the x. A comment left open runs to the end of the text.
    int depth = 0;
    for (; position < end; position++) {
        char c = *position;
        if (c == '(')
            depth++;
        else if (c == ')' && depth)
            depth--;
        else if (!depth && !isSpace(c))
            break;
    }
    return position;
}

// A base-10 number as strtol reads it (leading spaces and a sign allowed).
// Fails when nothing was read or the value overflowed a long.
bool parseDecimalLong(const char*& position, long& value)
{
    // strtol is given no end, so the text needs a NUL after its last byte to stop it. The cursor
    // moves only on success. An overflow shows as LONG_MAX or LONG_MIN, so these two values are
    // refused even when written out exactly.
    char* after;
    errno = 0;
    value = strtol(position, &after, 10);
    if (after == position || value == LONG_MAX || value == LONG_MIN)
        return false;
    position = after;
    return true;
}

bool fitsInt32(long value)
{
    return value >= -2147483647L && value <= 2147483646L;
}

// Exactly two digits at `position`.
bool readTwoDigits(const char*& position, const char* end, int& value)
{
    if (end - position < 2 || !isDigit(position[0]) || !isDigit(position[1]))
        return false;
    value = (position[0] - '0') * 10 + (position[1] - '0');
    position += 2;
    return true;
}

const int largestDayOfMonth[12] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

struct ZoneAbbreviation {
    char name[4];
    // Minutes to add to UTC to get the zone's time, so the caller subtracts them: 12:00 EST (-300)
    // is 17:00 UTC.
    int32_t offsetMinutes;
};

const ZoneAbbreviation zoneAbbreviations[] = {
    { "UT", 0 },
    { "GMT", 0 },
    { "EST", -300 },
    { "EDT", -240 },
    { "CST", -360 },
    { "CDT", -300 },
    { "MST", -420 },
    { "MDT", -360 },
    { "PST", -480 },
    { "PDT", -420 },
};

// Whether `word` (NUL-terminated, lower case) starts the text, in any case.
bool startsWithIgnoringCase(const char* position, const char* end, const char* word)
{
    // Setting bit 0x20 lowers an upper-case letter and turns no other byte into a letter, so word
    // must consist of letters. What follows the match is left for the caller.
    size_t length = strlen(word);
    if (static_cast<size_t>(end - position) < length)
        return false;
    for (size_t i = 0; i < length; i++) {
        if ((position[i] | 0x20) != word[i])
            return false;
    }
    return true;
}

} // namespace

int DateObject::monthIndexFromName(const char* word, size_t length)
{
    // The names are compared only at multiples of three, so letters spanning two names cannot
    // match. "Sept" is cut to "sep", found at offset 24, and gives 8.
    static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    if (length < 3)
        return -1;
    char lower[3] = { static_cast<char>(word[0] | 0x20), static_cast<char>(word[1] | 0x20),
        static_cast<char>(word[2] | 0x20) };
    for (int index = 0; index < 12; index++) {
        if (!memcmp(names + index * 3, lower, 3))
            return index;
    }
    return -1;
}

int64_t DateObject::parseDateString(ExecutionState& state, String* text)
{
    // The text is copied so that both parsers get bytes with a NUL after them, as strtol needs.
    std::string bytes;
    StringBufferAccess access = text->bufferAccess();
    if (access.has8BitContent)
        bytes.assign(reinterpret_cast<const char*>(access.latin1()), access.length);
    access.release();
    if (!text->has8BitContent())
        bytes = text->toUTF8StdString();

    bool isUTC = false;
    int64_t t = parseISODateTime(bytes.c_str(), bytes.size(), isUTC);
    if (t != timeValueInvalid) {
        if (!isUTC)
            t = localTimeToUTC(state, t);
    } else {
        bool haveTZ = false;
        int offsetMinutes = 0;
        t = parseLegacyDate(bytes.c_str(), bytes.size(), haveTZ, offsetMinutes);
        if (t == timeValueInvalid)
            return timeValueInvalid;
        // A written offset is taken off directly: with -300 for EST, t grows by 18,000,000 ms.
        // Without one the reading is local time.
        if (haveTZ)
            t -= static_cast<int64_t>(offsetMinutes) * 60000;
        else
            t = localTimeToUTC(state, t);
    }
    // The range is checked after the zone shift, since an offset can carry a time near the limit
    // over it or back inside.
    if (t == timeValueInvalid || t > maximumTime || t < -maximumTime)
        return timeValueInvalid;
    return t;
}

// ISO 8601 ---------------------------------------------------------------------

int64_t DateObject::parseISODateTime(const char* text, size_t length, bool& isUTC)
{
    const char* end = text + length;
    const char* position = text;
    // A date without a time is UTC, so "2020-01-01" is midnight UTC. Reaching a 'T' turns this off
    // until a 'Z' or an offset follows, so "2020-01-01T00:00" is local.
    isUTC = true;

    long year;
    if (!parseDecimalLong(position, year) || !fitsInt32(year))
        return timeValueInvalid;
    int month = 1;
    int day = 1;
    if (position < end && *position == '-') {
        position++;
        if (!readTwoDigits(position, end, month))
            return timeValueInvalid;
        if (position < end && *position == '-') {
            position++;
            if (!readTwoDigits(position, end, day))
                return timeValueInvalid;
        }
    }

    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
    int offsetSeconds = 0;
    if (position < end && *position == 'T') {
        isUTC = false;
        position++;
        if (!readTwoDigits(position, end, hour) || position == end || *position++ != ':'
            || !readTwoDigits(position, end, minute))
            return timeValueInvalid;
        if (position < end && *position == ':') {
            position++;
            if (!readTwoDigits(position, end, second))
                return timeValueInvalid;
            if (position < end && *position == '.') {
                position++;
                if (position == end || !isDigit(*position))
                    return timeValueInvalid;
                // Only the first three digits count.
                int scale = 100;
                // ".5" gives 500 and ".1234" gives 100 + 20 + 3: after the third digit scale is 0,
                // so further digits are passed over and add nothing.
                for (; position < end && isDigit(*position); position++) {
                    milliseconds += (*position - '0') * scale;
                    scale /= 10;
                }
            }
        }
        if (position < end && *position == 'Z') {
            isUTC = true;
            position++;
        } else if (position < end && (*position == '+' || *position == '-')) {
            int sign = *position++ == '-' ? -1 : 1;
            int offsetHours;
            int offsetMinutes;
            if (!readTwoDigits(position, end, offsetHours))
                return timeValueInvalid;
            if (position < end && *position == ':')
                position++;
            if (!readTwoDigits(position, end, offsetMinutes) || offsetHours > 24 || offsetMinutes > 59)
                return timeValueInvalid;
            isUTC = true;
            // An offset ahead of UTC is positive and is subtracted at the end: 12:00+05:30 has
            // 19,800 seconds and becomes 06:30 UTC.
            offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        }
    }
    // Only spaces may follow. This is what sends "12/25/1995" to the legacy parser: 12 is read as
    // a year and the '/' fails here.
    for (; position < end; position++) {
        if (!isSpace(*position))
            return timeValueInvalid;
    }

    // The month is tested first because it indexes the table, which allows 29 days in February
    // whatever the year.
    if (month < 1 || month > 12 || day < 1 || day > largestDayOfMonth[month - 1])
        return timeValueInvalid;
    if (month == 2 && day == 29 && !isLeapYear(year))
        return timeValueInvalid;
    int secondsInMs = second * 1000 + milliseconds;
    // 24 is accepted only as 24:00:00.000, the first instant of the next day. For other hours the
    // seconds may reach 60.999, so 23:59:60.5 passes and is cut to 60,000 ms below.
    if (hour == 24) {
        if (minute || second || milliseconds)
            return timeValueInvalid;
    } else if (hour > 24 || minute > 59 || secondsInMs > 60999) {
        return timeValueInvalid;
    }
    // A leap second becomes the first instant of the next minute.
    if (secondsInMs > 60000)
        secondsInMs = 60000;

    int64_t t = timeFromYearMonthDate(year, month - 1, day);
    if (t == timeValueInvalid)
        return timeValueInvalid;
    return t + hour * 3600000LL + minute * 60000LL + secondsInMs - offsetSeconds * 1000LL;
}

// Legacy forms -------------------------------------------------------------------

// The cursor and fields the three steps of the legacy parser share.
struct DateObject::LegacyParse {
    const char* position;
    const char* end;
    // 0 until a year is read, and -1 once that number has proved to be the hour, which tells the
    // last step to look for the year again.
    long year = 0;
    int month = -1;
    long day = 0;
    long hour = 0;
    long minute = 0;
    long second = 0;
    // Where the number read as the year began (null when none was read), for
    // the text in which it turns out to be the hour.
    const char* yearStart = nullptr;
    // Set by readYear and cleared by readNumber, so that a ':' is taken to follow an hour only
    // right after a number read as the year.
    bool lastNumberWasYear = false;
    bool haveTZ = false;
    int offsetMinutes = 0;

    bool atEnd() const { return position >= end; }
    void skip() { position = skipSpacesAndComments(position, end); }
    bool readNumber(long& value)
    {
        lastNumberWasYear = false;
        return parseDecimalLong(position, value);
    }
    bool readYear()
    {
        const char* start = position;
        long value;
        if (!parseDecimalLong(position, value) || !fitsInt32(value))
            return false;
        year = value;
        yearStart = start;
        lastNumberWasYear = true;
        return true;
    }
};

bool DateObject::parseLegacyDayMonthYear(LegacyParse& parse)
{
    // The first number and the byte after it choose the form: "2011/11/29", "11/29/2011", or a day
    // with the month's name before or after it, as in "Nov 29, 2011" and "29-Nov-2011".
    long number;
    if (!parse.readNumber(number) || parse.atEnd())
        return false;
    // A number above 31 cannot be a day or a month, so it is the year. "95/3/1" comes this way,
    // and 95 is widened to 1995 later.
    if (number > 31) {
        // year/month/day
        if (*parse.position != '/' || parse.position + 1 >= parse.end || !fitsInt32(number))
            return false;
        parse.year = number;
        parse.position++;
        long month;
        if (!parse.readNumber(month))
            return false;
        parse.month = month >= 0 && month <= 12 ? static_cast<int>(month - 1) : -1;
        if (parse.position + 1 >= parse.end || *parse.position != '/')
            return false;
        parse.position++;
        if (!parse.readNumber(parse.day))
            return false;
    } else if (*parse.position == '/' && parse.month == -1) {
        // month/day/year
        parse.month = number >= 1 && number <= 12 ? static_cast<int>(number - 1) : -1;
        parse.position++;
        if (!parse.readNumber(parse.day) || parse.day < 1 || parse.day > 31)
            return false;
        if (parse.position < parse.end && *parse.position == '/')
            parse.position++;
        if (parse.atEnd())
            return false;
    } else {
        // day month year
        parse.day = number;
        if (*parse.position == '-')
            parse.position++;
        parse.skip();
        if (!parse.atEnd() && *parse.position == ',')
            parse.position++;
        if (parse.month == -1) {
            parse.month = monthIndexFromName(parse.position, parse.end - parse.position);
            if (parse.month == -1)
                return false;
            while (!parse.atEnd() && *parse.position != '-' && *parse.position != ',' && !isSpace(*parse.position))
                parse.position++;
            if (parse.atEnd())
                return false;
            // Steps over the byte that ended the month's name, so that in "29-Nov-2011" the second
            // '-' is not read as the sign of the year.
            parse.position++;
        }
    }
    if (parse.month < 0 || parse.month > 11)
        return false;
    // Only the year/month/day form has its year by now. The number read here may still be an hour,
    // as in "Nov 29 12:30 2011"; the time step finds out.
    if (parse.year <= 0 && !parse.atEnd())
        return parse.readYear();
    return true;
}

bool DateObject::parseLegacyTime(LegacyParse& parse)
{
    // A time is optional: at the end of the text, or before a word such as a zone, the hour,
    // minute and second stay 0.
    if (parse.atEnd())
        return true;
    char c = *parse.position;
    if (isSpace(c) || c == ',') {
        parse.position++;
        parse.skip();
    } else if (c == ':' && parse.lastNumberWasYear) {
        // The number read as the year was the hour.
        parse.year = -1;
        // Goes back to where that number began. In "Nov 29 12:30 2011" the 12 is read again, now
        // as the hour, and the year is sought after the time.
        parse.position = parse.yearStart;
        parse.skip();
    } else {
        return false;
    }
    if (parse.atEnd() || !isDigit(*parse.position))
        return true;
    if (!parse.readNumber(parse.hour) || parse.hour < 0 || parse.hour > 23 || parse.atEnd())
        return false;
    if (*parse.position++ != ':' || !parse.readNumber(parse.minute) || parse.minute < 0 || parse.minute > 59)
        return false;
    // After the minutes only ':', a space or the end is accepted, so "12:30 pm" passes and
    // "12:30pm" does not. After seconds the next byte is left for the steps below, so "12:30:00pm"
    // passes.
    if (!parse.atEnd()) {
        if (*parse.position == ':') {
            parse.position++;
            if (!parse.readNumber(parse.second) || parse.second < 0 || parse.second > 59)
                return false;
        } else if (!isSpace(*parse.position)) {
            return false;
        }
    }
    parse.skip();
    bool am = startsWithIgnoringCase(parse.position, parse.end, "am");
    if (am || startsWithIgnoringCase(parse.position, parse.end, "pm")) {
        // 12 am becomes hour 0, 12 pm stays 12 and 3 pm becomes 15. An hour above 12 with either
        // mark is refused.
        if (parse.hour > 12)
            return false;
        if (am && parse.hour == 12)
            parse.hour = 0;
        else if (!am && parse.hour < 12)
            parse.hour += 12;
        parse.position += 2;
        parse.skip();
    }
    return true;
}

bool DateObject::parseLegacyZoneAndYear(LegacyParse& parse)
{
    // A year still missing may stand before the zone, as in "12:30:00 2011 GMT", which is read
    // here, or after it, which is read at the end of this step.
    if (!parse.atEnd() && isDigit(*parse.position) && parse.year == -1) {
        if (!parse.readYear())
            return false;
        parse.skip();
        if (parse.atEnd())
            return true;
    }
    // "utc" is tested before the table, whose "UT" entry would match it and leave the C unread.
    bool namedUTC = startsWithIgnoringCase(parse.position, parse.end, "gmt")
        || startsWithIgnoringCase(parse.position, parse.end, "utc");
    if (namedUTC) {
        parse.haveTZ = true;
        parse.offsetMinutes = 0;
        parse.position += 3;
    }
    if (!parse.atEnd() && (*parse.position == '+' || *parse.position == '-')) {
        // GMT+0530, GMT+05:30, +5 (hours) or -0800 (hhmm).
        int sign = *parse.position == '-' ? -1 : 1;
        long offset;
        if (!parse.readNumber(offset) || !fitsInt32(offset))
            return false;
        // The sign is kept apart because strtol loses it for "-00": "-00:30" gives magnitude 0,
        // then 30 minutes, then -30.
        long magnitude = offset < 0 ? -offset : offset;
        if (magnitude > 9959)
            return false;
        // 05:30 is 5 * 60 + 30 = 330, a bare 5 is 300, and 0530 is read as 530, giving 30 + 5 * 60
        // = 330.
        long minutes;
        if (!parse.atEnd() && *parse.position == ':') {
            parse.position++;
            long extra;
            if (!parse.readNumber(extra) || !fitsInt32(extra))
                return false;
            minutes = magnitude * 60 + extra;
        } else if (magnitude < 24) {
            minutes = magnitude * 60;
        } else {
            minutes = magnitude % 100 + magnitude / 100 * 60;
        }
        parse.haveTZ = true;
        parse.offsetMinutes = static_cast<int>(minutes * sign);
    } else if (!namedUTC) {
        for (const ZoneAbbreviation& zone : zoneAbbreviations) {
            char lower[4] = { 0 };
            for (size_t i = 0; zone.name[i]; i++)
                lower[i] = static_cast<char>(zone.name[i] | 0x20);
            if (startsWithIgnoringCase(parse.position, parse.end, lower)) {
                parse.haveTZ = true;
                parse.offsetMinutes = zone.offsetMinutes;
                parse.position += strlen(lower);
                break;
            }
        }
    }
    parse.skip();
    if (!parse.atEnd() && parse.year == -1) {
        if (!parse.readYear())
            return false;
    }
    return true;
}

int64_t DateObject::parseLegacyDate(const char* text, size_t length, bool& haveTZ, int& offsetMinutes)
{
    LegacyParse parse;
    parse.position = text;
    parse.end = text + length;
    parse.skip();
    // Words before the first digit: a word of three or more bytes ended by a
    // space or '(' may name the month (a later word overrides an earlier).
    const char* wordStart = parse.position;
    for (;;) {
        if (parse.atEnd())
            return timeValueInvalid;
        char c = *parse.position;
        if (isDigit(c))
            break;
        if (isSpace(c) || c == '(') {
            if (parse.position - wordStart >= 3)
                parse.month = monthIndexFromName(wordStart, parse.position - wordStart);
            parse.skip();
            wordStart = parse.position;
            continue;
        }
        parse.position++;
    }
    // A month name running into the digits ("January29").
    if (parse.month == -1 && parse.position > wordStart)
        parse.month = monthIndexFromName(wordStart, parse.position - wordStart);

    if (!parseLegacyDayMonthYear(parse) || !parseLegacyTime(parse) || !parseLegacyZoneAndYear(parse))
        return timeValueInvalid;
    if (!parse.atEnd())
        return timeValueInvalid;

    // Two-digit years (compared unsigned, so that -1, "no year", stays).
    if (static_cast<unsigned long>(parse.year) <= 49)
        parse.year += 2000;
    else if (static_cast<unsigned long>(parse.year) <= 99)
        parse.year += 1900;
    // The day is not compared with the month's length, and extra days run on: "Feb 31 2011" gives
    // 3 March 2011.
    int64_t t = timeFromYearMonthDate(parse.year, parse.month, parse.day);
    if (t == timeValueInvalid)
        return timeValueInvalid;
    haveTZ = parse.haveTZ;
    offsetMinutes = parse.offsetMinutes;
    // This is the clock reading as written; the offset is handed out for the caller to apply.
    return t + parse.hour * 3600000LL + parse.minute * 60000LL + parse.second * 1000LL;
}

} // namespace Kestrone
