// Serves a folder over HTTP on 127.0.0.1 (GET and HEAD of its files, 404
// for anything else), so that a page's root-relative paths resolve to the
// suite root. The server runs in a process of its own, started before any
// thread of the caller exists and ended with it, so that the caller may fork
// workers afterwards. A server may serve the folder without its SVG (see
// SVGRemoval.h): SVG files are not found, and HTML pages and style sheets
// come without their SVG.
#pragma once

#include <string>
#include <sys/types.h>

namespace CssReftests {

class SuiteServer {
public:
    enum class Content { AsIs, WithoutSVG };

    SuiteServer() = default;
    SuiteServer(const SuiteServer&) = delete;
    SuiteServer& operator=(const SuiteServer&) = delete;
    ~SuiteServer() { stop(); }

    // Listens on a free loopback port and starts the serving process; false
    // (with the reason in `error`) when it cannot.
    bool start(const std::string& root, std::string& error, Content = Content::AsIs);
    void stop();

    unsigned short port() const { return m_port; }
    // The listening socket, which a forked worker should close.
    int listeningSocket() const { return m_socket; }

    // The file under `root` that a request path names, or empty when it
    // names none (a ".." segment, a bad escape, a NUL). Exposed for tests.
    static std::string filePathForRequest(const std::string& root, const std::string& requestPath);

private:
    [[noreturn]] void serve(const std::string& root, Content);

    int m_socket { -1 };
    unsigned short m_port { 0 };
    pid_t m_process { -1 };
    // The process that started the server: only it stops it (a forked
    // worker leaves it alone).
    pid_t m_owner { -1 };
};

} // namespace CssReftests
