// A loading fixture over the loopback HTTP server: the server starts before
// the view, and a page document at the server's "/page.html" (root cell 2)
// is the requests' context. The same server under the name "localhost" is
// another origin.
#pragma once

#include "LoopbackServer.h"
#include "support/LoadingTestSupport.h"

#include <memory>
#include <string>

namespace VexaTest {

class LoopbackLoadingFixture : public LoadingFixture {
protected:
    void SetUp() override
    {
        server = std::make_unique<LoopbackServer>(LoopbackServer::Mode::Http);
        ASSERT_TRUE(server->isRunning());
        LoadingFixture::SetUp();
        onEngineThread([this] {
            page = makeDocument(sameOrigin("/page.html"));
            (*roots)[2] = page;
            setUpOnEngineThread();
        });
    }
    void TearDown() override
    {
        LoadingFixture::TearDown();
        server.reset();
    }
    // Runs on the engine thread once the page exists.
    virtual void setUpOnEngineThread() { }

    std::string sameOrigin(const std::string& path) const { return server->url(path); }
    std::string crossOrigin(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(server->port()) + path;
    }

    std::unique_ptr<LoopbackServer> server;
    ::Quendril::Document* page { nullptr };
};

} // namespace VexaTest
