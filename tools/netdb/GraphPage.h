// The network as one self-contained HTML page: the project's rows and the
// library's answers as data, drawn, searched and explored by the page's own
// script. Nothing is fetched when it is viewed.
#pragma once

#include <string>

#include "GraphModel.h"

namespace netdb {

// Every name and value from the file is data, never markup: the data sits
// in a JSON block with '<', '>' and '&' escaped, the script writes it as
// text only, and the page's Content-Security-Policy lets no script run but
// its own (by its SHA-256 hash) and fetches nothing. No local path is
// written: the folder is shown as DIR in the commands the page suggests.
std::string BuildPage(const GraphProject& project);

// Writes BuildPage's text to `path`; FileError when it cannot.
void WritePage(const GraphProject& project, const std::string& path);

}  // namespace netdb
