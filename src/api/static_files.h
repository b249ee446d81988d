// Serves the web client's files; every path that names no file loads the
// client's page, which does its own routing.
#pragma once

#include <httplib.h>

#include "api/web_files.h"

namespace zemora {

void serveStatic(const WebFiles& files, const httplib::Request& req, httplib::Response& res);

// The URL path cleaned ("." and ".." resolved, doubled slashes dropped) and
// without its leading "/"; "" for the root.
std::string cleanWebPath(const std::string& path);

}  // namespace zemora
