#include "platform/network/curl/CurlMultiThread.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Quendril;

// The transfer thread frees its wait record as soon as the completion signal
// lets it go, while the giving thread may still be inside give(). Run under
// a memory checker this shows a give() that touches the signal after the
// waiter could return; a plain build passes either way unless the freed
// memory happens to be reused in that window.
TEST(CompletionSignal, WaiterMayFreeTheRecordRightAfterWaiting)
{
    for (int round = 0; round < 2000; ++round) {
        auto* wait = new Http2Wait;
        wait->signal.take();
        std::thread giver([wait] {
            wait->result = 7;
            wait->signal.give();
        });
        wait->signal.wait();
        int32_t result = wait->result;
        wait->signal.release();
        delete wait;
        giver.join();
        ASSERT_EQ(result, 7);
    }
}
