// A container whose pages the tests write as files: a load waits for the
// page-loaded report, console lines are read back from the log, and the
// host function host.probe(text) records the text with the id of the
// document's current script and whether DOMContentLoaded has fired.
#pragma once

#include "core/dom/Document.h"
#include "core/dom/Element.h"
#include "core/page/BrowsingContext.h"
#include "core/page/WebView.h"
#include "platform/text/String.h"
#include "public/delegate/Vexa.h"
#include "public/delegate/WebContainer.h"
#include "public/delegate/WebContainerImpl.h"
#include "support/EngineThread.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace VexaTest {

class PageScriptFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = VexaTest::makeTemporaryFolder("vexa-page-scripts");
        ASSERT_FALSE(directory.empty());
        VexaDelegate::Vexa::Initialize(directory.c_str());
        container = VexaDelegate::WebContainer::Create(64, 48, 1, "DejaVu Sans", "en-US", "UTC");
        container->RegisterOnPageLoadedHandler([this](VexaDelegate::WebContainer*, const std::string&) { ++loads; });
        container->AddJavaScriptInterface("host", "probe", [this](const std::string& text) {
            // Host functions run on the engine thread, inside the script.
            Quendril::Document* document = view()->mainContext()->document();
            Quendril::Element* current = document->currentScript();
            Quendril::String* id = current ? current->getAttribute("id") : nullptr;
            std::lock_guard<std::mutex> guard(probeLock);
            probes.push_back(text + "@" + (current ? (id ? id->toUTF8String() : std::string("?")) : std::string("none"))
                + (document->domContentLoadedFired() ? "+dcl" : ""));
            return std::string();
        });
    }
    void TearDown() override
    {
        container->Destroy();
        VexaDelegate::Vexa::Finalize();
    }

    Quendril::WebView* view() { return static_cast<VexaDelegate::WebContainerImpl*>(container)->view(); }

    // Writes the files into the test's folder and loads the first one.
    void loadFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& file : files)
            std::ofstream(directory + "/" + file.first) << file.second;
        log.clear();
        {
            std::lock_guard<std::mutex> guard(probeLock);
            probes.clear();
        }
        int before = loads;
        container->LoadURL("file://" + directory + "/" + files.front().first);
        ASSERT_TRUE(waitUntil([&] { return loads > before; }));
    }
    void loadPage(const std::string& html) { loadFiles({ { "page.html", html } }); }

    // The console.log texts, in order.
    std::vector<std::string> logged() const
    {
        std::vector<std::string> result;
        for (const LogLine& line : log.linesContaining("console.log: ")) {
            size_t start = line.message.find("console.log: ");
            result.push_back(line.message.substr(start + 13));
        }
        return result;
    }
    std::string loggedText() const
    {
        std::string text;
        for (const std::string& line : logged())
            text += (text.empty() ? "" : ",") + line;
        return text;
    }
    std::vector<std::string> probed()
    {
        std::lock_guard<std::mutex> guard(probeLock);
        return probes;
    }

    std::string directory;
    VexaDelegate::WebContainer* container { nullptr };
    std::atomic<int> loads { 0 };
    std::mutex probeLock;
    std::vector<std::string> probes;
    LogCapture log;
};

} // namespace VexaTest
