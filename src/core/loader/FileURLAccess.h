// Which documents may load file: URLs. A page from the web must not read the
// machine's files through any of its loads (scripts, images, style sheets,
// frames, fonts, script requests), so only a document whose origin is a file
// may; a frame without a URL of its own (about:blank) goes by the document
// that holds it. A view whose web security the host switched off loads them
// all.
#pragma once

namespace Quendril {

class ExecutionContext;
class ResourceURL;

namespace FileURLAccess {

bool isAllowedFor(ExecutionContext*);
// Logs the one warning line of a refused load, naming the URL.
void logRefused(ResourceURL*);

} // namespace FileURLAccess

} // namespace Quendril
