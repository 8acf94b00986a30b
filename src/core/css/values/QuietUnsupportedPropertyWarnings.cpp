/*
 * Counts the open scopes of each thread, so scopes can nest and active() holds until the outermost
 * one closes.
 */
#include "core/css/values/QuietUnsupportedPropertyWarnings.h"

namespace Quendril {

namespace {

thread_local unsigned openScopes = 0;

} // namespace

QuietUnsupportedPropertyWarnings::QuietUnsupportedPropertyWarnings()
{
    ++openScopes;
}

QuietUnsupportedPropertyWarnings::~QuietUnsupportedPropertyWarnings()
{
    --openScopes;
}

bool QuietUnsupportedPropertyWarnings::active()
{
    return openScopes;
}

} // namespace Quendril
