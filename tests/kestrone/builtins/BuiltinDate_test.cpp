/*
 * Checks Date through small scripts, each paired with the exact text its result must have. Four
 * fixtures fix the zone: the UTC one covers construction, parsing, formatting, setters and errors,
 * where local and UTC fields agree, and the Tokyo, New York and St. John's ones cover what depends
 * on an offset. Each test fills a table and hands it to expectAll with its length. Time values are
 * milliseconds since 1970-01-01 UTC, and most larger expected numbers are 1577836800000, the start
 * of 2020, plus or minus an offset.
 */
#include "../interpreter/ScriptExecutionTestSupport.h"

namespace {

using KestroneTest::Case;

// Each fixture's VM has its own zone, whatever TZ says.
class DateInUTC : public KestroneTest::ScriptExecution {
protected:
    // The locale is fixed along with the zone, since expected texts hold English zone names such
    // as Coordinated Universal Time.
    DateInUTC()
        : ScriptExecution("en-US", "UTC")
    {
    }
};

// Nine hours east of UTC with no daylight time in the dates used, so local midnight falls on the
// previous UTC day.
class DateInTokyo : public KestroneTest::ScriptExecution {
protected:
    DateInTokyo()
        : ScriptExecution("en-US", "Asia/Tokyo")
    {
    }
};

// Five hours west in winter and four in summer, for dates on both sides of a clock change.
class DateInNewYork : public KestroneTest::ScriptExecution {
protected:
    DateInNewYork()
        : ScriptExecution("en-US", "America/New_York")
    {
    }
};

// The offset is not a whole number of hours, which exercises the minutes part of the zone text.
class DateInStJohns : public KestroneTest::ScriptExecution {
protected:
    DateInStJohns()
        : ScriptExecution("en-US", "America/St_Johns")
    {
    }
};

// A single argument is a time value, a text or another Date; two or more are components. Called
// without new, Date returns a string whatever it is given.
TEST_F(DateInUTC, ConstructorForms)
{
    // Each entry is a script, then its expected text. Adjacent string literals join, so only the
    // comma separates the two. The limit of 8.64e15 is 100,000,000 days of 86,400,000 ms; it lies
    // below 2^53, so the value one past it is still an exact double. Out-of-range components carry
    // over: month 12 of 2020 is January 2021, day 0 of March is 29 February, and 31 April is 1
    // May. The last entry requires the year to be converted before the month.
    const Case cases[] = {
        { "typeof Date() + ' ' + typeof Date(2000, 1) + ' ' + (new Date().constructor === Date)", "string string true" },
        { "new Date(8.64e15).getTime() + ' ' + new Date(-8.64e15).toISOString()",
            "8640000000000000 -271821-04-20T00:00:00.000Z" },
        { "[8.64e15 + 1, NaN, undefined, Infinity, -Infinity].map(v => new Date(v).getTime()).join()",
            "NaN,NaN,NaN,NaN,NaN" },
        { "new Date(null).getTime() + ' ' + new Date(true).getTime() + ' ' + new Date(-1.9).getTime()"
          " + ' ' + (1 / new Date(-0.5).getTime())",
            "0 1 -1 Infinity" },
        { "new Date(new Date(NaN)).getTime() + ' ' + new Date(new Date(1234)).getTime()", "NaN 1234" },
        { "new Date({ valueOf() { return 5; } }).getTime() + ' ' + new Date({ toString() { return '1970-01-02'; },"
          " valueOf: undefined }).getTime()",
            "5 86400000" },
        { "new Date('2020-01-01').getTime() + ' ' + new Date('no date').getTime()", "1577836800000 NaN" },
        // Two or more arguments are local components; years 0..99 are 1900..1999.
        { "[new Date(99, 0), new Date(99.5, 0), new Date(-0.5, 0), new Date(100, 0)].map(d => d.getFullYear()).join()",
            "1999,1999,1899,100" },
        { "[new Date(2020, 12), new Date(2020, -1), new Date(2020, 2, 0), new Date(2020, 3, 31)]"
          ".map(d => d.toISOString()).join()",
            "2021-01-01T00:00:00.000Z,2019-12-01T00:00:00.000Z,2020-02-29T00:00:00.000Z,2020-05-01T00:00:00.000Z" },
        { "new Date(2020, 2147483648).getTime() + ' ' + new Date(2020, 0, NaN).getTime()", "NaN NaN" },
        { "new Date(-1).toISOString() + ' ' + new Date(0).getDay()", "1969-12-31T23:59:59.999Z 4" },
        { "class Later extends Date {} var d = new Later(5); (d instanceof Later) + ' ' + d.getTime()", "true 5" },
        { "var order = []; new Date({ valueOf() { order.push('y'); return 2000; } },"
          " { valueOf() { order.push('m'); return 0; } }); order.join()",
            "y,m" },
    };
    // The count comes from the array itself, so adding an entry needs no other change. This works
    // only while cases is a true array and not a pointer.
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(DateInUTC, StaticFunctions)
{
    // Date.UTC without arguments is NaN, but with a year alone the other components take their
    // defaults. Date.parse converts its argument to text first, so an object's toString is used.
    // The check on Date.now only needs a clock later than July 2017. The list of own names depends
    // on the order in which the properties were created, so installing the functions in another
    // order changes it.
    const Case cases[] = {
        { "Date.UTC() + ' ' + Date.UTC(2020) + ' ' + Date.UTC(2020, 0, 1, 0, 0, 0, 1)",
            "NaN 1577836800000 1577836800001" },
        { "new Date(Date.UTC(-0.5, 0)).getUTCFullYear() + ' ' + new Date(Date.UTC(99, 0)).getUTCFullYear()",
            "1900 1999" },
        { "Date.parse(0) + ' ' + Date.parse(true) + ' ' + Date.parse()", "NaN NaN NaN" },
        { "Date.parse({ toString() { return '2020-01-01'; } })", "1577836800000" },
        { "var t = Date.now(); typeof t + ' ' + (t > 1.5e12)", "number true" },
        { "Date.length + ' ' + Date.name + ' ' + Date.UTC.length + ' ' + Date.parse.length + ' ' + Date.now.length",
            "7 Date 7 1 0" },
        { "Object.getOwnPropertyNames(Date).join()", "prototype,length,name,now,parse,UTC" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// Components beyond 32 bits, or whose products leave 64 bits, give invalid
// dates instead of wrapped arithmetic.
TEST_F(DateInUTC, HugeComponentsGiveInvalidDates)
{
    // Seconds may go beyond 32 bits: 1e12 s is 1e15 ms, and adding 1577836800000 gives
    // 1001577836800000, still within 8.64e15. With 1e18 s the product is 1e21 ms, past the 64-bit
    // limit of about 9.2e18. In the cancelling entry 2^62 * 1000 would overflow 64 bits, yet it is
    // exact as a double, so the sum is exactly 0. The large hours and minutes add up to
    // 7730941129200000 + 128849018820000 = 7859790148020000.
    const Case cases[] = {
        { "new Date(2020, 0, 1, 0, 0, 1e12).getTime()", "1001577836800000" },
        { "new Date(2020, 0, 1, 0, 0, 1e18).getTime()", "NaN" },
        { "new Date(1e9, 0).getTime() + ' ' + Date.UTC(1e9, 0) + ' ' + Date.UTC(-2147483647, 0)", "NaN NaN NaN" },
        { "new Date(0).setSeconds(2 ** 63) + ' ' + new Date(0).setMilliseconds(-(2 ** 63))", "NaN NaN" },
        { "new Date(0).setMilliseconds(2 ** 62) + ' ' + new Date(0).setMinutes(2 ** 31)", "NaN NaN" },
        // Date.UTC's intermediates are doubles: huge seconds and
        // milliseconds that cancel give a time value.
        { "Date.UTC(1970, 0, 1, 0, 0, 2 ** 62, -(2 ** 62) * 1000)", "0" },
        // 32-bit hours and minutes alone stay within the range.
        { "Date.UTC(1970, 0, 1, 2147483647, 2147483647) + ' ' + Date.UTC(275760, 8, 13) + ' ' + Date.UTC(275760, 8, 13, 0, 0, 0, 1)",
            "7859790148020000 8640000000000000 NaN" },
        { "new Date(0).setYear(Infinity) + ' ' + new Date(0).setFullYear(2147483647)", "NaN NaN" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// Unlike constructor components, ISO fields do not carry over: 29 February 2019 and 31 April are
// NaN, not a day in the next month. The exceptions are 24:00, which is the following midnight, and
// second 60.
TEST_F(DateInUTC, ISOText)
{
    // An offset is subtracted, so 01:00+01:00 is midnight UTC. 24:00 gives 1577836800000 +
    // 86400000 = 1577923200000, but one second more is NaN. Second 60 rolls into the next minute
    // and drops its fraction, so 60.5 yields the same value as 60. Fractions are read as decimal
    // parts of a second and cut to milliseconds: .5 is 500, .12 is 120 and .1239 is 123. Trailing
    // spaces are accepted, other trailing text is not.
    const Case cases[] = {
        { "Date.parse('2020-01-01') + ' ' + Date.parse('2020-01') + ' ' + Date.parse('2020') + ' ' + Date.parse('+002020-01-01')",
            "1577836800000 1577836800000 1577836800000 1577836800000" },
        { "Date.parse('2020-01-01T00:00Z') + ' ' + Date.parse('2020-01-01T01:00+01:00') + ' ' + Date.parse('2020-01-01T01:00+0100')"
          " + ' ' + Date.parse('2019-12-31T23:00-01:00')",
            "1577836800000 1577836800000 1577836800000 1577836800000" },
        { "Date.parse('2020-01-01T24:00') + ' ' + Date.parse('2020-01-01T24:00:01') + ' ' + Date.parse('2020-01-01T24:00:00.000')",
            "1577923200000 NaN 1577923200000" },
        { "new Date('2020-01-01T00:00:60Z').toISOString() + ' ' + Date.parse('2020-01-01T00:00:60.5Z')"
          " + ' ' + Date.parse('2020-01-01T00:00:61Z')",
            "2020-01-01T00:01:00.000Z 1577836860000 NaN" },
        { "[Date.parse('2020-01-01T00:00:00.5Z'), Date.parse('2020-01-01T00:00:00.12Z'), Date.parse('2020-01-01T00:00:00.1239Z')]"
          ".map(t => t - 1577836800000).join()",
            "500,120,123" },
        { "[Date.parse('2020-02-29'), Date.parse('2019-02-29'), Date.parse('2020-13-01'), Date.parse('2020-04-31')].join()",
            "1582934400000,NaN,NaN,NaN" },
        { "[Date.parse('2020-1-1'), Date.parse('2020-01-01 10:00'), Date.parse('2020-01-01t10:00'),"
          " Date.parse('2020-01-01T10:00+1'), Date.parse('2020-01-01T10:00+25:00'), Date.parse('2020-01-01T10:00.')].join()",
            "NaN,NaN,NaN,NaN,NaN,NaN" },
        { "Date.parse('2020-01-01T10:00  ') + ' ' + Date.parse('2020-01-01x')", "1577872800000 NaN" },
        { "Date.parse('+275760-09-13T00:00:00.000Z') + ' ' + Date.parse('+275760-09-13T00:00:00.001Z')",
            "8640000000000000 NaN" },
        { "Date.parse('2147483646-01-01') + ' ' + Date.parse('99999999999999999999-01-01')", "NaN NaN" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// These texts are not ISO forms and are read more loosely: the month name may come before or after
// the day, names of zones ignore case, and text in nested parentheses is skipped. Slashed dates
// are month first unless the year leads.
TEST_F(DateInUTC, LegacyText)
{
    // In the zone entry the result is the parsed time minus the same clock time in UTC, in
    // minutes, so zones east of UTC come out negative: +0530 gives -(5 * 60 + 30) = -330. Offset
    // minutes stop at 59, but +9959 is taken as 5999 minutes. With AM and PM, 12 AM is hour 0 and
    // 12 PM is hour 12, while 13 PM is refused. Reading back loses what a form leaves out:
    // toString and toUTCString drop the 12 ms, and toDateString drops the time of day.
    const Case cases[] = {
        { "['Tue, 09 Nov 1999 23:12:40 GMT', 'Sat, 01-Jan-2000 08:00:00 GMT', '01 Jan 99 22:00 +0100',"
          " '12/25/2020 10:30 PM', 'January 09 1999 23:12:40 GMT', 'Wednesday January 09 23:12:40 GMT 1999']"
          ".map(s => Date.parse(s)).join()",
            "942189160000,946713600000,915224400000,1608935400000,915923560000,915923560000" },
        // Zones: GMT+hhmm, GMT+hh:mm, +h (hours) and the named ones.
        { "['Jan 5 2020 10:00 GMT+0530', 'Jan 5 2020 10:00 GMT+05:30', 'Jan 5 2020 10:00 +5',"
          " 'Jan 5 2020 10:00 -0800', 'Jan 5 2020 10:00 PST', 'Jan 5 2020 10:00 edt', 'Jan 5 2020 10:00 UT']"
          ".map(s => (Date.parse(s) - Date.UTC(2020, 0, 5, 10)) / 60000).join()",
            "-330,-330,-300,480,480,240,0" },
        { "Date.parse('Jan 5 2020 10:00 +9960') + ' ' + Date.parse('Jan 5 2020 10:00 +9959')", "NaN 1577858460000" },
        { "Date.parse('Jan (a (nested) comment) 5 2020 (here) 10:00 (too) GMT (and here)')", "1578218400000" },
        { "Date.parse('2020/01/01 10:00') + ' ' + Date.parse('1/2/2020') + ' ' + Date.parse('January29 2020')",
            "1577872800000 1577923200000 1580256000000" },
        { "['12/25/2020 12:30 AM', '12/25/2020 12:30 PM', '12/25/2020 13:30 PM']"
          ".map(s => new Date(Date.parse(s)).getUTCHours()).join()",
            "0,12,NaN" },
        // No year at all: the year stays -1.
        { "new Date(Date.parse('Jan 5 12:30')).toISOString()", "-000001-01-05T12:30:00.000Z" },
        { "['Jan 5 2020 24:00', 'Jan 5 2020 10:60', 'Jan 5 2020 10:00:60', 'Jan 5 2020 10:00x', '13/01/2020',"
          " '2020/01', 'hello', '', 'Foo 5 2020', 'Jan 5 2020 GMT junk'].map(s => Date.parse(s)).join()",
            "NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN,NaN" },
        // Every text form reads back.
        { "var d = new Date(123456789012); [d.toString(), d.toUTCString(), d.toISOString(), d.toDateString()]"
          ".map(s => Date.parse(s)).join()",
            "123456789000,123456789000,123456789012,123379200000" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// On an invalid date toISOString throws, while the other text methods return Invalid Date.
TEST_F(DateInUTC, TextForms)
{
    // ISO text uses four year digits from 0 to 9999, and a sign with six digits outside that
    // range; the other forms pad to four digits and put a minus before negative years. Date.UTC(5,
    // 0) is 1905, because years 0 to 99 are taken as 1900 to 1999. Adding to a Date converts it to
    // text, so + 1 appends a 1, whereas subtraction uses the time value and 5 - 1 is 4.
    const Case cases[] = {
        { "var d = new Date(Date.UTC(2019, 11, 31, 23, 59, 59, 999)); d.toString() + '|' + d.toUTCString() + '|' + d.toISOString()",
            "Tue Dec 31 2019 23:59:59 GMT+0000 (Coordinated Universal Time)|Tue, 31 Dec 2019 23:59:59 GMT|"
            "2019-12-31T23:59:59.999Z" },
        { "var d = new Date(Date.UTC(-1, 0)); d.toString() + '|' + d.toUTCString() + '|' + d.toISOString()",
            "Fri Jan 01 -0001 00:00:00 GMT+0000 (Coordinated Universal Time)|Fri, 01 Jan -0001 00:00:00 GMT|"
            "-000001-01-01T00:00:00.000Z" },
        { "new Date(Date.UTC(10000, 0, 1)).toISOString() + ' ' + new Date(Date.UTC(10000, 0)).toDateString()",
            "+010000-01-01T00:00:00.000Z Sat Jan 01 10000" },
        { "new Date(Date.UTC(5, 0)).toISOString() + ' ' + new Date(Date.UTC(5, 0)).toDateString()",
            "1905-01-01T00:00:00.000Z Sun Jan 01 1905" },
        { "var d = new Date(Date.UTC(2020, 5, 15, 8, 9, 10)); d.toDateString() + '|' + d.toTimeString()",
            "Mon Jun 15 2020|08:09:10 GMT+0000 (Coordinated Universal Time)" },
        { "var d = new Date(NaN); [d.toString(), d.toDateString(), d.toTimeString(), d.toUTCString(),"
          " d.toLocaleString(), d.toLocaleDateString(), d.toLocaleTimeString()].join()",
            "Invalid Date,Invalid Date,Invalid Date,Invalid Date,Invalid Date,Invalid Date,Invalid Date" },
        { "new Date(NaN).toISOString()", "RangeError: Date.prototype.toISOString: Invalid Date" },
        // The locale forms format through Intl.DateTimeFormat.
        { "var d = new Date(0); d.toLocaleDateString('en-US') + ' ' + d.toLocaleTimeString('en-US', { hour12: false })"
          " + ' ' + d.toLocaleDateString('de', { month: 'long' })",
            "1/1/1970 00:00:00 Januar" },
        { "new Date(0) + 1", "Thu Jan 01 1970 00:00:00 GMT+0000 (Coordinated Universal Time)1" },
        { "new Date(5) - 1", "4" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// A setter splits the current time value into components, replaces those it was given and builds a
// new time value. A required argument left out counts as NaN and makes the date invalid.
TEST_F(DateInUTC, GettersAndSetters)
{
    // On an invalid date the full-year setters and setYear start again from time 0, which is why
    // setFullYear(2000) gives 1 January 2000; setHours leaves it NaN. Setting month 1 on 31
    // January asks for 31 February, and with 29 days in that month it becomes 2 March. getYear is
    // the year minus 1900, so 2020 gives 120. An argument's valueOf may change the same date: a
    // valid date is then overwritten from the components read earlier, while a date that was NaN
    // at the start returns NaN and keeps the time set by valueOf.
    const Case cases[] = {
        { "var d = new Date(Date.UTC(2020, 1, 29, 13, 14, 15, 16)); [d.getFullYear(), d.getMonth(), d.getDate(),"
          " d.getDay(), d.getHours(), d.getMinutes(), d.getSeconds(), d.getMilliseconds(), d.getTimezoneOffset(),"
          " d.getUTCDay(), d.getUTCMilliseconds(), d.getYear()].join()",
            "2020,1,29,6,13,14,15,16,0,6,16,120" },
        { "var d = new Date(NaN); [d.getFullYear(), d.getUTCDate(), d.getTimezoneOffset(), d.getYear(), d.getTime()].join()",
            "NaN,NaN,NaN,NaN,NaN" },
        { "var d = new Date(0); d.setMinutes() + ' ' + d.getTime()", "NaN NaN" },
        { "var d = new Date(NaN); d.setHours(1) + ' ' + d.getTime()", "NaN NaN" },
        { "var d = new Date(NaN); d.setFullYear(2000) + ' ' + d.toISOString()", "946684800000 2000-01-01T00:00:00.000Z" },
        { "var d = new Date(NaN); d.setUTCFullYear(2000, 5) + ' ' + d.toISOString()",
            "959817600000 2000-06-01T00:00:00.000Z" },
        // Only the passed arguments replace components.
        { "var d = new Date(Date.UTC(2020, 0, 1, 10, 20, 30, 40)); d.setMinutes(5); d.toISOString()",
            "2020-01-01T10:05:30.040Z" },
        { "var d = new Date(Date.UTC(2020, 0, 1, 10, 20, 30, 40)); d.setHours(1, 2, 3, 4, 5); d.toISOString()",
            "2020-01-01T01:02:03.004Z" },
        { "var d = new Date(Date.UTC(2020, 0, 31)); d.setMonth(1); d.toISOString()", "2020-03-02T00:00:00.000Z" },
        { "var d = new Date(Date.UTC(2020, 0, 31)); d.setUTCDate(0); d.toISOString()", "2019-12-31T00:00:00.000Z" },
        { "var d = new Date(Date.UTC(2020, 0, 31)); d.setFullYear(2021, 1, 28); d.toISOString()",
            "2021-02-28T00:00:00.000Z" },
        { "var d = new Date(0); d.setMilliseconds(NaN) + ' ' + d.getTime()", "NaN NaN" },
        { "var d = new Date(0); [d.setYear(99), d.getFullYear(), d.setYear(0), d.getFullYear(), d.setYear(100),"
          " d.getFullYear(), d.setYear(), d.getTime()].join()",
            "915148800000,1999,-2208988800000,1900,-59011459200000,100,NaN,NaN" },
        { "var d = new Date(NaN); d.setYear(2001); d.toISOString()", "2001-01-01T00:00:00.000Z" },
        { "var d = new Date(0); [d.setTime(), d.getTime(), d.setTime('12'), d.setTime(8.64e15 + 1), d.setTime(-1.5)].join()",
            "NaN,NaN,12,NaN,-1" },
        // The components are those before the arguments' conversions.
        { "var d = new Date(0); d.setMinutes({ valueOf() { d.setTime(86400000); return 1; } }); d.toISOString()",
            "1970-01-01T00:01:00.000Z" },
        { "var d = new Date(NaN); d.setHours({ valueOf() { d.setTime(0); return 1; } }) + ' ' + d.getTime()", "NaN 0" },
        { "Date.prototype.setMinutes.length + ' ' + Date.prototype.setUTCHours.length + ' ' + Date.prototype.setFullYear.length"
          " + ' ' + Date.prototype.toJSON.length + ' ' + Date.prototype.getDay.length",
            "3 4 3 1 0" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// Date.prototype is an ordinary object and not a Date, so the getters reject it like any other
// receiver. toJSON and Symbol.toPrimitive are generic and accept other objects.
TEST_F(DateInUTC, PrototypeShapeConversionsAndErrors)
{
    // The 47 names leave out the Symbol.toPrimitive method, since getOwnPropertyNames lists no
    // symbols; adding a prototype method changes the count. toGMTString is the same function
    // object as toUTCString, so its name and its error text say toUTCString. toJSON gives null
    // when the receiver converts to a number that is not finite, and otherwise calls toISOString.
    // In the last entry the receiver is checked before the argument is converted; otherwise the
    // thrown 1 would surface instead of the TypeError.
    const Case cases[] = {
        { "Object.getOwnPropertyNames(Date.prototype).length + ' ' + Object.prototype.toString.call(Date.prototype)",
            "47 [object Object]" },
        { "Date.prototype.toGMTString === Date.prototype.toUTCString && Date.prototype.toGMTString.name", "toUTCString" },
        { "var p = Object.getOwnPropertyDescriptor(Date.prototype, Symbol.toPrimitive);"
          " p.writable + ' ' + p.enumerable + ' ' + p.configurable + ' ' + p.value.name + ' ' + p.value.length",
            "false false true [Symbol.toPrimitive] 1" },
        { "var p = Object.getOwnPropertyDescriptor(Date.prototype, 'getTime'); p.writable + ' ' + p.enumerable + ' ' + p.configurable",
            "true false true" },
        { "Object.prototype.toString.call(new Date(0))", "[object Date]" },
        { "var d = new Date(0); typeof d[Symbol.toPrimitive]('default') + ' ' + typeof d[Symbol.toPrimitive]('string')"
          " + ' ' + d[Symbol.toPrimitive]('number')",
            "string string 0" },
        { "new Date(0)[Symbol.toPrimitive]('x')", "TypeError: Date.prototype.toPrimitive: illegal first argument" },
        { "new Date(0)[Symbol.toPrimitive](1)", "TypeError: Date.prototype.toPrimitive: illegal first argument" },
        { "Date.prototype[Symbol.toPrimitive].call(1, 'number')",
            "TypeError: Date.prototype.toPrimitive: this value is not an object" },
        { "Date.prototype[Symbol.toPrimitive].call({ valueOf() { return 7; } }, 'number')", "7" },
        { "Date.prototype.toJSON.call({ valueOf() { return Infinity; } })", "null" },
        { "Date.prototype.toJSON.call({ toISOString() { return 1; } })", "1" },
        { "new Date(0).toJSON() + ' ' + new Date(NaN).toJSON()", "1970-01-01T00:00:00.000Z null" },
        { "Date.prototype.toJSON.call({})", "TypeError: Callee is not a function object" },
        { "Date.prototype.toJSON.call(null)", "TypeError: cannot convert null into object" },
        { "Date.prototype.getTime.call({})", "TypeError: Date.prototype.getTime: this value is not a Date object" },
        { "Date.prototype.getDay.call(Date.prototype)", "TypeError: Date.prototype.getDay: this value is not a Date object" },
        { "Date.prototype.toGMTString.call(1)", "TypeError: Date.prototype.toUTCString: this value is not a Date object" },
        { "Date.prototype.setUTCHours.call('', 1)",
            "TypeError: Date.prototype.setUTCHours: this value is not a Date object" },
        { "Date.prototype.setMinutes.call({}, { valueOf() { throw 1; } })",
            "TypeError: Date.prototype.setMinutes: this value is not a Date object" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(DateInTokyo, LocalTimeEastOfGreenwich)
{
    // getTimezoneOffset is UTC minus local time, hence -540 for nine hours east. Local midnight on
    // 1 January 2020 is 1577836800000 - 32400000 = 1577804400000, or 15:00 UTC on 31 December. A
    // date-only ISO text is read as UTC, but an ISO text with a time and no zone, and the looser
    // forms, are local. Setting the year of an invalid date starts from local midnight, so 1970
    // gives -32400000.
    const Case cases[] = {
        { "new Date(0).getTimezoneOffset() + ' ' + new Date(0).toString()",
            "-540 Thu Jan 01 1970 09:00:00 GMT+0900 (Japan Standard Time)" },
        { "var d = new Date(2020, 0, 1); d.getTime() + ' ' + d.getUTCDate() + ' ' + d.getUTCHours() + ' ' + d.getDate()",
            "1577804400000 31 15 1" },
        { "Date.parse('2020-01-01T00:00') + ' ' + Date.parse('2020-01-01') + ' ' + Date.parse('Jan 1 2020')",
            "1577804400000 1577836800000 1577804400000" },
        { "var d = new Date(NaN); d.setFullYear(1970); d.getTime()", "-32400000" },
        { "var d = new Date(Date.UTC(2020, 0, 1, 20)); d.getDay() + ' ' + d.getUTCDay() + ' ' + d.toUTCString()",
            "4 3 Wed, 01 Jan 2020 20:00:00 GMT" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// Years far from the present must still get a New York offset: 1800 has plain standard time, 300
// minutes, and July 2040 has daylight time, 240.
TEST_F(DateInNewYork, DaylightTimeAndEquivalentYears)
{
    // In spring, 6:30 UTC is 1:30 local and 7:30 UTC is 3:30, as the hour from 2 to 3 does not
    // exist. In autumn 5:30 and 6:30 UTC both read 1:30 local. The loop switches between a
    // winter-time and a summer-time date, so an offset remembered from one and applied to the
    // other would show as a wrong hour.
    const Case cases[] = {
        { "[new Date(2020, 6, 1), new Date(2020, 0, 1), new Date(1800, 0, 1), new Date(2040, 6, 1), new Date(1970, 6, 1)]"
          ".map(d => d.getTimezoneOffset()).join()",
            "240,300,300,240,240" },
        { "new Date(2020, 6, 1).toString() + '|' + new Date(2020, 0, 1).toTimeString()",
            "Wed Jul 01 2020 00:00:00 GMT-0400 (Eastern Daylight Time)|00:00:00 GMT-0500 (Eastern Standard Time)" },
        // Around the spring change (07:00 UTC on 8 March 2020) the UTC fields stay exact.
        { "[Date.UTC(2020, 2, 8, 6, 30), Date.UTC(2020, 2, 8, 7, 30), Date.UTC(2020, 10, 1, 5, 30), Date.UTC(2020, 10, 1, 6, 30)]"
          ".map(t => { var d = new Date(t); return d.getUTCHours() + ':' + d.getUTCMinutes() + '/' + d.getHours(); }).join()",
            "6:30/1,7:30/3,5:30/1,6:30/1" },
        { "var a = new Date(Date.UTC(2020, 2, 8, 6, 30)), b = new Date(Date.UTC(2020, 6, 1, 12)), s = '';"
          " for (var i = 0; i < 4; i++) s += (i & 1 ? b : a).getUTCHours() + ','; s",
            "6,12,6,12," },
        { "new Date(2020, 6, 1, 12).toISOString() + ' ' + new Date(2020, 0, 1, 12).toISOString()",
            "2020-07-01T16:00:00.000Z 2020-01-01T17:00:00.000Z" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

// A zone three and a half hours west: the offset's minutes keep their sign.
TEST_F(DateInStJohns, HalfHourOffsets)
{
    // The winter offset is -210 minutes, which splits into -3 hours and -30 minutes and prints as
    // -0330; rounding the hours down would give -4 instead. Summer is an hour closer to UTC, -150
    // minutes, printed as -0230. getTimezoneOffset has the opposite sign, so winter is 210.
    const Case cases[] = {
        { "new Date(2020, 0, 1).toString()", "Wed Jan 01 2020 00:00:00 GMT-0330 (Newfoundland Standard Time)" },
        { "new Date(2020, 6, 1).toTimeString()", "00:00:00 GMT-0230 (Newfoundland Daylight Time)" },
        { "new Date(2020, 0, 1).getTimezoneOffset()", "210" },
    };
    expectAll(cases, sizeof cases / sizeof cases[0]);
}

} // namespace
