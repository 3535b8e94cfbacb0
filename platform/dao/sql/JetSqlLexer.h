// Tokenizer for the Jet SQL subset read by Translate (JetSql.h).
//
// One pass over the caller's bytes, no allocation: every token is a view into
// the input. Any byte sequence yields a finite token stream that ends with
// End; what the tokenizer cannot read (an unterminated quote or bracket, a
// stray character, a number glued to letters) becomes one Invalid token,
// which the parser refuses with the syntax error of the clause it is in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dao::sql {

enum class TokenKind : std::uint8_t {
    End,
    Word,       // bare identifier or keyword: letters, digits, '_', bytes >= 0x80
    Bracketed,  // [name]; text is the name without the brackets, never empty
    Integer,    // decimal digits only; text is the digits
    Text,       // quoted literal; text is the inside, doubled quotes still doubled
    Star,
    Dot,
    Comma,
    Semicolon,
    LParen,
    RParen,
    Plus,
    Minus,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Invalid,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    char quote = 0;  // Text: the quote character that encloses it
};

class Lexer {
public:
    explicit Lexer(std::string_view input) noexcept : m_input(input) {}

    Token Next() noexcept;

private:
    Token ScanQuoted(char quote) noexcept;
    Token ScanBracketed() noexcept;

    std::string_view m_input;
    std::size_t m_pos = 0;
};

// ASCII case-insensitive equality; Jet names and keywords compare this way.
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

// The value of an Integer token's digits, negated when `negative`; false when
// it lies outside 64 bits.
bool IntegerValue(std::string_view digits, bool negative, std::int64_t& value) noexcept;

// The text a Text token stands for: its inside with each doubled quote once.
std::string TextValue(const Token& token);

}  // namespace dao::sql
