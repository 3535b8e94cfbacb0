#include "Completion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace netdb {
namespace {

// CLI11 hides an option whose group is empty, so this filter keeps such options out of the script,
// --bash-completion among them.
bool Visible(const CLI::Option* option) {
    return !option->get_group().empty();
}

std::string Upper(std::string text) {
    // The unsigned char parameter matters: toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// A word for a single-quoted shell string.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What the shell offers for an option's or positional's value: "words:a b"
// for a fixed set (a validator's "{a,b}"), "dirs", "files" or "none".
std::string ValueKind(const CLI::Option* option) {
    const std::string type = option->get_type_name();
    const auto open = type.find('{');
    const auto close = type.find('}', open);
    if (open != std::string::npos && close != std::string::npos) {
        std::string words = type.substr(open + 1, close - open - 1);
        std::replace(words.begin(), words.end(), ',', ' ');
        return "words:" + words;
    }
    const std::string name = Upper(option->get_name(true) + " " + type);
    if (option->get_name() == "TABLE") return "tables";
    if (option->get_name() == "--columns") return "columns";
    if (name.find("DIR") != std::string::npos || name.find("FOLDER") != std::string::npos) return "dirs";
    if (name.find("FILE") != std::string::npos || Upper(type) == "TEXT") return "files";
    return "none";
}

// Every spelling of an option: -o, --output.
std::vector<std::string> Spellings(const CLI::Option* option) {
    // CLI11 stores names without their dashes. A pure positional has neither short nor long names
    // and yields an empty list.
    std::vector<std::string> out;
    for (const std::string& name : option->get_snames()) out.push_back("-" + name);
    for (const std::string& name : option->get_lnames()) out.push_back("--" + name);
    return out;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

std::vector<std::string> OptionWords(const CLI::App& app) {
    std::vector<std::string> out;
    for (const CLI::Option* option : app.get_options(Visible))
        for (const std::string& spelling : Spellings(option)) out.push_back(spelling);
    return out;
}

constexpr const char* kHelpers = R"sh(_netdb_value() {
    case $1 in
        dirs) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
        files) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")) ;;
        words:*) COMPREPLY=($(compgen -W "${1#words:}" -- "$cur")) ;;
        tables) _netdb_names "$("$_netdb_tool" tables "$_netdb_dir" --csv --no-header --columns Table 2>/dev/null |
            uniq)" "" "$cur" ;;
        columns) _netdb_names "$("$_netdb_tool" tables "$_netdb_dir" --csv --no-header --columns Table,Column 2>/dev/null |
            while IFS=, read -r t c; do [[ -z $_netdb_table || ${t,,} == "${_netdb_table,,}" ]] && echo "$c"; done |
            sort -u)" "${cur%"${cur##*,}"}" "${cur##*,}" ;;
        *) COMPREPLY=() ;;
    esac
}
# _netdb_names LINES PREFIX WORD: the names (one a line, spaces kept) that
# start with WORD, each after PREFIX and quoted for the shell.
_netdb_names() {
    local name
    COMPREPLY=()
    while IFS= read -r name; do
        [[ -n $name && $name == "$3"* ]] && COMPREPLY+=("$(printf '%q' "$2$name")")
    done <<<"$1"
}
)sh";

constexpr const char* kMain = R"sh(_netdb() {
    local cur=${COMP_WORDS[COMP_CWORD]} cmd="" word kind value="" i n=0
    local _netdb_tool=${COMP_WORDS[0]} _netdb_dir="" _netdb_table=""
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $cmd ]]; then
            [[ $word != -* ]] && cmd=$word
            continue
        fi
        [[ $word == -*=* ]] && continue
        if [[ $word == -* ]]; then
            kind=$(_netdb_option_value "$cmd" "$word")
            if [[ -n $kind ]]; then
                if ((i + 1 == COMP_CWORD)); then value=$kind; break; fi
                ((i++))
            fi
            continue
        fi
        # The folder and the table named so far, for the names they hold.
        ((n == 0)) && _netdb_dir=$word
        ((n == 1)) && _netdb_table=$(eval "printf '%s' $word" 2>/dev/null)
        ((n++))
    done
    if [[ -n $value ]]; then _netdb_value "$value"; return; fi
    if [[ -z $cmd ]]; then
        if [[ $cur == -* ]]; then _netdb_value "words:$_netdb_top_options"; else _netdb_value "words:$_netdb_commands"; fi
        return
    fi
    if [[ $cur == -* ]]; then _netdb_value "words:$(_netdb_options "$cmd")"; return; fi
    _netdb_value "$(_netdb_positional "$cmd" "$n")"
}
complete -F _netdb netdb
)sh";

}  // namespace

std::string BashCompletion(const CLI::App& app) {
    const auto commands = app.get_subcommands([](const CLI::App* sub) { return !sub->get_group().empty(); });
    std::ostringstream options;
    std::ostringstream values;
    std::ostringstream positionals;
    std::vector<std::string> names;
    for (const CLI::App* command : commands) {
        const std::string name = command->get_name();
        names.push_back(name);
        options << "        " << Quoted(name) << ") echo " << Quoted(Joined(OptionWords(*command))) << " ;;\n";
        std::vector<std::string> kinds;
        bool repeats = false;
        for (const CLI::Option* option : command->get_options(Visible)) {
            if (option->nonpositional()) {
                if (option->get_items_expected_max() == 0) continue;
                const std::string prefix = name + ' ';
                for (const std::string& spelling : Spellings(option))
                    values << "        " << Quoted(prefix + spelling) << ") echo " << Quoted(ValueKind(option))
                           << " ;;\n";
            } else if (option->get_positional()) {
                kinds.push_back(Quoted(ValueKind(option)));
                repeats = option->get_items_expected_max() > 1;
            }
        }
        positionals << "        " << Quoted(name) << ") kinds=(" << Joined(kinds) << "); repeats=" << (repeats ? 1 : 0)
                    << " ;;\n";
    }

    std::ostringstream out;
    out << "# bash completion for netdb, made by `netdb --bash-completion` from its command table.\n"
        << "_netdb_commands=" << Quoted(Joined(names)) << "\n"
        << "_netdb_top_options=" << Quoted(Joined(OptionWords(app))) << "\n"
        << kHelpers << "_netdb_options() {\n    case $1 in\n"
        << options.str() << "    esac\n}\n"
        << "_netdb_option_value() {\n    case \"$1 $2\" in\n"
        << values.str() << "    esac\n}\n"
        << "_netdb_positional() {\n    local kinds=() repeats=0\n    case $1 in\n"
        << positionals.str() << "    esac\n"
        << "    if (($2 < ${#kinds[@]})); then echo \"${kinds[$2]}\"\n"
        << "    elif ((repeats && ${#kinds[@]})); then echo \"${kinds[-1]}\"; fi\n}\n"
        << kMain;
    return out.str();
}

// The callback keeps a pointer to the app, which must outlive parsing. The script is built when
// the flag is met, so commands added after this call are included too. Throwing CLI::Success
// leaves the parser before a command runs.
void AddCompletionFlag(CLI::App& app) {
    CLI::App* root = &app;
    app.add_flag_callback("--bash-completion",
                          [root] {
                              std::cout << BashCompletion(*root);
                              throw CLI::Success();
                          })
        ->group("");
}

}  // namespace netdb
