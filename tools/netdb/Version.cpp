/*
 * Builds the version text from the tool's own release and from functions looked up by name in the
 * loaded library, and hooks it to a flag that ends parsing.
 */
#include "Version.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <iostream>

#include <VarnelNetDB/VarnelNetDBVersion.h>

#include "Commands.h"

namespace netdb {
namespace {

// The literals are joined at compile time, so NETDB_VERSION must be a string literal.
constexpr const char* kToolLine = "netdb " NETDB_VERSION;

}  // namespace

std::string VersionText(const Library& library) {
    using VersionFunction = decltype(&GetVarnelShareDBVersion);
    using RevisionFunction = decltype(&GetVarnelShareDBFormatRevision);
    // Each symbol may be null and is tested before it is called; the pointer types come from the
    // header's declarations.
    const auto version = reinterpret_cast<VersionFunction>(library.symbol("GetVarnelShareDBVersion"));
    const auto revision = reinterpret_cast<RevisionFunction>(library.symbol("GetVarnelShareDBFormatRevision"));
    return std::string(kToolLine) + "\n" + "_VarnelNetDB " + (version ? version() : "unknown") + " (" + library.path() +
           ")\n" + "file format revision " + (revision ? std::to_string(revision()) : std::string("unknown")) + "\n";
}

void AddVersionFlag(CLI::App& app) {
    app.add_flag_callback(
        "--version",
        [] {
            const Library* library = nullptr;
            try {
                library = &TheLibrary();
            } catch (const ToolError&) {
                // The tool's line is flushed before the load failure travels on, so it appears
                // ahead of the error message.
                std::cout << kToolLine << std::endl;
                throw;
            }
            std::cout << VersionText(*library);
            throw CLI::Success();
        },
        "print the versions of netdb, of the library it loads and of the file format, and exit");
}

}  // namespace netdb
