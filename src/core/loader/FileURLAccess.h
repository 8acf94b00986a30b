// Which documents may load file: URLs. A page from the web must not read the
// machine's files through any of its loads (scripts, images, style sheets,
// frames, fonts, script requests), so only a document whose origin is a file
// may; a frame without a URL of its own (about:blank) goes by the document
// that holds it. A view whose web security the host switched off loads them
// all.
//
// A page opened from a file uses the files it names (shows the images and
// frames, applies the sheets, runs the scripts) but does not read them: its
// XMLHttpRequest and fetch of file: URLs are refused, and the pixels, rules
// and script errors of those files stay closed to it, unless the host allows
// file access from files for the view.
#pragma once

namespace Quendril {

class ExecutionContext;
class ResourceURL;

namespace FileURLAccess {

bool isAllowedFor(ExecutionContext*);
// Whether the context, a page allowed to load files, may also read them: the
// view allows file access from files, or its web security is off.
bool mayReadFiles(ExecutionContext*);
// Logs the one warning line of a refused load, naming the URL.
void logRefused(ResourceURL*);
// The same for a file that a file page's script asked to read.
void logRefusedRead(ResourceURL*);

} // namespace FileURLAccess

} // namespace Quendril
