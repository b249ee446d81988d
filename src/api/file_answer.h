// Answering with a file from disk: the server sends it piece by piece as
// the client takes it, so a file of hundreds of megabytes never sits in
// memory whole.
#pragma once

#include <httplib.h>

#include <string>

namespace zemora {

// Makes `res` a 200 answer whose body is the file at `path`, with the given
// content type. The file is opened now (a later rename or delete does not
// change what is sent) and closed when the answer is done. False when it
// cannot be opened as a regular file; `res` is then untouched.
bool sendFile(httplib::Response& res, const std::string& path, const std::string& contentType);

}  // namespace zemora
