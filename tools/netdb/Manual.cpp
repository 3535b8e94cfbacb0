/*
 * Renders a CLI11 command tree as roff source and hooks the result to a flag. ManPage writes the
 * sections in order and calls Command for each subcommand, which writes its usage, options and
 * notes at once but hands its examples back through a shared vector, so that they come out
 * together once all commands are done. Descriptions, notes and examples pass through Roff once, on
 * their way out; the markup around them does not, since its dots and backslashes must reach roff
 * as they are.
 */
#include "Manual.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ExitCodes.h"

namespace netdb {
namespace {

// The settings a user may set, with what they change.
constexpr std::pair<const char*, const char*> kEnvironment[] = {
    {"VARNEL_DAO_BUSY_TIMEOUT_MS",
     "How long to wait for a database another program holds locked, 0 to 600000 ms (default 5000); --timeout "
     "sets it for one command."},
    {"VARNEL_DAO_JOURNAL_MODE",
     "DELETE (the default), TRUNCATE, PERSIST or WAL (kept DELETE on a network file "
     "system)."},
    {"VARNEL_DAO_SYNCHRONOUS",
     "OFF, NORMAL, FULL or EXTRA (the default: a write that returned survives a power cut; below EXTRA it may "
     "not)."},
    {"VARNEL_DAO_POOL", "1 (the default) keeps idle connections for reuse; 0 closes each when done."},
    {"VARNEL_DAO_COPY_FORMAT",
     "sqlite (the default) or jet3: the format of downloaded copies (download --format sets it)."},
    {"VARNEL_DAO_JET_TIMEOUT_MS", "The Jet reader's time limit, 1 to 600000 ms (default 10000)."},
    {"VARNEL_DAO_JET_MEMORY_MB", "The Jet reader's memory limit, 16 to 65536 MiB (default 1024)."},
    {"VARNEL_DAO_JET_CODEPAGE",
     "The code page of the text of Jet 3.0 files (such as 1251) where a file's own is wrong; --jet-codepage sets "
     "it for one command."},
    {"VARNEL_NETDB_LIBRARY", "The plug-in to load when none lies where netdb looks first (see FILES)."},
    {"VARNEL_SHAREDB_CLEAR_PASSWORD",
     "The password that clearing the guarded table \"ID Master\" needs; unset, it cannot be cleared."},
};

// Text as roff reads it: backslashes and minus signs escaped, no line
// starting with a control character, an empty line a new paragraph.
std::string Roff(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        // A newline at a line start is an empty line: "a\n\nb" becomes "a\n.PP\nb". The continue
        // leaves lineStart set, so a control character right after the gap is still caught below.
        if (lineStart && c == '\n') {
            out += ".PP\n";
            continue;
        }
        // The \& prints nothing but takes the first place on the line: ".mdb" goes out as
        // "\&.mdb", where a bare leading dot would make roff read the line as a request.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// CLI11 hides an option whose group is empty, so what --help leaves out stays out of the page too.
bool Visible(const CLI::Option* option) {
    return !option->get_group().empty();
}

// An option's value as the synopsis shows it: "MS", "FILE", or the choices
// of a set ("sqlite|jet3"), without the validator's notes.
std::string ValueName(const CLI::Option* option) {
    const std::string type = option->get_type_name();
    // A set's type name reads like "TEXT:{sqlite,jet3}", which gives "sqlite|jet3". With no
    // opening brace, the search for the closing one starts at npos and fails too, and the text
    // before the first colon is taken, or the whole name when it has none.
    const std::size_t open = type.find('{');
    const std::size_t close = type.find('}', open);
    if (open != std::string::npos && close != std::string::npos) {
        std::string words = type.substr(open + 1, close - open - 1);
        for (char& c : words)
            if (c == ',') c = '|';
        return words;
    }
    return type.substr(0, type.find(':'));
}

// "--format sqlite|jet3", "DIR", "-o, --output FILE".
std::string OptionTerm(const CLI::Option* option) {
    // A pure argument has a positional name and no dashed one; an entry with both is listed as an
    // option. Command applies the same test, and the two must agree.
    if (option->get_positional() && !option->nonpositional()) return "\\fI" + Roff(option->get_name()) + "\\fR";
    std::string term;
    for (const std::string& name : option->get_snames())
        term += (term.empty() ? "" : ", ") + ("\\fB\\-" + name + "\\fR");
    for (const std::string& name : option->get_lnames())
        term += (term.empty() ? "" : ", ") + (R"(\fB\-\-)" + Roff(name) + "\\fR");
    // A flag takes no items, so its term ends with its names.
    if (option->get_items_expected_max() > 0) term += " \\fI" + Roff(ValueName(option)) + "\\fR";
    return term;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.erase(0, 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A command's footer: its notes, then "Examples:" and one example a line.
std::pair<std::string, std::vector<std::string>> SplitFooter(const std::string& footer) {
    // Without the heading, at is npos: the whole footer becomes notes and the examples stay empty.
    const std::size_t at = footer.find("Examples:");
    const std::string notes = Trimmed(footer.substr(0, at));
    std::vector<std::string> examples;
    if (at != std::string::npos) {
        std::istringstream lines(footer.substr(at));
        // Only lines indented by two spaces and starting with netdb count, so the heading itself
        // and any other text after it are dropped.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("  netdb", 0) == 0) examples.push_back(line.substr(2));
    }
    return {notes, examples};
}

// Writes one command's section and appends its examples to the caller's list. The description has
// to come without a full stop, which is added here.
void Command(std::ostream& out, const CLI::App& command, std::vector<std::string>& examples) {
    std::string synopsis = "netdb " + command.get_name();
    for (const CLI::Option* option : command.get_options(Visible))
        if (option->get_positional() && !option->nonpositional())
            synopsis += option->get_required() ? " " + option->get_name() : " [" + option->get_name() + "]";
    out << ".SS \"" << Roff(synopsis) << "\"\n" << Roff(command.get_description()) << ".\n";
    // Arguments first, then options, the one every command has last.
    for (const int pass : {0, 1, 2})
        for (const CLI::Option* option : command.get_options(Visible)) {
            // Each option is written in one pass at most: arguments in 0, --timeout and
            // --jet-codepage in 2, the rest in 1. For --timeout, pass 0 skips it because it is no
            // argument, pass 1 because it is common, and pass 2 lets it through.
            const bool argument = option->get_positional() && !option->nonpositional();
            const bool common = option->get_name() == "--timeout" || option->get_name() == "--jet-codepage";
            if (option->get_name() == "--help" || (pass == 0) != argument || (pass == 2) != common) continue;
            out << ".TP\n" << OptionTerm(option) << "\n" << Roff(option->get_description()) << "\n";
        }
    const auto [notes, own] = SplitFooter(command.get_footer());
    if (!notes.empty()) out << ".PP\n" << Roff(notes) << "\n";
    examples.insert(examples.end(), own.begin(), own.end());
}

}  // namespace

std::string ManPage(const CLI::App& app, const std::string& description, const std::string& files) {
    std::ostringstream out;
    out << R"(.TH NETDB "1" "" "netdb )" << NETDB_VERSION << "\" \"User Commands\"\n"
        << ".SH NAME\nnetdb \\- look into and change a share database (NetworkInformation.mdb)\n"
        << ".SH SYNOPSIS\n.B netdb\n\\fICOMMAND\\fR [\\fIARGUMENTS\\fR] [\\fIOPTIONS\\fR]\n.br\n"
        << ".B netdb\n\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n.br\n.B netdb \\-\\-version\n"
        << ".SH DESCRIPTION\n"
        << Roff(Trimmed(description)) << "\n"
        << ".SH COMMANDS\n";
    std::vector<std::string> examples;
    // The filter that accepts everything is needed: without one, get_subcommands gives just the
    // commands parsed on the command line, not all that are defined.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        Command(out, *command, examples);
    out << ".SH \"EXIT STATUS\"\nThe same for every command:\n";
    for (const ExitCodeEntry& e : kExitCodes) out << ".TP\n.B " << e.code << "\n" << Roff(e.meaning) << "\n";
    out << ".SH ENVIRONMENT\n";
    // The names go out unescaped, which holds as long as they are capitals and underscores.
    for (const auto& [name, meaning] : kEnvironment) out << ".TP\n.B " << name << "\n" << Roff(meaning) << "\n";
    out << ".SH FILES\n";
    std::istringstream lines(files);
    for (std::string line; std::getline(lines, line);) {
        // Each line needs its tab: with none, tab + 1 wraps to 0 and the whole line stands as both
        // path and meaning.
        const std::size_t tab = line.find('\t');
        out << ".TP\n.I " << Roff(line.substr(0, tab)) << "\n" << Roff(line.substr(tab + 1)) << "\n";
    }
    out << ".SH EXAMPLES\n";
    for (const std::string& example : examples) out << ".PP\n.nf\n.RS\n" << Roff(example) << "\n.RE\n.fi\n";
    out << ".SH \"SEE ALSO\"\n.BR sqlite3 (1),\n.BR dot (1),\n.BR pkg\\-config (1)\n";
    return out.str();
}

// The page is made when the flag is parsed, not here, so commands added to app after this call
// still appear in it. The callback keeps a pointer to app, which must therefore stay alive until
// parsing ends, and its own copies of both texts.
void AddManFlag(CLI::App& app, const std::string& description, const std::string& files) {
    CLI::App* root = &app;
    app.add_flag_callback("--man",
                          [root, description, files] {
                              std::cout << ManPage(*root, description, files);
                              // Success is a CLI11 parse error with exit code 0: it leaves the
                              // parse at once, and the code around the parse has to catch it.
                              throw CLI::Success();
                          })
        ->group("");
}

}  // namespace netdb
