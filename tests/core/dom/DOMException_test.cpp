/*
 * Checks how a DOMException gets its code, name, message and script object from each way of
 * constructing it. A numeric code looks up a name and a default message, while the script form
 * takes message and name as strings and keeps code 0. Ordinary exceptions get a wrapper only when
 * scriptObject is asked for one, but codes above 100 carry a native error from construction. The
 * fake binding instance records which of the two was made, and the tests read those records back.
 */
#include "DOMTestSupport.h"

#include "core/dom/DOMException.h"
#include "core/dom/ExecutionContext.h"

using namespace DOMTest;

namespace {

class DOMExceptionTest : public DOMFixture { };

TEST_F(DOMExceptionTest, LegacyCodesGiveNamesAndDefaultMessages)
{
    ExecutionContext* context = document()->executionContext();
    // A null message asks for the default text, while a given one replaces it and leaves the name
    // alone: code 12 is still a SyntaxError with the custom text. Codes 2, 16 and 26 have neither
    // name nor default message.
    struct {
        uint16_t code;
        const char* message;
        const char* expectedName;
        const char* expectedMessage;
    } cases[] = {
        { 0, nullptr, "DOMException", "Unspecified DOM Exception." },
        { 2, nullptr, "", "" },
        { 3, nullptr, "HierarchyRequestError",
            "The operation would yield an incorrect node tree." },
        { 8, nullptr, "NotFoundError", "The object can not be found here." },
        { 12, "Custom text é", "SyntaxError", "Custom text é" },
        { 16, nullptr, "", "" },
        // Still thrown by getRandomValues.
        { 17, nullptr, "TypeMismatchError",
            "The type of an object is incompatible with the expected type of the parameter associated to the object." },
        { 24, nullptr, "InvalidNodeTypeError",
            "The supplied node is incorrect or has an incorrect ancestor for this operation." },
        { 25, nullptr, "DataCloneError", "The object can not be cloned." },
        { 26, nullptr, "", "" },
    };
    for (const auto& entry : cases) {
        auto* exception = new DOMException(context, entry.code, entry.message);
        EXPECT_EQ(exception->code(), entry.code);
        EXPECT_EQ(exception->name()->toUTF8String(), entry.expectedName) << entry.code;
        EXPECT_EQ(exception->message()->toUTF8String(), entry.expectedMessage) << entry.code;
        // Reading code, name and message must not create a script object.
        EXPECT_FALSE(exception->hasScriptObject());
    }
}

TEST_F(DOMExceptionTest, ScriptConstructorKeepsCodeZeroAndTheName)
{
    ExecutionContext* context = document()->executionContext();
    // The message comes first and the name second. NotFoundError belongs to code 8 in the table
    // above, yet the code stays 0 because it is not derived from the name.
    auto* named = new DOMException(context, str("m"), str("NotFoundError"));
    EXPECT_EQ(named->code(), 0);
    EXPECT_EQ(named->name()->toUTF8String(), "NotFoundError");
    EXPECT_EQ(named->message()->toUTF8String(), "m");
    // What the binding passes for new DOMException().
    auto* plain = new DOMException(context, str(""), str("Error"));
    EXPECT_EQ(plain->name()->toUTF8String(), "Error");
    EXPECT_EQ(plain->message()->toUTF8String(), "");
    auto* unnamed = new DOMException(context, str("x"), str(""));
    EXPECT_EQ(unnamed->name()->toUTF8String(), "DOMException");
}

// Codes above 100 reach script as native errors: the error object is the
// wrapper from the start.
TEST_F(DOMExceptionTest, ScriptErrorCodesCarryANativeError)
{
    ExecutionContext* context = document()->executionContext();
    // Pairs the code given to the exception with the error code that must reach createError. Two
    // codes may share one error: 101 and 105 both give 2.
    struct {
        uint16_t code;
        int errorCode;
    } cases[] = { { 101, 2 }, { 102, 6 }, { 103, 4 }, { 104, 1 }, { 105, 2 }, { 106, 5 } };
    for (const auto& entry : cases) {
        auto* exception = new DOMException(context, entry.code, "X");
        // Must stop the test on failure, since the lines below read the object as an error record.
        ASSERT_TRUE(exception->hasScriptObject());
        auto* error = reinterpret_cast<FakeWrapper*>(exception->scriptObject());
        EXPECT_EQ(error->errorCode, entry.errorCode) << entry.code;
        EXPECT_EQ(error->message->toUTF8String(), "X");
        EXPECT_EQ(exception->message()->toUTF8String(), "X");
    }
    // createWrapper counts its calls and createError does not, so zero proves that no ordinary
    // wrapper was made on the way.
    EXPECT_EQ(instance().wrappersMade, 0u);
}

TEST_F(DOMExceptionTest, WrapperComesFromTheContextsInstance)
{
    auto* exception = new DOMException(document()->executionContext(), DOMException::NotFoundError);
    // This first request makes the wrapper, through the instance that belongs to the document's
    // context.
    auto* wrapper = reinterpret_cast<FakeWrapper*>(exception->scriptObject());
    EXPECT_EQ(wrapper->holder, exception);
    EXPECT_EQ(wrapper->interfaceNumber, static_cast<unsigned>(WebInterface::DOMException));
}

} // namespace
