// The parser driver: feeds the characters of a whole document or fragment
// text through the tokenizer into the tree builder. The text is closed with
// the end-of-file mark once it is in, so the last token (text such as "AT&T",
// an open title) is finished and the tree completed.
#pragma once

#include "core/html/parser/HTMLToken.h"
#include "core/html/parser/HTMLTokenizer.h"
#include "core/html/parser/HTMLTreeBuilder.h"
#include "core/util/SegmentedTextInput.h"
#include "platform/memory/Collected.h"

namespace Quendril {

class Document;
class DocumentFragment;
class Element;
class String;

// Parses markup as the whole content of document (which should be empty).
// The document's ParserActive flag is set while the parse runs.
void parseHTMLDocument(Document*, String* markup);

// Parses markup in the context of an element (null: no context) and returns
// a new fragment of document holding the result. The document's ready state
// and events are untouched.
DocumentFragment* parseHTMLFragment(Document*, String* markup, Element* context);

// The end-of-file mark: one U+0000 appended to a closed input.
String* htmlEndOfFileMark();

// A document parse that takes its input in pieces: the page text at once,
// or what document.write gives. When the end-of-file mark is read the tree is
// completed and the document's end of parsing runs: ready state
// interactive, then DOMContentLoaded.
class HTMLParser : public Collected {
public:
    explicit HTMLParser(Document*);

    SegmentedTextInput& input() { return m_input; }
    HTMLTokenizer& tokenizer() { return m_tokenizer; }
    // Appends the end-of-file mark and closes the input.
    void closeInput();
    // Reads tokens until the input runs out. A call made while the parser is
    // already reading (document.write from a script the parse runs) reads
    // nothing: the running parse reads the new input next.
    // Stops after handing over a script the parser must wait for: then it
    // reads nothing until resumeAfterScript.
    void parse();
    void resumeAfterScript();
    bool isRunning() const { return m_running; }
    bool isWaitingForScript() const { return m_waitingForScript; }
    bool isFinished() const { return m_finished; }

private:
    void finish();
    // Prepares a script whose end tag was processed; true when the parse
    // must wait for it.
    bool handOverScript(Element*);

    Document* m_document;
    HTMLTokenizer m_tokenizer;
    HTMLTreeBuilder m_builder;
    SegmentedTextInput m_input;
    HTMLToken m_token;
    bool m_running { false };
    bool m_finished { false };
    bool m_waitingForScript { false };
};

} // namespace Quendril
