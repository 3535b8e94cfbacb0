#include "TranslationCache.h"

#include <cstdint>

#include "JetSqlLexer.h"

namespace dao::sql {
namespace {

// One literal of the text: its token, and whether a minus sign stands before
// it (a sign is only ever read as the sign of the integer it precedes).
struct Literal {
    Token token;
    bool negative = false;
};

// The shape of `jetSql` into `key` (token kinds, and the text of every token
// that is not a literal, each length-prefixed so no two shapes share a key)
// and its literals in text order.
void ReadShape(std::string_view jetSql, std::string& key, std::vector<Literal>& literals) {
    key.reserve(jetSql.size() + 32);
    Lexer lexer(jetSql);
    TokenKind previous = TokenKind::End;
    for (Token t = lexer.Next();; t = lexer.Next()) {
        key += static_cast<char>(t.kind);
        if (t.kind == TokenKind::Integer || t.kind == TokenKind::Text) {
            if (t.kind == TokenKind::Text) key += t.quote;
            literals.push_back(Literal{t, previous == TokenKind::Minus});
        } else {
            const auto length = static_cast<std::uint32_t>(t.text.size());
            key.append(reinterpret_cast<const char*>(&length), sizeof length);
            key.append(t.text);
        }
        if (t.kind == TokenKind::End) break;
        previous = t.kind;
    }
}

// The parameters of `shape` with the text's own literals; false when one of
// them does not translate.
bool BindLiterals(const std::vector<ParameterSource>& sources, const std::vector<Literal>& literals,
                  std::vector<Parameter>& parameters) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const ParameterSource& source = sources[i];
        if (source.literal < 0) continue;  // a constant of the shape
        const Literal& literal = literals[static_cast<std::size_t>(source.literal)];
        Parameter& p = parameters[i];
        if (literal.token.kind == TokenKind::Text) {
            p.text = TextValue(literal.token);
            continue;
        }
        if (!IntegerValue(literal.token.text, literal.negative, p.integer)) return false;
        if (source.stored) p.integer = StoredBooleanOperand(p.integer);
    }
    return true;
}

}  // namespace

Translation TranslationCache::Get(std::string_view jetSql, const TableResolver& resolve) {
    std::string key;
    std::vector<Literal> literals;
    ReadShape(jetSql, key, literals);
    if (auto it = m_shapes.find(key); it != m_shapes.end()) {
        Translation translation = it->second.translation;
        if (BindLiterals(it->second.sources, literals, translation.parameters)) return translation;
        return Translate(jetSql, resolve);  // reports what does not translate
    }
    Shape shape;
    shape.translation = Translate(jetSql, resolve, &shape.sources);
    if (m_shapes.size() >= kMaxShapes) m_shapes.clear();
    return m_shapes.emplace(std::move(key), std::move(shape)).first->second.translation;
}

}  // namespace dao::sql
