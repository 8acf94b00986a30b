// Reads the bytes of a Blob into text (UTF-8, or UTF-16 when asked) or a
// byte result. The bytes are already in memory, so a read is one step run
// from an idle callback of the view's message loop: the call returns after
// "loadstart", and the result, "load" and "loadend" follow on the engine
// thread.
#pragma once

#include "core/dom/EventTarget.h"

#include <cstdint>

namespace Quendril {

class Blob;
class Event;
class FileReader;
struct MessageLoopTask;

// Hears every event a reader dispatches, after its listeners: the native
// side's report until scripts listen through the bindings.
class FileReaderObserver : public Collected {
public:
    virtual ~FileReaderObserver() = default;
    virtual void onEvent(FileReader*, Event*) = 0;
};

class FileReader final : public EventTargetWithListenerMap {
public:
    enum ReadyState : uint8_t {
        Empty = 0,
        Loading = 1,
        Done = 2,
    };

    explicit FileReader(ExecutionContext* context)
        : m_context(context)
    {
    }

    QUENDRIL_WRAPPER_OF(FileReader)
    ExecutionContext* executionContext() const override { return m_context; }
    void setObserver(FileReaderObserver* observer) { m_observer = observer; }

    // Both throw InvalidStateError (11) while a read is pending.
    void readAsText(Blob*, String* encoding = nullptr);
    void readAsArrayBuffer(Blob*);
    void abort();

    uint8_t readyState() const { return m_readyState; }
    // The text of readAsText, or null.
    String* resultText() const { return m_resultText; }
    // The bytes of readAsArrayBuffer (they share the Blob's), or null.
    Blob* resultBytes() const { return m_resultBytes; }
    // The ArrayBuffer made from the bytes result (once, so that every read
    // gives the same object): null until one was made from those bytes.
    Kestrone::ValueRef* scriptResult(const Blob* bytes) const
    {
        return bytes && bytes == m_scriptResultSource ? m_scriptResult : nullptr;
    }
    void setScriptResult(const Blob* bytes, Kestrone::ValueRef* value)
    {
        m_scriptResultSource = bytes;
        m_scriptResult = value;
    }

private:
    enum class Reading : uint8_t { UTF8, UTF16, Bytes };
    void start(Blob*, Reading);
    void fire(const char* type);
    static void read(MessageLoopTask*, void* reader);

    ExecutionContext* m_context;
    uint8_t m_readyState { Empty };
    Reading m_reading { Reading::UTF8 };
    Blob* m_blob { nullptr };
    String* m_resultText { nullptr };
    Blob* m_resultBytes { nullptr };
    MessageLoopTask* m_pendingIdler { nullptr };
    FileReaderObserver* m_observer { nullptr };
    const Blob* m_scriptResultSource { nullptr };
    Kestrone::ValueRef* m_scriptResult { nullptr };
};

} // namespace Quendril
