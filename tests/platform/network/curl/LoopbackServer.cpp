#include "LoopbackServer.h"

#include "support/TemporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace VexaTest {

namespace {

// How long the server may take to report that it accepts connections. Only
// a broken set-up waits this long: the wait ends as soon as the server is
// ready, which on a busy machine (many tests starting servers and making
// certificates at once) can take many seconds.
constexpr int kStartTimeoutMilliseconds = 180000;

} // namespace

LoopbackServer::LoopbackServer(Mode mode, const std::string& address)
    : m_mode(mode)
    , m_address(address)
{
    m_directory = makeTemporaryFolder("vexa-net");
    if (m_directory.empty())
        return;
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    const char* modeName = mode == Mode::Http ? "http" : mode == Mode::Https ? "https" : "h2";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        // The interpreter the build found, by its own path: a version
        // manager's shim on PATH would cost seconds for every server.
        execl(VEXA_PYTHON3, "python3", VEXA_LOOPBACK_SERVER_SCRIPT, "--mode", modeName, "--dir",
            m_directory.c_str(), "--host", m_address.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return;
    }
    m_pid = pid;
    m_stdinFd = toChild[1];

    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMilliseconds);
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        struct pollfd descriptor { fromChild[0], POLLIN, 0 };
        if (poll(&descriptor, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[256];
        ssize_t n = read(fromChild[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(fromChild[0]);
    if (line.compare(0, 6, "READY ") == 0)
        m_port = std::atoi(line.c_str() + 6);
    if (m_port <= 0)
        stop();
}

LoopbackServer::~LoopbackServer()
{
    stop();
    removeFolder(m_directory);
}

void LoopbackServer::stop()
{
    if (m_stdinFd >= 0) {
        close(m_stdinFd);
        m_stdinFd = -1;
    }
    if (m_pid > 0) {
        // Closing its input stops the server; give it a moment, then insist.
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    m_port = 0;
}

std::string LoopbackServer::url(const std::string& path) const
{
    return std::string(m_mode == Mode::Http ? "http" : "https") + "://" + host() + path;
}

std::string LoopbackServer::host() const
{
    return m_address + ":" + std::to_string(m_port);
}

TemporaryDirectory::TemporaryDirectory()
    : m_path(makeTemporaryFolder("vexa-net"))
{
}

TemporaryDirectory::~TemporaryDirectory()
{
    removeFolder(m_path);
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

void writeWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << content;
}

} // namespace VexaTest
