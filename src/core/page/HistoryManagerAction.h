// How a navigation changes the session history.
#pragma once

#include <cstdint>

namespace Quendril {

enum HistoryManagerAction : int32_t {
    HistoryPush = 0,
    HistoryReplace = 1,
    // A traversal: the history stays as it is; only this action lets a
    // navigation stay in the document.
    HistoryTraverse = 2,
};

} // namespace Quendril
