// A web container over the loopback HTTP server: pages written under the
// server's /files/ folder are loaded and their scripts run, their results
// read back as text.
#pragma once

#include "LoopbackServer.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "support/EngineThread.h"
#include "support/ScriptCases.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace VexaTest {

using VexaDelegate::WebContainer;

class NetworkPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<LoopbackServer>(LoopbackServer::Mode::Http);
        ASSERT_TRUE(server->isRunning());
        const std::string dataFolder = VexaTest::makeTemporaryFolder("vexa-network-bindings");
        ASSERT_FALSE(dataFolder.empty());
        VexaDelegate::Vexa::Initialize(dataFolder.c_str());
        container = WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
    }
    void TearDown() override
    {
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
        server.reset();
    }

    // Writes a file that the server serves under /files/.
    void writeFile(const std::string& name, const std::string& content)
    {
        std::string folder = server->directory() + "/files";
        mkdir(folder.c_str(), 0700);
        VexaTest::writeWholeFile(folder + "/" + name, content);
    }
    // Loads the page (written under /files/) and waits until its #out
    // element holds something.
    std::string loadAndRead(const std::string& name, const std::string& markup)
    {
        writeFile(name, markup);
        container->LoadURL(server->url("/files/" + name));
        std::string text;
        waitUntil([&] {
            text = container->EvaluateJavaScript(
                "(document.getElementById('out') || {}).textContent || ''");
            return !text.empty() && text != "undefined";
        });
        return text;
    }
    // The value of a script as text, or "Name: message" of what it threw.
    std::string run(const std::string& source)
    {
        return runScript(container, source);
    }
    // Runs a script that eventually sets the global `result` and waits for it.
    std::string runAsync(const std::string& source)
    {
        container->EvaluateJavaScript("result = undefined; {" + source + "}");
        std::string text;
        waitUntil([&] {
            text = container->EvaluateJavaScript("String(result)");
            return text != "undefined";
        });
        return text;
    }
    using Case = ScriptCase;
    void expectAll(const std::vector<Case>& cases) { expectScriptCases(container, cases); }
    // A blank page of the server's origin, for scripts that fetch from it.
    void loadBlankPage() { ASSERT_EQ(loadAndRead("blank.html", "<p id=out>ready</p>"), "ready"); }

    std::unique_ptr<LoopbackServer> server;
    WebContainer* container { nullptr };
};

} // namespace VexaTest
