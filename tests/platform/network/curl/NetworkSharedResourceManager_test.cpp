#include "LoopbackServer.h"
#include "TransferTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

using namespace Quendril;
using VexaTest::LoopbackServer;
using VexaTest::RecordingTransfer;
using VexaTest::ThreadTaskPoster;

namespace {

class HandlePoolTest : public ::testing::Test {
protected:
    void TearDown() override { NetworkSharedResourceManager::destroy(); }
};

// The connections that carried requests, by the HTTP/2 server's log: it tags
// every line with the id of the connection it belongs to.
std::set<std::string> connectionsWithRequests(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::set<std::string> ids;
    std::string line;
    std::regex request("^(\\[id=[0-9]+\\]) .*recv \\(stream_id=[0-9]+\\) :path:");
    std::smatch match;
    while (std::getline(log, line)) {
        if (std::regex_search(line, match, request))
            ids.insert(match[1]);
    }
    return ids;
}

bool waitUntil(const std::function<bool()>& condition, int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

struct Http2Transfer {
    RecordingTransfer recording;
    Http2Wait wait;
    Http2Transfer(const LoopbackServer& server, const std::string& path)
        : recording(server.url(path), server.host())
    {
        recording.transfer.useHttp2 = true;
        recording.transfer.ignoreSSLVerify = true;
        recording.transfer.http2Wait = &wait;
    }
};

} // namespace

TEST_F(HandlePoolTest, ReusesHandlesPerHost)
{
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    CURL* first = manager->takeEasyHandle("a:1");
    CURL* second = manager->takeEasyHandle("a:1");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    manager->returnEasyHandle("a:1", first);
    EXPECT_EQ(manager->pooledHandleCount(), 1u);
    // Another host gets a fresh handle; the same host gets the pooled one.
    CURL* other = manager->takeEasyHandle("b:1");
    EXPECT_NE(other, first);
    EXPECT_EQ(manager->takeEasyHandle("a:1"), first);
    EXPECT_EQ(manager->pooledHandleCount(), 0u);
    for (CURL* handle : { first, second, other })
        manager->returnEasyHandle("a:1", handle);
    manager->clearEasyHandlePool();
    EXPECT_EQ(manager->pooledHandleCount(), 0u);
}

TEST_F(HandlePoolTest, PruningDropsIdleHandles)
{
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    for (int i = 0; i < 3; ++i)
        manager->returnEasyHandle("h", curl_easy_init());
    // Past both the prune interval (500 ms) and the idle limit (250 ms).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    manager->returnEasyHandle("h", curl_easy_init());
    EXPECT_EQ(manager->pooledHandleCount(), 1u);
}

TEST_F(HandlePoolTest, PruningStartsAboveTwelveHandles)
{
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    // The first return prunes (the last prune is long ago), the next ones do
    // not until the pool holds more than 12. A round that a busy machine
    // stretched past the prune interval proves nothing and is run again.
    for (int round = 0; round < 20; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 13; ++i)
            manager->returnEasyHandle("h", curl_easy_init());
        size_t count = manager->pooledHandleCount();
        if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
            EXPECT_EQ(count, 13u);
            return;
        }
        manager->clearEasyHandlePool();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    ADD_FAILURE() << "never 13 returns within 200 ms";
}

TEST(Http2Threads, TwoRequestsShareOneConnectionOnOneThread)
{
    LoopbackServer server(LoopbackServer::Mode::Http2);
    ASSERT_TRUE(server.isRunning());
    ThreadTaskPoster engine;
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    manager->ensureMultiThread(&engine, server.host());
    manager->ensureMultiThread(&engine, server.host());
    EXPECT_EQ(manager->multiThreadCount(), 1u);

    Http2Transfer first(server, "/a.txt");
    Http2Transfer second(server, "/b.txt");
    int32_t firstResult = -1;
    int32_t secondResult = -1;
    std::thread one([&] { firstResult = first.recording.transfer.perform(); });
    std::thread two([&] { secondResult = second.recording.transfer.perform(); });
    one.join();
    two.join();
    EXPECT_EQ(firstResult, 0);
    EXPECT_EQ(secondResult, 0);
    EXPECT_EQ(first.recording.body, "first");
    EXPECT_EQ(second.recording.body, "second");
    EXPECT_EQ(first.recording.transfer.response->status, 200);

    EXPECT_EQ(connectionsWithRequests(server.directory() + "/nghttpd.log").size(), 1u);

    // Another host (same server, another name) gets a thread of its own.
    std::string otherHost = "localhost:" + std::to_string(server.port());
    manager->ensureMultiThread(&engine, otherHost);
    EXPECT_EQ(manager->multiThreadCount(), 2u);
    NetworkSharedResourceManager::destroy();
}

TEST(Http2Threads, IdleThreadStopsAndRestartsForTheNextTransfer)
{
    LoopbackServer server(LoopbackServer::Mode::Http2);
    ASSERT_TRUE(server.isRunning());
    ThreadTaskPoster engine;
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    manager->ensureMultiThread(&engine, server.host());

    {
        Http2Transfer transfer(server, "/a.txt");
        EXPECT_EQ(transfer.recording.transfer.perform(), 0);
    }
    // 61 idle rounds of at least 50 ms each.
    ASSERT_TRUE(waitUntil([&] { return !manager->isMultiThreadRunning(server.host()); }, 20));

    // The transfer thread queues its transfer and asks the engine thread to
    // restart the host thread.
    Http2Transfer again(server, "/b.txt");
    EXPECT_EQ(again.recording.transfer.perform(), 0);
    EXPECT_EQ(again.recording.body, "second");
    EXPECT_EQ(engine.postedCount(), 1);
    EXPECT_TRUE(manager->isMultiThreadRunning(server.host()));
    NetworkSharedResourceManager::destroy();
}

TEST(Http2Threads, DestroyWakesQueuedTransfersWithAnAbortedResult)
{
    // A slow answer keeps the transfer in flight on the host thread until
    // shutdown.
    ThreadTaskPoster engine;
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    LoopbackServer server(LoopbackServer::Mode::Http);
    ASSERT_TRUE(server.isRunning());
    manager->ensureMultiThread(&engine, server.host());
    RecordingTransfer slow(server.url("/slow?ms=5000"), server.host());
    Http2Wait wait;
    slow.transfer.http2Wait = &wait;
    int32_t result = -1;
    std::thread transfer([&] { result = slow.transfer.perform(); });
    // Destroy once the server holds the request, however long the host
    // thread took to send it.
    ASSERT_TRUE(waitUntil(
        [&] {
            RecordingTransfer log(server.url("/log"), server.host());
            return log.transfer.perform() == 0 && log.body.find("GET /slow") != std::string::npos;
        },
        60));
    NetworkSharedResourceManager::destroy();
    transfer.join();
    EXPECT_EQ(result, CURLE_ABORTED_BY_CALLBACK);
}

TEST(Http2Threads, DestroyedPosterIsForgottenAndNeverUsed)
{
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    ThreadTaskPoster kept;
    {
        ThreadTaskPoster view;
        manager->ensureMultiThread(&view, "gone:1");
        manager->ensureMultiThread(&kept, "kept:1");
        EXPECT_EQ(manager->taskPosterFor("gone:1"), &view);
    }
    EXPECT_EQ(manager->taskPosterFor("gone:1"), nullptr);
    EXPECT_EQ(manager->taskPosterFor("kept:1"), &kept);

    // Once the idle thread stops by itself, a transfer for the host has no
    // one to restart it: it fails at once instead of posting to the
    // destroyed poster.
    ASSERT_TRUE(waitUntil([&] { return !manager->isMultiThreadRunning("gone:1"); }, 20));
    Http2Wait wait;
    CURL* easy = curl_easy_init();
    EXPECT_EQ(manager->performThroughMultiThread("gone:1", &wait, easy), CURLE_FAILED_INIT);
    curl_easy_cleanup(easy);
    // A view created later for the host takes over the record.
    ThreadTaskPoster next;
    manager->ensureMultiThread(&next, "gone:1");
    EXPECT_EQ(manager->taskPosterFor("gone:1"), &next);
    EXPECT_TRUE(manager->isMultiThreadRunning("gone:1"));
    NetworkSharedResourceManager::destroy();
}

TEST(Http2Threads, TransferForAHostWithoutThreadFailsAtOnce)
{
    NetworkSharedResourceManager* manager = NetworkSharedResourceManager::instance();
    Http2Wait wait;
    CURL* easy = curl_easy_init();
    EXPECT_EQ(manager->performThroughMultiThread("nowhere:1", &wait, easy), CURLE_FAILED_INIT);
    curl_easy_cleanup(easy);
    NetworkSharedResourceManager::destroy();
}
