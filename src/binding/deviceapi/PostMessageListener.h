// The receiver of the messages a plug-in instance posts to the page.
#pragma once

#include <string>

namespace zeph {
namespace xwalk {

class PostMessageListener {
public:
    virtual void PostMessageToJS(const std::string& message) = 0;

protected:
    ~PostMessageListener() = default;
};

} // namespace xwalk
} // namespace zeph
