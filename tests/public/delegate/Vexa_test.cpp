/*
 * Tests starting, configuring and stopping the engine through the static host API, its C-style
 * functions, the cookie manager and the instance behind them. Fixture tests start the engine on a
 * temporary directory and inspect the instance with lambdas run on the engine thread. That thread
 * outlives the instance, so work can still be run on it after Finalize. Collector state, such as
 * the free-space divisor, also survives from one start to the next, so a later start does not
 * begin with a fresh collector.
 */
#include "Quendril.h"
#include "core/util/AtomicString.h"
#include "core/util/LineBreakerIteratorPool.h"
#include "platform/threading/MainThread.h"
#include "public/delegate/CookieManager.h"
#include "public/delegate/ThreadedCallHelper.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/VexaInstance.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gc.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>

using VexaDelegate::CookieManager;
using VexaDelegate::Vexa;
using VexaTest::onEngineThread;

namespace {

std::string makeTemporaryDirectory()
{
    return VexaTest::makeTemporaryFolder("vexa-test");
}

// False for a missing path as well as for one that names something other than a directory.
bool isDirectory(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The collector's running total, read on the engine thread. It does not restart with the instance,
// so callers subtract two readings.
unsigned long collectionCount()
{
    unsigned long count = 0;
    onEngineThread([&] { count = GC_get_gc_no(); });
    return count;
}

// Replaces the jar with a single cookie. The tab-separated fields are host, subdomain flag, path,
// secure flag, expiry, name and value; the expiry lies 86400 seconds, one day, ahead so that
// loading does not drop the cookie as expired.
void writeCookieJar(const std::string& directory, const std::string& host, const std::string& name,
    const std::string& value)
{
    std::ofstream jar(directory + "/cookies.txt");
    jar << "# Netscape HTTP Cookie File\n"
        << host << "\tFALSE\t/\tFALSE\t" << (time(nullptr) + 86400) << "\t" << name << "\t" << value
        << "\n";
}

class VexaTest_ : public ::testing::Test {
protected:
    // Stops an instance that a test left running, also after a failed ASSERT, because the next
    // test's Initialize would be fatal on top of it. Tests that already called Finalize are left
    // alone, as a second Finalize is fatal too.
    void TearDown() override
    {
        if (Vexa::IsInitialized())
            Vexa::Finalize();
    }
};
using VexaApi = VexaTest_;

TEST_F(VexaApi, InitializeCreatesTheDirectoryAndLoadsItsCookieJar)
{
    // The last component does not exist yet, so start-up has to create it.
    std::string directory = makeTemporaryDirectory() + "/data";
    EXPECT_FALSE(isDirectory(directory));
    Vexa::Initialize(directory.c_str());
    EXPECT_TRUE(Vexa::IsInitialized());
    EXPECT_TRUE(isDirectory(directory));
    Vexa::Finalize();
    EXPECT_FALSE(Vexa::IsInitialized());

    // Written while no instance runs, so the cookie can only come from the file when the next
    // start loads it.
    writeCookieJar(directory, "cookies.example", "a", "1");
    Vexa::Initialize(directory.c_str());
    CookieManager* cookies = CookieManager::GetInstance();
    EXPECT_EQ(CookieManager::GetInstance(), cookies);
    EXPECT_TRUE(cookies->HasCookies());
    EXPECT_NE(cookies->GetCookie("http://cookies.example/page").find("a=1"), std::string::npos);
    EXPECT_EQ(cookies->GetCookie("http://other.example/"), "");

    // The manager can go and come back; the jar keeps its cookies.
    CookieManager::Destroy();
    // Destroying the manager when there is none must do nothing.
    CookieManager::Destroy();
    cookies = CookieManager::GetInstance();
    EXPECT_TRUE(cookies->HasCookies());

    cookies->ClearCookies();
    EXPECT_FALSE(cookies->HasCookies());
    EXPECT_EQ(cookies->GetCookie("http://cookies.example/page"), "");
    Vexa::Finalize();

    // A directory that cannot be made is logged and start-up goes on.
    {
        VexaTest::LogCapture capture;
        // cookies.txt is a regular file, so no directory can be made beneath it.
        std::string unmakeable = directory + "/cookies.txt/below";
        Vexa::Initialize(unmakeable.c_str());
        EXPECT_TRUE(Vexa::IsInitialized());
        Vexa::Finalize();
        EXPECT_EQ(
            capture.linesContaining("Failed to create directory(" + unmakeable + ")").size(), 1u);
    }

    // Cleared cookies stay cleared for the next start.
    Vexa::Initialize(directory.c_str());
    EXPECT_FALSE(CookieManager::GetInstance()->HasCookies());
}

TEST_F(VexaApi, VersionAndCollectionFrequency)
{
    Vexa::Initialize(makeTemporaryDirectory().c_str());
    int major = 0, minor = 0, patch = 0;
    Vexa::GetVersion(&major, &minor, &patch);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 3);
    EXPECT_EQ(patch, 7);
    // Reset first, so that the 3 below must come from the call with null for the other two parts.
    minor = 0;
    Vexa::GetVersion(nullptr, &minor, nullptr);
    EXPECT_EQ(minor, 3);
    Vexa::GetVersion(nullptr, nullptr, nullptr);
    VexaDelegate_Vexa_GetVersion(&major, nullptr, &patch);
    EXPECT_EQ(major, 1);

    EXPECT_EQ(Vexa::GetGCFrequency(), 12);
    Vexa::SetGCFrequency(30);
    EXPECT_EQ(Vexa::GetGCFrequency(), 30);
    // A divisor of 0 would make the collector divide by zero: ignored.
    Vexa::SetGCFrequency(0);
    EXPECT_EQ(VexaDelegate_Vexa_GetGCFrequency(), 30);
    GC_word divisor = 0;
    // The frequency is handed to the collector as its free-space divisor; reading it there shows
    // that the ignored 0 left 30 in place.
    onEngineThread([&] { divisor = GC_get_free_space_divisor(); });
    EXPECT_EQ(divisor, 30u);

    // A later instance starts at 12 but leaves the collector's divisor alone.
    Vexa::Finalize();
    VexaDelegate_Vexa_Initialize(makeTemporaryDirectory().c_str());
    EXPECT_TRUE(VexaDelegate_Vexa_IsInitialized());
    EXPECT_EQ(Vexa::GetGCFrequency(), 12);
    onEngineThread([&] { divisor = GC_get_free_space_divisor(); });
    EXPECT_EQ(divisor, 30u);
    // The C-style functions act on the same instance, so the static getter must see this value.
    VexaDelegate_Vexa_SetGCFrequency(20);
    EXPECT_EQ(Vexa::GetGCFrequency(), 20);
    VexaDelegate_Vexa_Finalize();
    EXPECT_FALSE(Vexa::IsInitialized());
}

TEST_F(VexaApi, CollectionFrequencyChangesOnlyBetweenEngineTasks)
{
    Vexa::Initialize(makeTemporaryDirectory().c_str());
    // The engine thread reads the frequency after each rendering; a host
    // setting it meanwhile must wait for the engine thread to be free.
    std::atomic<bool> hostStarted { false };
    // Started inside the engine task but joined outside it: SetGCFrequency waits for the engine
    // thread, so a join within the task would never return.
    std::thread host;
    uint8_t before = 0, after = 0;
    onEngineThread([&] {
        before = VexaDelegate::engineInstance()->gcFrequency();
        host = std::thread([&] {
            hostStarted = true;
            Vexa::SetGCFrequency(40);
        });
        while (!hostStarted)
            std::this_thread::yield();
        // hostStarted is set before the setter is called, so the flag alone does not show that the
        // call is under way. The pause gives a setter that failed to wait the time to change the
        // value, which would make after 40 instead of 12.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = VexaDelegate::engineInstance()->gcFrequency();
    });
    host.join();
    EXPECT_EQ(before, 12);
    EXPECT_EQ(after, 12);
    EXPECT_EQ(Vexa::GetGCFrequency(), 40);
    Vexa::Finalize();
}

TEST_F(VexaApi, RepeatedStartsLogEachCollectionOnce)
{
    std::string directory = makeTemporaryDirectory();
    pid_t engineThread = 0;
    // Two rounds in one process: a log hook added again by the second start would give two lines
    // for each collection.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(Vexa::IsInitialized());
        Vexa::Initialize(directory.c_str());
        VexaTest::LogCapture capture;
        // Read once the capture is in place, so that counted collections are also captured ones.
        unsigned long before = collectionCount();
        pid_t thread = 0;
        onEngineThread([&] {
            thread = Quendril::currentThreadId();
            GC_gcollect();
            GC_gcollect();
        });
        // The first round only notes the thread; the second must find the same one still serving
        // the new instance.
        if (round == 0)
            engineThread = thread;
        EXPECT_EQ(thread, engineThread);
        Vexa::Finalize();
        // Read after Finalize so that collections made during shutdown enter the count as well as
        // the log. The two explicit ones are therefore a lower bound.
        unsigned long collections = collectionCount() - before;
        auto lines = capture.linesContaining("Done GC: HeapSize: [");
        EXPECT_GE(collections, 2u);
        EXPECT_EQ(lines.size(), collections) << "round " << round;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].priority, 4);
        float inUse = 0, heap = 0;
        std::string message = lines[0].message;
        // Parsing starts at "Done GC", past whatever precedes it in the message; sscanf returns 2
        // only if both sizes were read.
        ASSERT_EQ(sscanf(message.c_str() + message.find("Done GC"),
                      "Done GC: HeapSize: [%f MB , %f MB]", &inUse, &heap),
            2)
            << message;
        EXPECT_GT(heap, 0);
        EXPECT_LE(inUse, heap);
        EXPECT_EQ(capture.linesContaining("Quendril::destroy").size(), 1u);
    }
}

TEST_F(VexaApi, EngineThreadHasFourMebibytesOfStack)
{
    Vexa::Initialize(makeTemporaryDirectory().c_str());
    size_t stackSize = 0;
    bool onEngine = false;
    onEngineThread([&] {
        pthread_attr_t attributes;
        // Asks for the attributes of the running thread, so this is the stack it really has: 4 *
        // 1024 * 1024 = 4194304 bytes.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
        onEngine = Quendril::isMainThread();
    });
    EXPECT_EQ(stackSize, 4194304u);
    EXPECT_TRUE(onEngine);
    // A second initialize of the call helper starts no other thread.
    VexaDelegate::ThreadedCallHelper::instance()->initialize(true);
    pid_t first = 0, second = 0;
    onEngineThread([&] { first = Quendril::currentThreadId(); });
    VexaDelegate::ThreadedCallHelper::instance()->initialize(true);
    onEngineThread([&] { second = Quendril::currentThreadId(); });
    EXPECT_EQ(first, second);
}

TEST_F(VexaApi, FinalizeReleasesWhatOnlyTheInstanceKept)
{
    Vexa::Initialize(makeTemporaryDirectory().c_str());
    // Static because the finalizer is a plain function pointer, and a lambda that becomes one
    // cannot capture a local.
    static std::atomic<int> finalized { 0 };
    onEngineThread([] {
        // Kept only by the instance's atomic-string table.
        Quendril::String* name = Quendril::AtomicString::createAtomicString(
            VexaDelegate::engineInstance()->atomicStringTable(), "a-name-only-the-table-holds");
        GC_register_finalizer_no_order(
            name, [](void*, void*) { ++finalized; }, nullptr, nullptr, nullptr);
    });
    // A task of its own, so the call that held the name pointer has returned before the collector
    // scans the stack. The count stays 0 because the table still refers to the string.
    onEngineThread([] {
        GC_gcollect();
        GC_invoke_finalizers();
    });
    EXPECT_EQ(finalized.load(), 0);
    Vexa::Finalize();
    // Only runs finalizers that are ready, without collecting: the collection that finds the
    // string unreachable has to be part of Finalize.
    onEngineThread([] { GC_invoke_finalizers(); });
    EXPECT_EQ(finalized.load(), 1);
}

// The path functions are static and need no started engine. A trailing slash is kept, giving two
// in a row, which POSIX file calls treat as one.
TEST(QuendrilInstance, DataDirectoryPathsAlwaysInsertTheSeparator)
{
    EXPECT_EQ(Quendril::Quendril::cookieFilePath("/data"), "/data/cookies.txt");
    EXPECT_EQ(Quendril::Quendril::cookieFilePath("/data/"), "/data//cookies.txt");
    EXPECT_EQ(Quendril::Quendril::localStorageFilePath("/data/"), "/data//localStorage.txt");
}

TEST_F(VexaApi, InstanceCountsLiveWebViewsAndKeepsItsRendererMode)
{
    Vexa::Initialize(makeTemporaryDirectory().c_str());
    onEngineThread([] {
        Quendril::Quendril* engine = VexaDelegate::engineInstance();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->rendererMode(), Quendril::RendererModeGL);
        EXPECT_STREQ(engine->backend(), "flutter");
        engine->incrementLiveWebViewCount();
        engine->incrementLiveWebViewCount();
        // The count has to be back at 0 before TearDown, since Finalize with a live web view ends
        // the process.
        engine->decrementLiveWebViewCount();
        engine->decrementLiveWebViewCount();
        EXPECT_EQ(engine->liveWebViewCount(), 0u);
        engine->setRendererMode(Quendril::RendererModeSoftware);
        EXPECT_EQ(engine->rendererMode(), Quendril::RendererModeSoftware);
    });
}

TEST_F(VexaApi, InstanceOwnsTheLineBreakIteratorPool)
{
    Vexa::Initialize(makeTemporaryDirectory().c_str());
    onEngineThread([] {
        Quendril::LineBreakerIteratorPool* pool = VexaDelegate::engineInstance()->lineBreakerIteratorPool();
        ASSERT_NE(pool, nullptr);
        EXPECT_NE(pool->take("en_US"), nullptr);
        // Taking does not remove an iterator from the pool: the same locale yields the same
        // object, and three takes leave one entry.
        EXPECT_EQ(pool->take("en_US"), pool->take("en_US"));
        EXPECT_EQ(pool->entries().size(), 1u);
    });
}

using VexaApiDeathTest = VexaTest_;

TEST_F(VexaApiDeathTest, MisuseIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string directory = makeTemporaryDirectory();
    // The messages hold function name, source position and engine version; the position is matched
    // as digits so that moving code does not break the test. Each death statement runs in a child
    // process, so the parent never has an instance.
    EXPECT_DEATH(Vexa::Finalize(), "Finalize\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT");
    EXPECT_DEATH(Vexa::GetGCFrequency(), "GetGCFrequency\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT");
    EXPECT_DEATH(Vexa::SetGCFrequency(3), "SetGCFrequency\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT");
    EXPECT_DEATH(Vexa::GetVersion(nullptr, nullptr, nullptr),
        "GetVersion\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT");
    EXPECT_DEATH(CookieManager::GetInstance(),
        "You must call Vexa::Initialize function before using "
        "CookieManager(.|\n)*RELEASE_ASSERT_NOT_REACHED");
    CookieManager::Destroy(); // before Initialize: nothing happens
    EXPECT_DEATH(
        {
            Vexa::Initialize(directory.c_str());
            Vexa::Initialize(directory.c_str());
        },
        "Initialize\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT");
    // The web view count is 1 when Finalize checks it. The check sits in a lambda, which is why
    // the message names operator() instead of Finalize.
    EXPECT_DEATH(
        {
            Vexa::Initialize(directory.c_str());
            onEngineThread([] { VexaDelegate::engineInstance()->incrementLiveWebViewCount(); });
            Vexa::Finalize();
        },
        "operator\\(\\)\\([0-9]+\\) > 1.3.7: RELEASE_ASSERT");
}

} // namespace
