// The text forms of a Date: toString and its date and time halves, the ISO
// form and the UTC form. All are ASCII except the time-zone name.
#include "runtime/DateObject.h"

#include "runtime/Context.h"
#include "runtime/ErrorObject.h"
#include "runtime/ExecutionState.h"
#include "runtime/String.h"
#include "runtime/StringBuilder.h"
#include "runtime/VMInstance.h"

#include <cstdio>
#include <string>

namespace Kestrone {

namespace {

// 0 is Sunday, as in m_day; the fourth char of each entry is its NUL.
const char weekDayNames[7][4] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char monthNames[12][4] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

String* invalidDateText()
{
    static const char text[] = "Invalid Date";
    return String::fromASCII(text, sizeof(text) - 1);
}

String* asciiText(const char* buffer, int length)
{
    // length is what snprintf returned: negative on an error, which gives an empty string, and
    // otherwise the untruncated length, so a caller's buffer must hold its longest text.
    return String::fromASCII(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

} // namespace

String* DateObject::toDateString(ExecutionState& state)
{
    if (!isValid())
        return invalidDateText();
    // The fields are read directly below, so the cache has to be refreshed first.
    freshFields(state);
    char buffer[32];
    // The width counts the minus sign, so a negative year gets five places: -1 prints as "-0001"
    // and 1 as "0001".
    int length = snprintf(buffer, sizeof(buffer), m_year < 0 ? "%s %s %02d %05d" : "%s %s %02d %04d",
        weekDayNames[m_day], monthNames[m_month], m_date, m_year);
    return asciiText(buffer, length);
}

String* DateObject::toTimeString(ExecutionState& state)
{
    if (!isValid())
        return invalidDateText();
    freshFields(state);
    VMInstance* vm = state.context()->vmInstance();
    vm->ensureTimezoneNames();
    const std::string& name = m_isDaylightSavingTime ? vm->timezoneDaylightName() : vm->timezoneStandardName();
    // m_timezoneOffset has the opposite sign to the printed offset. -330 gives 5 hours and 30
    // minutes, so 530 and "+0530"; 210 gives -3 and -30, so -330, printed as "-" and 0330. Both
    // parts truncate toward zero and share a sign, so they can be summed.
    int hours = -m_timezoneOffset / 60;
    int minutes = static_cast<int>((-m_timezoneOffset / 60.0 - hours) * 60);
    int offset = hours * 100 + minutes;
    // The zone name is of any length (an unknown zone's own ID stands for
    // it), so the text is sized by it.
    std::string text(name.size() + 64, '\0');
    int length = snprintf(&text[0], text.size(), "%02d:%02d:%02d GMT%s%04d (%s)", m_hours, m_minutes, m_seconds,
        m_timezoneOffset <= 0 ? "+" : "-", offset < 0 ? -offset : offset, name.c_str());
    return String::fromUTF8(text.data(), length > 0 ? static_cast<size_t>(length) : 0);
}

String* DateObject::toFullString(ExecutionState& state)
{
    if (!isValid())
        return invalidDateText();
    StringBuilder builder;
    builder.appendString(toDateString(state));
    builder.appendChar(' ');
    builder.appendString(toTimeString(state));
    return builder.finalize(&state);
}

String* DateObject::toISOString(ExecutionState& state)
{
    if (!isValid())
        ErrorObject::throwBuiltinError(state, ErrorCode::RangeError, "Date", true, "toISOString", "%s: Invalid Date");
    // This is the VM's scratch object, which the next UTC conversion overwrites, so its fields are
    // used at once.
    DateObject& utc = utcFields(state);
    char buffer[64];
    // Years 0 to 9999 take four digits; others take a sign and six, so 12000 prints as "+012000"
    // and -1 as "-000001". Months are counted from 0, hence the + 1.
    int length = snprintf(buffer, sizeof(buffer),
        utc.m_year >= 0 && utc.m_year <= 9999 ? "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ"
                                              : "%+07d-%02d-%02dT%02d:%02d:%02d.%03dZ",
        utc.m_year, utc.m_month + 1, utc.m_date, utc.m_hours, utc.m_minutes, utc.m_seconds, utc.m_milliseconds);
    return asciiText(buffer, length);
}

String* DateObject::toUTCString(ExecutionState& state)
{
    if (!isValid())
        return invalidDateText();
    DateObject& utc = utcFields(state);
    char buffer[64];
    int length = snprintf(buffer, sizeof(buffer),
        utc.m_year >= 0 ? "%s, %02d %s %04d %02d:%02d:%02d GMT" : "%s, %02d %s %05d %02d:%02d:%02d GMT",
        weekDayNames[utc.m_day], utc.m_date, monthNames[utc.m_month], utc.m_year, utc.m_hours, utc.m_minutes,
        utc.m_seconds);
    return asciiText(buffer, length);
}

} // namespace Kestrone
