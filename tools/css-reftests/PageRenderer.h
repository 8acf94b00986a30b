// The runner's host of the engine in a worker process: one software view
// into a platform image, into which page after page is loaded by URL and
// rendered once it has loaded, as a host shows pages one after the other.
#pragma once

#include "ReftestVerdict.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace VexaDelegate {
class WebContainer;
}

namespace CssReftests {

class PageRenderer {
public:
    PageRenderer() = default;
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // Starts the engine with its data in `dataDirectory` and makes the view,
    // in a process forked after the engine's library was loaded.
    bool start(const std::string& dataDirectory, unsigned width, unsigned height, std::string& error);

    typedef std::chrono::steady_clock::time_point Deadline;

    // Loads the page and renders it, within `timeoutMS` for its load, the
    // engine's answer and its paint together. A page that does not load in
    // time or fails to open is not rendered, with the reason.
    RenderedPage render(const std::string& url, unsigned timeoutMS);

    // The engine stopped answering during the last render: the process can
    // render nothing more.
    bool engineStuck() const { return m_stuck; }

private:
    bool runOnViewThread(void (*work)(PageRenderer*), Deadline);
    bool flushPosted(Deadline);
    // Asks the view for a full repaint from its own thread, noting there in
    // m_paintedBeforeRequest the passes it had painted. Counted on the
    // runner's thread, a pass that ended between the count and the request
    // (one that painted only its damage) would pass for the repaint, and
    // the image could be copied before the repaint. False when the view did
    // not answer in time.
    bool requestFullRepaint(Deadline);
    // Copies the image into m_copy on the view's thread, between two of its
    // rendering passes; false when the view did not answer in time.
    bool copyImage(Deadline);
    void copyImageOnViewThread();

    VexaDelegate::WebContainer* m_container { nullptr };
    void* m_image { nullptr };
    std::atomic<int> m_painted { 0 };
    std::mutex m_lock;
    std::string m_loadedURL;
    std::vector<std::pair<std::string, std::string>> m_failures; // URL, description
    // The work of the last callback queued by runOnViewThread, and whether
    // it has run.
    void (*m_work)(PageRenderer*) { nullptr };
    std::atomic<bool> m_ran { false };
    // Written by the engine thread before m_ran is set.
    int m_paintedBeforeRequest { 0 };
    bool m_stuck { false };
    // Written by the engine thread before a flush's callback runs.
    int m_loadingImages { 0 };
    // Written by the engine thread before m_ran is set.
    ReftestImage m_copy;
    std::string m_copyError;
};

} // namespace CssReftests
