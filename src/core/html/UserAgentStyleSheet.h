// The user-agent style sheet: one line of rules (UserAgentStyleSheet.css, one
// rule per line, joined by scripts/gen_user_agent_style_sheet.py).
#pragma once

#include <cstddef>

namespace Quendril {

extern const char userAgentStyleSheet[];
extern const size_t userAgentStyleSheetRuleCount;

} // namespace Quendril
