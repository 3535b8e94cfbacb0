/*
 * Scans JSON text character by character with a stack of open objects and arrays, and throws at
 * the first key repeated within one object. Strings are jumped over whole, so brackets, commas and
 * quotes inside them never disturb the stack. The scan does no syntax checking, so it relies on
 * text that has already been parsed.
 */
#include "JsonKeys.h"

#include <set>
#include <vector>

#include "Convert.h"

namespace netdb {
namespace {

struct Frame {
    bool object = false;
    bool keyNext = false;  // the next string is a key
    std::set<std::string> keys;
};

// The end of the string that starts at `open` (the index of its closing quote).
std::size_t StringEnd(const std::string& text, std::size_t open) {
    // A backslash skips the character after it too, so an escaped quote does not end the string.
    std::size_t i = open + 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return i;
}

void CheckKey(std::vector<Frame>& stack, const std::string& raw, std::size_t line) {
    Frame& top = stack.back();
    // Cleared here so that the string after the colon is taken as a value. In {"a":"a"} only the
    // first "a" is checked; the next comma in the object sets the flag again.
    top.keyNext = false;
    // Escapes decoded, so "\u0041" and "A" are the same key.
    const std::string key = Json::parse("\"" + raw + "\"").get<std::string>();
    if (top.keys.insert(key).second) return;
    throw ImportError("line " + std::to_string(line) + ": " + (stack.size() == 1 ? "table" : "key") + " \"" + key +
                      "\" is given twice" + (stack.size() == 1 ? "" : " in one object"));
}

}  // namespace

void RequireUniqueKeys(const std::string& text) {
    std::vector<Frame> stack;
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
            case '\n':
                ++line;
                break;
            case '{':
                stack.push_back({true, true, {}});
                break;
            case '[':
                stack.push_back({});
                break;
            case '}':
            case ']':
                // Valid text closes only what it opened, so the stack is not empty here.
                stack.pop_back();
                break;
            case ',':
                if (!stack.empty() && stack.back().object) stack.back().keyNext = true;
                break;
            case '"': {
                const std::size_t end = StringEnd(text, i);
                if (!stack.empty() && stack.back().keyNext) CheckKey(stack, text.substr(i + 1, end - i - 1), line);
                i = end;
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace netdb
