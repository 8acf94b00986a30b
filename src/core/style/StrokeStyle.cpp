/*
 * Translates stroke cap and join values to keywords and back, with one table per property serving
 * both directions.
 */
#include "core/style/StrokeStyle.h"

#include "platform/logging/Assertions.h"
#include "platform/text/String.h"

namespace Quendril {

namespace {

// The index in each table is the enum value, so the order must follow StrokeLineCap and
// StrokeLineJoin; both tables need exactly three entries to bind to fromTable().
const char* const kLineCaps[] = { "butt", "round", "square" };
const char* const kLineJoins[] = { "round", "bevel", "miter" };

bool fromTable(const char* const (&table)[3], const String* text, int32_t& out)
{
    for (int32_t value = 0; value < 3; ++value) {
        // Null text matches nothing and gives false.
        if (text && text->equals(table[value])) {
            out = value;
            return true;
        }
    }
    return false;
}

} // namespace

String* strokeLineCapToString(int32_t value)
{
    RELEASE_ASSERT(value >= 0 && value <= 2);
    return String::fromASCII(kLineCaps[value]);
}

String* strokeLineJoinToString(int32_t value)
{
    RELEASE_ASSERT(value >= 0 && value <= 2);
    return String::fromASCII(kLineJoins[value]);
}

bool strokeLineCapFromString(const String* text, int32_t& out)
{
    return fromTable(kLineCaps, text, out);
}

bool strokeLineJoinFromString(const String* text, int32_t& out)
{
    return fromTable(kLineJoins, text, out);
}

} // namespace Quendril
