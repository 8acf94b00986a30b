// The parser driver: feeds the characters of a whole document or fragment
// text through the tokenizer into the tree builder. The text is closed with
// the end-of-file mark once it is in, so the last token (text such as "AT&T",
// an open title) is finished and the tree completed.
#pragma once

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

} // namespace Quendril
