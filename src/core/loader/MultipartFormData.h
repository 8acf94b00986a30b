// The multipart/form-data encoding of a form-data set, the body that fetch
// and XMLHttpRequest send for a FormData: every entry is one part between
// boundary lines, its name (and a file's name and type) in the part's
// headers, a text value as UTF-8 and a file as its bytes.
#pragma once

#include <string>

namespace Quendril {

class FormDataSet;

struct MultipartFormData {
    std::string boundary;
    std::string bytes;

    // "multipart/form-data; boundary=" and the boundary.
    std::string contentType() const;

    // With a fresh random boundary that no entry holds.
    static MultipartFormData encode(const FormDataSet*);
    // With the given boundary.
    static std::string encode(const FormDataSet*, const std::string& boundary);
};

} // namespace Quendril
