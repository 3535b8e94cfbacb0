/*
 * Holds a fixed table of scenarios and turns their symbolic command lines into real ones. The
 * table uses words such as "netdb" and "@p", and Expand replaces them with program paths and
 * folders under the root it is given, so the table itself depends on no path.
 */
#include "Scenarios.h"

namespace powercut {

const std::vector<Scenario>& Scenarios() {
    // Rows enough that clearing them leaves free pages: a rebuild, and an
    // upload of a smaller copy, shrink the file.
    const Command fill = {"host", "@p", "fill", "2000"};
    // Built on the first call only; later calls return the same vector, so references into it stay
    // valid while the program runs.
    static const std::vector<Scenario> scenarios = {
        {"create", {"p"}, {{"mkdir", "@p"}}, {{"netdb", "create", "@p"}}},
        {"create-new", {"p"}, {}, {{"netdb", "create", "@p"}}},
        {"import",
         {"p"},
         {{"netdb", "import", "@p", "fixture"}},
         {{"netdb", "import", "--upsert", "@p", "fixture"}, {"netdb", "import", "--replace", "@p", "fixture"}}},
        {"import-new", {"p"}, {}, {{"netdb", "import", "@p", "fixture"}}},
        {"set",
         {"p"},
         {{"netdb", "import", "@p", "fixture"}},
         {{"netdb", "set", "@p", "limit", "-1", "7"}, {"netdb", "set", "@p", "relay", "-1", "2"}}},
        {"upload",
         {"p"},
         {{"netdb", "import", "@big", "fixture"},
          {"host", "@big", "fill", "2000"},
          {"netdb", "import", "@small", "fixture"},
          {"netdb", "import", "@p", "fixture"}},
         {{"netdb", "upload", "@p", "@big"}, {"netdb", "upload", "@p", "@small"}}},
        {"rebuild",
         {"p"},
         {{"netdb", "import", "@p", "fixture"}, fill, {"netdb", "clear", "@p", "Unit"}},
         {{"netdb", "rebuild", "@p"}}},
        {"download",
         {"p", "c", "e"},
         {{"netdb", "import", "@p", "fixture"},
          fill,
          {"netdb", "import", "@old", "fixture"},
          {"mkdir", "@c"},
          {"netdb", "download", "@old", "@c"},
          {"mkdir", "@e"}},
         {{"netdb", "download", "@p", "@c"}, {"netdb", "download", "@p", "@e"}}},
        {"host", {"p"}, {{"netdb", "import", "@p", "fixture"}}, {{"host", "@p"}}},
    };
    return scenarios;
}

// Looks at each word by itself, wherever it stands, so an argument spelled "netdb", "host" or
// "fixture" is replaced too. "mkdir" passes through unchanged, and the caller has to act on it.
std::vector<std::string> Expand(const Command& command, const Tools& tools, const std::string& root) {
    std::vector<std::string> args;
    for (const std::string& word : command) {
        if (word == "netdb") {
            args.push_back(tools.netdb);
        } else if (word == "host") {
            // One word becomes two arguments, so {"host", "@p"} gives three: the host, the plugin
            // and the folder.
            args.push_back(tools.host);
            args.push_back(tools.plugin);
        } else if (word == "fixture") {
            args.push_back(tools.fixture);
        } else if (!word.empty() && word[0] == '@') {
            // With the root "/w/run", "@p" becomes "/w/run/p".
            args.push_back(root + "/" + word.substr(1));
        } else {
            args.push_back(word);
        }
    }
    return args;
}

}  // namespace powercut
