/*
 * Splits Jet SQL text into tokens and turns literal tokens into values. Next skips white space,
 * picks a token kind from the first byte and hands quotes and brackets to their own scanners,
 * which share m_pos with it. Token text is a view into the input, so the input has to outlive the
 * tokens. Numbers and quoted text stay raw until IntegerValue and TextValue decode them.
 */
#include "JetSqlLexer.h"

namespace dao::sql {

namespace {

bool IsSpace(unsigned char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(unsigned char c) noexcept {
    return c >= '0' && c <= '9';
}

// Code page 1252 letters above 0x7F may appear in bare names, as in Jet.
bool IsWordStart(unsigned char c) noexcept {
    // The argument has to be unsigned: as a signed char, a byte above 0x7F is negative and would
    // fail the last test.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsWordPart(unsigned char c) noexcept {
    return IsWordStart(c) || IsDigit(c);
}

// Folds A to Z only, so accented letters in code page 1252 that differ in case compare as
// different.
unsigned char Lower(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool IntegerValue(std::string_view digits, bool negative, std::int64_t& value) noexcept {
    // Accumulate the magnitude; beyond 64 bits does not fit.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;  // |INT64_MIN|
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the product cannot wrap. With 922337203685477580 read so
        // far, a final 8 passes and gives exactly 2^63, while a final 9 is refused.
        if (magnitude > (kLimit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // 2^63 fits only as a negative number. On either refusal value is left untouched.
    if (!negative && magnitude == kLimit) return false;
    // Negating in unsigned arithmetic keeps 2^63 well defined; negating it as a signed number
    // would overflow.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

std::string TextValue(const Token& token) {
    const std::string_view raw = token.text;
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        text += raw[i];
        // Skips the second quote of a pair: it''s becomes it's. The other kind of quote is copied
        // as it stands.
        if (raw[i] == token.quote) ++i;  // the lexer guarantees the pair
    }
    return text;
}

Token Lexer::Next() noexcept {
    const std::size_t size = m_input.size();
    while (m_pos < size && IsSpace(static_cast<unsigned char>(m_input[m_pos]))) ++m_pos;
    // m_pos stays at the end, so further calls keep returning End.
    if (m_pos >= size) return {TokenKind::End, {}};

    const std::size_t start = m_pos;
    const auto c = static_cast<unsigned char>(m_input[m_pos]);
    auto single = [&](TokenKind kind) {
        ++m_pos;
        return Token{kind, m_input.substr(start, 1)};
    };
    auto pair = [&](TokenKind kind) {
        m_pos += 2;
        return Token{kind, m_input.substr(start, 2)};
    };
    // The last byte has no successor; the zero used instead matches no two-character operator.
    const char next = m_pos + 1 < size ? m_input[m_pos + 1] : '\0';

    if (IsWordStart(c)) {
        while (m_pos < size && IsWordPart(static_cast<unsigned char>(m_input[m_pos]))) ++m_pos;
        return {TokenKind::Word, m_input.substr(start, m_pos - start)};
    }
    if (IsDigit(c)) {
        while (m_pos < size && IsDigit(static_cast<unsigned char>(m_input[m_pos]))) ++m_pos;
        // "12abc" and "1.5" are not integers; the subset has no other numbers.
        if (m_pos < size && (IsWordPart(static_cast<unsigned char>(m_input[m_pos])) || m_input[m_pos] == '.')) {
            // The token holds only the digits, and scanning resumes at the byte that spoiled them:
            // 12abc gives Invalid 12, then Word abc.
            return {TokenKind::Invalid, m_input.substr(start, m_pos - start)};
        }
        return {TokenKind::Integer, m_input.substr(start, m_pos - start)};
    }
    switch (c) {
        case '"':
        case '\'':
            return ScanQuoted(static_cast<char>(c));
        case '[':
            return ScanBracketed();
        case '*':
            return single(TokenKind::Star);
        case '.':
            return single(TokenKind::Dot);
        case ',':
            return single(TokenKind::Comma);
        case ';':
            return single(TokenKind::Semicolon);
        case '(':
            return single(TokenKind::LParen);
        case ')':
            return single(TokenKind::RParen);
        case '+':
            return single(TokenKind::Plus);
        case '-':
            return single(TokenKind::Minus);
        case '=':
            return single(TokenKind::Equal);
        case '<':
            // Two-character operators are tried first, otherwise <> would come out as Less and
            // Greater.
            if (next == '>') return pair(TokenKind::NotEqual);
            if (next == '=') return pair(TokenKind::LessEqual);
            return single(TokenKind::Less);
        case '>':
            if (next == '=') return pair(TokenKind::GreaterEqual);
            return single(TokenKind::Greater);
        default:
            // Even an unknown byte is consumed, so each call moves forward and the token stream
            // ends.
            return single(TokenKind::Invalid);
    }
}

// Expects m_pos on the opening quote. For 'a''b' the scan steps over the pair in the middle, stops
// at the last quote and returns a''b, leaving the pair for TextValue to reduce.
Token Lexer::ScanQuoted(char quote) noexcept {
    const std::size_t inner = m_pos + 1;
    std::size_t i = inner;
    while (i < m_input.size()) {
        if (m_input[i] != quote) {
            ++i;
        } else if (i + 1 < m_input.size() && m_input[i + 1] == quote) {
            i += 2;  // a doubled quote stands for one quote
        } else {
            m_pos = i + 1;
            return {TokenKind::Text, m_input.substr(inner, i - inner), quote};
        }
    }
    m_pos = m_input.size();
    // An unterminated literal takes the rest of the input, opening quote included, so its contents
    // are never read as SQL tokens.
    return {TokenKind::Invalid, m_input.substr(inner - 1)};
}

// Jet names hold no brackets and no control characters; brackets do not
// nest and have no escape, so the first ']' closes the name.
Token Lexer::ScanBracketed() noexcept {
    const std::size_t inner = m_pos + 1;
    std::size_t i = inner;
    while (i < m_input.size() && m_input[i] != ']') {
        const auto c = static_cast<unsigned char>(m_input[i]);
        if (c < 0x20 || c == '[') break;
        ++i;
    }
    // The loop also stops at a control character or an inner '[', so stopping short of the end
    // does not prove that ']' was found. The last test refuses the empty name [].
    if (i >= m_input.size() || m_input[i] != ']' || i == inner) {
        m_pos = m_input.size();
        return {TokenKind::Invalid, m_input.substr(inner - 1)};
    }
    m_pos = i + 1;
    return {TokenKind::Bracketed, m_input.substr(inner, i - inner)};
}

}  // namespace dao::sql
