// Starts the loopback test server (tests/platform/network/curl/
// loopback_server.py) on 127.0.0.1 (or another loopback address, a second
// origin) with an ephemeral port and stops it again.
// The server also stops by itself when this process goes away, because its
// standard input is a pipe from here.
#pragma once

#include <string>
#include <sys/types.h>

namespace VexaTest {

class LoopbackServer {
public:
    enum class Mode { Http, Https, Http2 };

    // address: a loopback address of 127.0.0.0/8 (the plain HTTP mode only
    // serves on another one than 127.0.0.1).
    explicit LoopbackServer(Mode, const std::string& address = "127.0.0.1");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://<address>:<port>" (or https) followed by path.
    std::string url(const std::string& path) const;
    // "<address>:<port>", the host text transfers key their handles by.
    std::string host() const;
    // The server's scratch directory (certificates, the HTTP/2 server's log).
    const std::string& directory() const { return m_directory; }
    void stop();

private:
    Mode m_mode;
    std::string m_address;
    int m_port = 0;
    pid_t m_pid = -1;
    int m_stdinFd = -1;
    std::string m_directory;
};

// A fresh directory under the system's temporary directory, removed with all
// its content by the destructor.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& content);

} // namespace VexaTest
