// Device plug-ins: the interface tables and the registry in C++, and the
// `corra`/`xwalk` globals of a page in a container that enables them,
// against the test plug-in (tests/binding/deviceapi/plugins).
#include "binding/deviceapi/Extension.h"
#include "binding/deviceapi/ExtensionAdapter.h"
#include "binding/deviceapi/ExtensionInstance.h"
#include "binding/deviceapi/ExtensionManager.h"
#include "binding/deviceapi/ExtensionManagerInstance.h"
#include "public/delegate/Settings.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"
#include "support/ScriptCases.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using VexaDelegate::WebContainer;
using VexaTest::waitUntil;

// Depends on the directory set last, which is shared by the whole process, so the same name can
// give another path after open has switched folders.
std::string pluginPath(const char* name) { return DeviceAPI::pluginLibraryPath(name); }

// A symbol of the loaded test plug-in (loaded by the page first).
template<typename Function> Function testPluginSymbol(const char* name)
{
    // RTLD_NOLOAD only finds a library that is already in the process, so asking for a symbol
    // never loads the plug-in by itself. The result is null before a page has used it.
    void* library = dlopen(pluginPath("utils").c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    auto symbol = reinterpret_cast<Function>(dlsym(library, name));
    // Gives back the reference that dlopen added. The symbol stays usable only as long as the
    // engine's own load keeps the library in place.
    dlclose(library);
    return symbol;
}

// Does nothing when the plug-in was not loaded from the current directory, so TearDown can call it
// after every test.
void joinPluginThreads()
{
    if (auto join = testPluginSymbol<void (*)()>("testPluginJoinThreads"))
        join();
}

// A name has to match in full: another version number, other letter case or an empty name gives
// null and one warning.
TEST(DeviceAPIAdapter, InterfaceTablesByExactName)
{
    for (const char* name : { "XW_CoreInterface_1", "XW_MessagingInterface_1", "XW_InternalSyncMessagingInterface_1",
             "XW_Internal_EntryPointsInterface_1", "XW_Internal_RuntimeInterface_1",
             "XW_Internal_PermissionsInterface_1", "XW_InternalDataInterface_1" })
        EXPECT_NE(zeph::xwalk::ExtensionAdapter::GetInterface(name), nullptr) << name;
    for (const char* name : { "XW_CoreInterface_2", "xw_coreinterface_1", "" }) {
        // A new capture for each name, so the count of one belongs to this request alone.
        VexaTest::LogCapture log;
        EXPECT_EQ(zeph::xwalk::ExtensionAdapter::GetInterface(name), nullptr) << name;
        auto lines = log.linesContaining(std::string("Interface '") + name + "' is not supported.");
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_EQ(lines[0].priority, 5);
        EXPECT_EQ(lines[0].tag, "QuendrilDeviceAPI");
    }
}

// Plays the plug-in's part by calling the function tables directly. Setters work until the
// extension is marked initialized, and ids that were not issued are refused.
TEST(DeviceAPIAdapter, IdsAreCheckedAndDeclarationsFreezeAfterTheHandshake)
{
    zeph::xwalk::ExtensionAdapter& adapter = zeph::xwalk::ExtensionAdapter::GetInstance();
    // The adapter is shared by the process and other tests draw ids too, so only the lower bound
    // and the step of one can be checked.
    XW_Extension first = adapter.GetNextXWExtension();
    EXPECT_GE(first, 1);
    EXPECT_EQ(adapter.GetNextXWExtension(), first + 1);

    auto* core = static_cast<const XW_CoreInterface_1*>(adapter.GetInterface("XW_CoreInterface_1"));
    auto* entryPoints = static_cast<const XW_Internal_EntryPointsInterface_1*>(
        adapter.GetInterface("XW_Internal_EntryPointsInterface_1"));
    auto* permissions = static_cast<const XW_Internal_PermissionsInterface_1*>(
        adapter.GetInterface("XW_Internal_PermissionsInterface_1"));
    // The library need not exist, as the test fills in the extension by hand.
    zeph::xwalk::Extension extension("/nowhere/libcorra_x.so");
    // An issued id has to be in place before registration; an extension with id 0 is refused
    // further down.
    extension.xwExtension = adapter.GetNextXWExtension();
    adapter.RegisterExtension(&extension);
    core->SetExtensionName(extension.xwExtension, "before");
    // Null is accepted and leaves the script text empty.
    core->SetJavaScriptAPI(extension.xwExtension, nullptr);
    // The list ends at the first null, so the name behind it must not be read.
    const char* none[] = { nullptr, "never" };
    entryPoints->SetExtraJSEntryPoints(extension.xwExtension, none);
    EXPECT_EQ(extension.name, "before");
    EXPECT_EQ(extension.javascriptAPI, "");
    EXPECT_TRUE(extension.entryPoints.empty());
    // Set by hand to stand for a finished handshake. From here a setter is ignored without a log
    // line, unlike a call with an invalid id, which is logged.
    extension.initialized = true;
    {
        VexaTest::LogCapture log;
        core->SetExtensionName(extension.xwExtension, "after");
        EXPECT_EQ(extension.name, "before");
        EXPECT_TRUE(log.lines().empty());
    }
    // For a known id both permission calls answer 0 whatever the text; an unknown id gets -1.
    EXPECT_EQ(permissions->CheckAPIAccessControl(extension.xwExtension, "anything"), 0);
    EXPECT_EQ(permissions->RegisterPermissions(extension.xwExtension, "{}"), 0);
    EXPECT_EQ(permissions->CheckAPIAccessControl(-5, "anything"), -1);

    VexaTest::LogCapture log;
    // The id is part of the logged text, so one capture can serve both rounds and still count one
    // line for each.
    for (XW_Extension id : { 0, -5 }) {
        core->SetExtensionName(id, "x");
        EXPECT_EQ(log.linesContaining("Ignoring call. Invalid xw_extension = " + std::to_string(id)).size(), 1u);
    }
    // An instance id that was never issued has no data, and asking for it gives null.
    EXPECT_EQ(core->GetInstanceData(12345678), nullptr);
    zeph::xwalk::Extension unissued("/nowhere/libcorra_y.so");
    unissued.xwExtension = 0;
    adapter.RegisterExtension(&unissued);
    EXPECT_EQ(log.linesContaining("xw_extension (0) is invalid.").size(), 1u);
    // Constructing an instance is enough to register it, so the bad id is logged without any
    // further call.
    zeph::xwalk::ExtensionInstance stray(&extension, -5);
    EXPECT_EQ(log.linesContaining("xw_instance (-5) is invalid.").size(), 1u);
    // The adapter was given a pointer to a local object, which must be withdrawn before that
    // object goes out of scope.
    adapter.UnregisterExtension(&extension);
}

// When the plug-in has set no message handlers, incoming messages leave the stored reply and its
// buffer as they were.
TEST(DeviceAPIInstance, WithoutHandlersTheReplyIsKept)
{
    zeph::xwalk::Extension extension("/nowhere/libcorra_z.so");
    zeph::xwalk::ExtensionInstance instance(&extension, zeph::xwalk::ExtensionAdapter::GetInstance().GetNextXWInstance());
    // The constructor has already registered the instance under its id.
    EXPECT_EQ(zeph::xwalk::ExtensionAdapter::GetInstance().GetExtensionInstance(instance.xwInstance), &instance);
    // Must come from malloc, because the instance releases a reply buffer with free when another
    // replaces it.
    auto* kept = static_cast<uint8_t*>(malloc(2));
    instance.SetSyncReply("old", kept, 2);
    instance.HandleSyncMessage("x");
    uint8_t byte = 7;
    instance.HandleSyncData("y", &byte, 1);
    EXPECT_EQ(instance.syncReply, "old");
    EXPECT_EQ(instance.syncReplyBuffer, kept);
    // A new reply buffer replaces (and frees) the one not taken.
    instance.SetSyncReply("new", static_cast<uint8_t*>(malloc(1)), 1);
    size_t length = 0;
    // Taking the buffer passes ownership to the caller, who frees it. The instance's pointer is
    // then null, so the same bytes cannot be taken twice.
    free(instance.takeSyncReplyBuffer(&length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(instance.syncReplyBuffer, nullptr);
}

// Names and entry points share one set: a name may repeat neither a name nor an entry point, and
// an entry point may not repeat a name.
TEST(DeviceAPIManager, NamesAndEntryPointsAreRegisteredOnce)
{
    zeph::xwalk::ExtensionManager& manager = zeph::xwalk::ExtensionManager::GetInstance();
    // The manager is shared by the process, so the names used here are ones that no other test
    // registers.
    zeph::xwalk::Extension first("/nowhere/a.so");
    first.name = "dupFirst";
    first.entryPoints = { "dupEntry" };
    zeph::xwalk::Extension sameName("/nowhere/b.so");
    sameName.name = "dupFirst";
    zeph::xwalk::Extension nameIsEntryPoint("/nowhere/c.so");
    nameIsEntryPoint.name = "dupEntry";
    zeph::xwalk::Extension entryPointIsName("/nowhere/d.so");
    entryPointIsName.name = "dupFourth";
    entryPointIsName.entryPoints = { "dupFirst" };

    VexaTest::LogCapture log;
    EXPECT_TRUE(manager.RegisterExtension(&first));
    EXPECT_FALSE(manager.RegisterExtension(&sameName));
    EXPECT_FALSE(manager.RegisterExtension(&nameIsEntryPoint));
    EXPECT_FALSE(manager.RegisterExtension(&entryPointIsName));
    EXPECT_FALSE(manager.RegisterExtension(nullptr));
    EXPECT_EQ(manager.find("dupFirst"), &first);
    // Refusal is complete: the name dupFourth was free, but the clash of its entry point keeps it
    // out as well.
    EXPECT_EQ(manager.find("dupFourth"), nullptr);
    // The message tells which kind of clash it was, and the quoted text is the one that was
    // already taken. Registering null is refused without matching any of these lines.
    EXPECT_EQ(log.linesContaining("Ignoring extension with name already registred. 'dupFirst'").size(), 1u);
    EXPECT_EQ(log.linesContaining("Ignoring extension with name already registred. 'dupEntry'").size(), 1u);
    EXPECT_EQ(log.linesContaining("Ignoring extension with entry_point already registred. 'dupFirst'").size(), 1u);
}

// A plug-in name becomes a file name in a fixed subfolder. Names that could lead out of it give an
// empty path.
TEST(DeviceAPILoader, LibraryPathsStayInTheConfiguredFolder)
{
    ASSERT_TRUE(DeviceAPI::setPluginLibraryDirectory("/opt/plugins"));
    // Only an absolute folder is taken. A refused one leaves the earlier setting in force, as the
    // paths below still begin with /opt/plugins.
    EXPECT_FALSE(DeviceAPI::setPluginLibraryDirectory("relative/dir"));
    EXPECT_FALSE(DeviceAPI::setPluginLibraryDirectory(""));
    // Some names have a library file of their own; the rest become libcorra_ plus the name.
    // Matching is exact: "sab" is not treated as "sa", nor "Corra" as "corra".
    const std::pair<const char*, const char*> cases[] = {
        { "corra", "/opt/plugins/corra-extensions-crosswalk/libcorra.so" },
        { "sensorservice", "/opt/plugins/corra-extensions-crosswalk/libcorra_sensor.so" },
        { "halapis", "/opt/plugins/corra-extensions-crosswalk/libhalapis.so" },
        { "sa", "/opt/plugins/corra-extensions-crosswalk/libhalapis_sa.so" },
        { "sab", "/opt/plugins/corra-extensions-crosswalk/libcorra_sab.so" },
        { "Corra", "/opt/plugins/corra-extensions-crosswalk/libcorra_Corra.so" },
        { "utils", "/opt/plugins/corra-extensions-crosswalk/libcorra_utils.so" },
        { "../x", "" },
        { "a/b", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceAPI::pluginLibraryPath(c.first), c.second) << c.first;
    // The setting outlives this test, so the folder of the test plug-ins is put back.
    ASSERT_TRUE(DeviceAPI::setPluginLibraryDirectory(VEXA_TEST_PLUGIN_DIR));
}

// Two ways to fail: a library that loads but returns an error from its initialization, and one
// that cannot be loaded. Both return null.
TEST(DeviceAPILoader, AFailedHandshakeUnloadsAndRegistersNothing)
{
    ASSERT_TRUE(DeviceAPI::setPluginLibraryDirectory(VEXA_TEST_PLUGIN_DIR));
    VexaTest::LogCapture log;
    EXPECT_EQ(DeviceAPI::getExtension("failing"), nullptr);
    EXPECT_EQ(log.linesContaining("XW_Initialize function returned error value.").size(), 1u);
    EXPECT_EQ(log.linesContaining("Cannot initialize extension failing").size(), 1u);
    // Nothing may stay registered under the name after the failure.
    EXPECT_EQ(zeph::xwalk::ExtensionManager::GetInstance().find("failing"), nullptr);
    log.clear();
    EXPECT_EQ(DeviceAPI::getExtension("absent"), nullptr);
    // Compares only up to the reason, because the text after it comes from the system's loader.
    auto lines = log.linesContaining("Error: Error loading extension '" + pluginPath("absent") + "'. Reason: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 6);
}

// Runs each test on an engine and a data folder of its own. The page is not opened in SetUp but by
// open, since tests differ in whether plug-ins are enabled and in where they are found.
class DevicePlugins : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DeviceAPI::setPluginLibraryDirectory(VEXA_TEST_PLUGIN_DIR));
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-device-plugins");
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
    }
    void TearDown() override
    {
        // The order matters: destroying the container ends the plug-in instances, then the
        // plug-in's threads are joined so that none can still post, and only then is the engine
        // shut down.
        if (container)
            container->Destroy();
        joinPluginThreads();
        VexaDelegate::Vexa::Finalize();
    }

    // A failed assertion in here returns from this function only; the calling test goes on.
    void open(bool enabled, const char* directory = VEXA_TEST_PLUGIN_DIR)
    {
        // Set before the page loads, because plug-ins are looked up in this folder when a script
        // first reads their global.
        ASSERT_TRUE(DeviceAPI::setPluginLibraryDirectory(directory));
        container = WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
        if (enabled) {
            // The switch is off unless set, and has to be given to the container before the page
            // is loaded.
            VexaDelegate::Settings* settings = container->GetSettings();
            settings->SetValue("--device-plugins", "true");
            container->SetSettings(settings);
        }
        container->LoadData("<body><p id=o></p>");
        // Loading is asynchronous; the element is the sign that the new document is in place and
        // scripts can run in it.
        ASSERT_TRUE(waitUntil([&] { return run("document.getElementById('o') !== null") == "true"; }));
    }

    std::string run(const std::string& source) { return VexaTest::runScript(container, source); }
    void expectAll(const std::vector<VexaTest::ScriptCase>& cases) { VexaTest::expectScriptCases(container, cases); }

    // Set by open. A test that destroys the container itself must null it, or TearDown would
    // destroy it again.
    WebContainer* container { nullptr };
};

// Testing with `in` as well as typeof shows that the properties do not exist at all, rather than
// existing with an undefined value.
TEST_F(DevicePlugins, AContainerNotEnabledHasNoGlobals)
{
    open(false);
    EXPECT_EQ(run("typeof xwalk + typeof corra + ('xwalk' in window) + ('corra' in window)"),
        "undefinedundefinedfalsefalse");
}

TEST_F(DevicePlugins, SynchronousMessagesAndTheExtensionObject)
{
    open(true);
    // The missing setter shows as the empty field between two commas. sendSyncMessage_ answers
    // false when it gets no argument, one too many or a foreign receiver, and does not throw. The
    // listener setter takes undefined, but refuses a number, a missing argument and a foreign
    // receiver.
    expectAll({
        { "const d = Object.getOwnPropertyDescriptor(globalThis, 'xwalk');"
          "[typeof d.get, d.get.name, d.set, d.enumerable, d.configurable].join()",
            "function,xwalk,,true,false" },
        { "xwalk.echo('\u00e9')", "\u00e9" },
        { "xwalk.echo('a\u20acb') + (xwalk === xwalk)", "a\u20acbtrue" },
        { "xwalk.hasPlainSyncMessage + ' ' + typeof xwalk.extension.internal.sendSyncMessage", "false function" },
        { "Object.keys(xwalk.extension).join()",
            "postMessage,sendSyncData,sendRuntimeMessage,sendRuntimeAsyncMessage,sendRuntimeSyncMessage,"
            "setMessageListener,receiveChunkData,internal" },
        { "const s = xwalk.extension.internal.sendSyncMessage_; [s.call(xwalk.extension), "
          "s.call(xwalk.extension, 'echo:a', 'b'), s.call({}, 'echo:a'), s.call(null, 'echo:a')].join()",
            "false,false,false,false" },
        { "xwalk.stored()", "null" },
        { "xwalk.extension.postMessage('x') + ' ' + xwalk.extension.sendRuntimeSyncMessage('x')",
            "undefined undefined" },
        { "[xwalk.listen(undefined), xwalk.listen(42), xwalk.extension.setMessageListener(), "
          "xwalk.extension.setMessageListener.call({}, () => 0)].join()",
            "true,false,false,false" },
    });
}

TEST_F(DevicePlugins, DataRepliesAndChunks)
{
    open(true);
    // The elements 1, 256, -1, 3.7 and 300 become 01, 00, 00, 03 and 2c: 256 and 300 keep their
    // low byte, and -1 saturates to 0. The plug-in replies with the bytes reversed. A chunk can be
    // fetched once, after which its id gives null; the next reply gets id 1. An oversized length
    // gives false, while an exception from a length getter reaches the caller.
    expectAll({
        // Elements become bytes: ToNumber, truncated, saturated to 32
        // bits, then the low eight bits.
        { "const r = xwalk.data('m', [1, 256, -1, 3.7, 300]); r.reply + ' ' + r.chunk_id", "m n=5:010000032c 0" },
        { "xwalk.chunk(0, 'octet').join()", "44,3,0,0,1" },
        { "xwalk.chunk(0, 'octet')", "null" },
        // A reply buffer without a NUL byte is read up to its length.
        { "const r = xwalk.data('t', 'abc'); r.chunk_id + ' ' + xwalk.chunk(r.chunk_id)", "1 cba" },
        { "xwalk.data('n').reply", "n n=0:" },
        { "xwalk.data('o', {length: 2, 0: 65, 1: '66'}).reply", "o n=2:4142" },
        { "[xwalk.data(), xwalk.chunk(), xwalk.extension.sendSyncData.call({}, 'a')].join()", "false,false,false" },
        { "xwalk.chunk(-1) + ' ' + xwalk.chunk(NaN)", "null null" },
        { "xwalk.data('big', {length: 2 ** 40})", "false" },
        { "xwalk.data('throws', {get length() { throw new RangeError('no'); }})", "RangeError: no" },
    });
}

TEST_F(DevicePlugins, MessagesFromPluginThreadsReachTheListener)
{
    open(true);
    // The length is still 0 at the end of the same script: a message from a plug-in thread is
    // delivered later, never in the middle of running script.
    EXPECT_EQ(run("window.got = []; xwalk.listen(m => got.push(m)); xwalk.later('\u00fc-\u20ac'); got.length"), "0");
    ASSERT_TRUE(waitUntil([&] { return run("got.join('|')") == "\u00fc-\u20ac"; }));
    // A throwing listener does not stop the messages after it.
    VexaTest::LogCapture log;
    // The value is recorded before the throw, so the list shows every delivery even though each
    // call fails.
    EXPECT_EQ(run("window.seen = []; xwalk.listen(m => { seen.push(m); throw new Error('x' + m); }); xwalk.spam(3)"),
        "started");
    // Also checks that the messages arrive in the order in which they were posted.
    ASSERT_TRUE(waitUntil([&] { return run("seen.join()") == "m0,m1,m2"; }));
    EXPECT_EQ(log.linesContaining("Error: Uncaught Error: xm1").size(), 1u);
}

TEST_F(DevicePlugins, AMissingLibraryLeavesCorraUndefined)
{
    open(true);
    VexaTest::LogCapture log;
    // Reads the global twice but expects a single warning below, so a failed load is not reported
    // again on the next read.
    EXPECT_EQ(run("typeof corra + typeof corra"), "undefinedundefined");
    auto lines = log.linesContaining("Cannot load extension corra");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, 5);
    // The property itself remains after the failure; only its value is undefined.
    EXPECT_EQ(run("const d = Object.getOwnPropertyDescriptor(globalThis, 'corra'); d.enumerable + ' ' + d.configurable"),
        "true false");
}

// Sub-APIs are accessors on the corra object that load their own plug-in when first read. Some
// names, such as ApplicationControl, are filled in by the script of another plug-in.
TEST_F(DevicePlugins, CorraAndItsLazySubAPIs)
{
    open(true, VEXA_TEST_CORRA_PLUGIN_DIR);
    VexaTest::LogCapture log;
    // The cases build on each other: the application accessor is inspected before anything reads
    // it, then reading ApplicationControl loads that plug-in, and only afterwards is
    // ApplicationControl checked as a plain writable property.
    expectAll({
        { "typeof corra + ' ' + (corra === corra) + ' ' + corra.kind", "object true named" },
        { "const d = Object.getOwnPropertyDescriptor(corra, 'application');"
          "[typeof d.get, d.get.name, d.set, d.enumerable, d.configurable].join()",
            "function,application,,true,false" },
        // Reading the control loads the application plug-in, whose script
        // stores it.
        { "corra.ApplicationControl", "control" },
        { "corra.application.kind + ' ' + (corra.application === corra.application)", "named true" },
        { "String(corra.ApplicationControlData)", "undefined" },
        { "const d = Object.getOwnPropertyDescriptor(corra, 'ApplicationControl'); d.writable + ' ' + d.enumerable",
            "true true" },
        { "typeof corra.messageport + typeof corra.messageport", "undefinedundefined" },
    });
    // Read twice in the last case, but logged once.
    EXPECT_EQ(log.linesContaining("Cannot load extension messageport").size(), 1u);
}

// A plug-in thread keeps posting while the container is destroyed. The posts must come to nothing
// and the instance must still be released.
TEST_F(DevicePlugins, PostsWhileTheViewClosesAreDropped)
{
    open(true);
    // The plug-in's posts after the end are warned about; keep them here.
    VexaTest::LogCapture quiet;
    EXPECT_EQ(run("window.count = 0; xwalk.listen(() => count++); xwalk.spam(1000)"), "started");
    // The page loaded the plug-in.
    auto live = testPluginSymbol<int (*)()>("testPluginLiveInstances");
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live(), 1);
    container->Destroy();
    // Keeps TearDown from destroying the container a second time.
    container = nullptr;
    // Waits for the posting thread, so that the count below is read when no plug-in thread is
    // running any more.
    joinPluginThreads();
    EXPECT_EQ(live(), 0);
}

TEST_F(DevicePlugins, ANewPageGetsANewInstance)
{
    open(true);
    // The first use creates the instance for this page.
    EXPECT_EQ(run("xwalk.echo('one')"), "one");
    auto created = testPluginSymbol<int (*)()>("testPluginCreatedInstances");
    ASSERT_NE(created, nullptr);
    // The counter covers the plug-in's whole time in the process, including earlier tests, so only
    // the difference is meaningful.
    int before = created();
    auto live = testPluginSymbol<int (*)()>("testPluginLiveInstances");
    container->LoadData("<body><p id=n></p>");
    ASSERT_TRUE(waitUntil([&] { return run("document.getElementById('n') !== null") == "true"; }));
    // The old page's instance is already gone, and the new page has none until its script first
    // touches xwalk.
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(run("xwalk.echo('two')"), "two");
    // Exactly one more was created, by the call just above.
    EXPECT_EQ(created(), before + 1);
    EXPECT_EQ(live(), 1);
}

} // namespace
