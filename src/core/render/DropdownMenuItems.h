// What the host's dropdown menu is given for a select: the option labels
// (UTF-8) and the selected index. Made with the process allocator; the
// handler that receives it deletes the record and its vector.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quendril {

struct DropdownMenuItems {
    std::vector<std::string>* items;
    int32_t selectedIndex;
};

} // namespace Quendril
