#include "core/dom/CustomElementReactionScope.h"

namespace Quendril {

CustomElementReactionScope* CustomElementReactionScope::s_current = nullptr;

} // namespace Quendril
