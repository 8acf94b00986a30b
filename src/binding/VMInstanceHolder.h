// The collected cell through which a web view holds its page's script VM.
// The VM itself is created by the script bindings; until they exist the
// holder stays empty.
#pragma once

#include "platform/memory/Collected.h"

namespace Quendril {

class WebView;

struct VMInstanceHolder : public Collected {
    void* vm { nullptr };
};

// Creates the page's VM in the holder with the view's locale and time zone.
void createVMInstance(VMInstanceHolder*, const char* locale, const char* timeZone);

// Zeroes 102,400 bytes of stack below the caller, so stale words in dead
// frames keep nothing alive in the conservative collector.
void clearStackSmall();

} // namespace Quendril
