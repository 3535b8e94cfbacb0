// netdb --version: the tool's release, the release of the plug-in it loads
// and the file format revision that plug-in writes.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace netdb {

class Library;

// "netdb 0.1.0", then the plug-in's release and path, then the revision;
// "unknown" for what an older plug-in does not tell.
std::string VersionText(const Library& library);

// Adds --version. It prints the tool's line first, then loads the plug-in:
// exit 0 with all three lines, or the load failure as a ToolError (exit 1).
void AddVersionFlag(CLI::App& app);

}  // namespace netdb
