#include "JetSql.h"

#include <algorithm>
#include <array>

#include "JetSqlLexer.h"
#include "VarnelDao/JetError.h"

namespace dao::sql {

namespace {

constexpr int kMaxDepth = 200;  // nested parentheses and NOTs together

constexpr std::int16_t kJetBoolean = 1;
constexpr std::int16_t kJetText = 10;

// Words that are never read as bare names; bracket them to name a column.
constexpr std::array<std::string_view, 13> kKeywords = {"SELECT", "FROM", "WHERE", "ORDER", "BY",    "ASC", "DESC",
                                                        "AND",    "OR",   "NOT",   "TRUE",  "FALSE", "NULL"};

bool IsKeyword(std::string_view word) noexcept {
    return std::any_of(kKeywords.begin(), kKeywords.end(), [&](std::string_view k) { return EqualsNoCase(word, k); });
}

void AppendQuotedName(std::string& out, std::string_view name) {
    out += '"';
    for (std::size_t quote; (quote = name.find('"')) != std::string_view::npos; name.remove_prefix(quote + 1)) {
        out.append(name.substr(0, quote + 1));
        out += '"';
    }
    out.append(name);
    out += '"';
}

// One side of a comparison. Columns and literals produce no text until the
// comparison that holds them is written, so a parenthesised operand costs
// nothing and literals are numbered in the order they appear in the output.
struct Operand {
    enum class Kind { Column, Integer, Boolean, Text, Null };
    Kind kind = Kind::Null;
    const ColumnInfo* column = nullptr;  // Column: null when the name is unknown
    std::int64_t integer = 0;            // Integer, Boolean (Jet's -1 / 0)
    Token text;                          // Text: the literal as written
    int literal = -1;                    // Integer, Text: its place among the text's literals
    bool stored = false;                 // Integer: turned into a stored Boolean's value
};

struct Node {
    bool isCondition = false;  // a truth value, or else an operand
    Operand operand;
};

enum class Comparison { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

const char* ComparisonText(Comparison c) noexcept {
    switch (c) {
        case Comparison::Equal:
            return " = ";
        case Comparison::NotEqual:
            return " <> ";
        case Comparison::Less:
            return " < ";
        case Comparison::Greater:
            return " > ";
        case Comparison::LessEqual:
            return " <= ";
        case Comparison::GreaterEqual:
            return " >= ";
    }
    return " = ";
}

// a op b  <=>  b mirror(op) a
Comparison Mirror(Comparison c) noexcept {
    switch (c) {
        case Comparison::Less:
            return Comparison::Greater;
        case Comparison::Greater:
            return Comparison::Less;
        case Comparison::LessEqual:
            return Comparison::GreaterEqual;
        case Comparison::GreaterEqual:
            return Comparison::LessEqual;
        default:
            return c;
    }
}

bool IsComparison(TokenKind kind, Comparison& out) noexcept {
    switch (kind) {
        case TokenKind::Equal:
            out = Comparison::Equal;
            return true;
        case TokenKind::NotEqual:
            out = Comparison::NotEqual;
            return true;
        case TokenKind::Less:
            out = Comparison::Less;
            return true;
        case TokenKind::Greater:
            out = Comparison::Greater;
            return true;
        case TokenKind::LessEqual:
            out = Comparison::LessEqual;
            return true;
        case TokenKind::GreaterEqual:
            out = Comparison::GreaterEqual;
            return true;
        default:
            return false;
    }
}

bool IsBooleanColumn(const Operand& o) noexcept {
    return o.kind == Operand::Kind::Column && o.column != nullptr && o.column->jetType == kJetBoolean;
}

class Translator {
public:
    Translator(std::string_view sql, const TableResolver& resolve, std::vector<ParameterSource>* sources)
        : m_lexer(sql), m_resolve(resolve), m_sources(sources) {
        m_result.sql.reserve(256);
        Advance();
    }

    Translation Run();

private:
    void Advance() noexcept { m_token = m_lexer.Next(); }
    bool AtKeyword(std::string_view keyword) const noexcept {
        return m_token.kind == TokenKind::Word && EqualsNoCase(m_token.text, keyword);
    }
    bool AtName() const noexcept {
        return m_token.kind == TokenKind::Bracketed || (m_token.kind == TokenKind::Word && !IsKeyword(m_token.text));
    }
    [[noreturn]] void Fail() const { ThrowJetError(m_clauseError); }
    void ExpectKeyword(std::string_view keyword) {
        if (!AtKeyword(keyword)) Fail();
        Advance();
    }

    // Errors of meaning are raised only once the whole text has parsed, as
    // Jet reports a syntax error before a name it cannot bind; among them an
    // unknown table outranks an unknown column, which outranks a mismatch.
    void Defer(std::int32_t code) noexcept {
        auto rank = [](std::int32_t c) {
            return c == jet::kTableNotFound ? 3 : c == jet::kTooFewParameters ? 2 : c != 0 ? 1 : 0;
        };
        if (rank(code) > rank(m_deferred)) m_deferred = code;
    }

    void ReadTable();
    void WriteHead();
    const ColumnInfo* ReadColumn();
    Node ReadOr();
    Node ReadAnd();
    Node ReadNot();
    Node ReadComparison();
    Node ReadPrimary();
    void RequireCondition(const Node& n) const {
        if (!n.isCondition) Fail();
    }
    void WriteComparison(Operand left, Comparison op, Operand right);
    void WriteOperand(const Operand& o, bool negateBoolean);
    void ReadOrderBy();

    Lexer m_lexer;
    const TableResolver& m_resolve;
    std::vector<ParameterSource>* m_sources;  // where each parameter came from, when asked
    int m_literals = 0;                       // Integer and Text literals read so far
    Token m_token;
    std::int32_t m_clauseError = jet::kSyntaxErrorInFrom;
    std::int32_t m_deferred = 0;
    int m_depth = 0;
    std::string_view m_rowid = "rowid";
    Translation m_result;
};

Translation Translator::Run() {
    // SELECT * FROM table
    ExpectKeyword("SELECT");
    if (m_token.kind != TokenKind::Star) Fail();
    Advance();
    ExpectKeyword("FROM");
    ReadTable();
    WriteHead();

    if (AtKeyword("WHERE")) {
        m_clauseError = jet::kSyntaxErrorInWhere;
        Advance();
        if (m_token.kind == TokenKind::End || m_token.kind == TokenKind::Semicolon || AtKeyword("ORDER")) Fail();
        m_clauseError = jet::kSyntaxErrorInExpression;
        m_result.sql += " WHERE ";
        RequireCondition(ReadOr());
        if (!AtKeyword("ORDER") && m_token.kind != TokenKind::Semicolon && m_token.kind != TokenKind::End) Fail();
    }

    m_result.sql += " ORDER BY ";
    if (AtKeyword("ORDER")) {
        m_clauseError = jet::kSyntaxErrorInOrderBy;
        Advance();
        ExpectKeyword("BY");
        ReadOrderBy();
    }
    m_result.sql += m_rowid;

    // One statement only: an optional ';' and nothing after it.
    m_clauseError = jet::kSyntaxErrorInFrom;
    if (m_token.kind == TokenKind::Semicolon) Advance();
    if (m_token.kind != TokenKind::End) Fail();

    if (m_deferred != 0) ThrowJetError(m_deferred);
    return std::move(m_result);
}

void Translator::ReadTable() {
    if (!AtName()) Fail();
    m_result.table = m_resolve ? m_resolve(m_token.text) : nullptr;
    if (m_result.table == nullptr) Defer(jet::kTableNotFound);
    Advance();
    if (!AtKeyword("WHERE") && !AtKeyword("ORDER") && m_token.kind != TokenKind::Semicolon &&
        m_token.kind != TokenKind::End) {
        Fail();
    }
}

void Translator::WriteHead() {
    const TableInfo* table = m_result.table;
    if (table == nullptr) return;  // the translation is refused at the end
    // A column may take the name "rowid"; SQLite then offers the row's own
    // key under its other names.
    for (std::string_view alias : {"rowid", "_rowid_", "oid"}) {
        const bool shadowed = std::any_of(table->columns.begin(), table->columns.end(),
                                          [&](const ColumnInfo& c) { return EqualsNoCase(c.name, alias); });
        if (!shadowed) {
            m_rowid = alias;
            break;
        }
        if (alias == "oid") Fail();
    }
    std::string& sql = m_result.sql;
    sql.reserve(sql.capacity() + 32 * table->columns.size());
    sql += "SELECT ";
    sql += m_rowid;
    for (const ColumnInfo& c : table->columns) {
        sql += ", ";
        AppendQuotedName(sql, c.name);
    }
    sql += " FROM ";
    AppendQuotedName(sql, table->name);
    m_result.rowid = m_rowid;
    m_result.clauses = sql.size();
}

// name | qualifier.name, where the qualifier must be the FROM table: any
// other qualifier makes the column unknown, as in Jet.
const ColumnInfo* Translator::ReadColumn() {
    if (!AtName()) Fail();
    std::string_view qualifier;
    std::string_view name = m_token.text;
    Advance();
    if (m_token.kind == TokenKind::Dot) {
        Advance();
        if (!AtName()) Fail();
        qualifier = name;
        name = m_token.text;
        Advance();
    }
    const TableInfo* table = m_result.table;
    if (table == nullptr) return nullptr;  // unknown table already deferred
    if (!qualifier.empty() && !EqualsNoCase(qualifier, table->name)) {
        Defer(jet::kTooFewParameters);
        return nullptr;
    }
    for (const ColumnInfo& c : table->columns) {
        if (EqualsNoCase(c.name, name)) return &c;
    }
    Defer(jet::kTooFewParameters);
    return nullptr;
}

Node Translator::ReadOr() {
    Node left = ReadAnd();
    while (AtKeyword("OR")) {
        RequireCondition(left);
        m_result.sql += " OR ";
        Advance();
        RequireCondition(ReadAnd());
    }
    return left;
}

Node Translator::ReadAnd() {
    Node left = ReadNot();
    while (AtKeyword("AND")) {
        RequireCondition(left);
        m_result.sql += " AND ";
        Advance();
        RequireCondition(ReadNot());
    }
    return left;
}

Node Translator::ReadNot() {
    if (!AtKeyword("NOT")) return ReadComparison();
    if (++m_depth > kMaxDepth) Fail();
    m_result.sql += "NOT ";
    Advance();
    RequireCondition(ReadNot());
    --m_depth;
    return Node{true, {}};
}

Node Translator::ReadComparison() {
    Node left = ReadPrimary();
    Comparison op{};
    if (!IsComparison(m_token.kind, op)) return left;
    if (left.isCondition) Fail();
    Advance();
    Node right = ReadPrimary();
    if (right.isCondition) Fail();
    WriteComparison(left.operand, op, right.operand);
    return Node{true, {}};
}

// ( condition ) | ( operand ) | column | literal
Node Translator::ReadPrimary() {
    Node node;
    Operand& o = node.operand;
    switch (m_token.kind) {
        case TokenKind::LParen: {
            if (++m_depth > kMaxDepth) Fail();
            const std::size_t mark = m_result.sql.size();
            m_result.sql += '(';
            Advance();
            node = ReadOr();
            if (m_token.kind != TokenKind::RParen) Fail();
            Advance();
            --m_depth;
            // An operand wrote nothing inside; only a condition keeps its parentheses.
            if (node.isCondition) {
                m_result.sql += ')';
            } else {
                m_result.sql.resize(mark);
            }
            return node;
        }
        case TokenKind::Plus:
        case TokenKind::Minus:
        case TokenKind::Integer: {
            const bool negative = m_token.kind == TokenKind::Minus;
            if (m_token.kind != TokenKind::Integer) Advance();
            if (m_token.kind != TokenKind::Integer) Fail();
            // Beyond 64 bits is a syntax error.
            if (!IntegerValue(m_token.text, negative, o.integer)) Fail();
            o.kind = Operand::Kind::Integer;
            o.literal = m_literals++;
            Advance();
            return node;
        }
        case TokenKind::Text:
            o.kind = Operand::Kind::Text;
            o.text = m_token;
            o.literal = m_literals++;
            Advance();
            return node;
        default:
            break;
    }
    if (AtKeyword("TRUE") || AtKeyword("FALSE")) {
        o.kind = Operand::Kind::Boolean;
        o.integer = AtKeyword("TRUE") ? -1 : 0;
        Advance();
        return node;
    }
    if (AtKeyword("NULL")) {
        o.kind = Operand::Kind::Null;
        Advance();
        return node;
    }
    o.kind = Operand::Kind::Column;
    o.column = ReadColumn();
    return node;
}

void Translator::WriteComparison(Operand left, Comparison op, Operand right) {
    // Jet refuses to compare a text with a number literal, or a number with a
    // text literal ("Data type mismatch in criteria expression"). Two columns
    // compare by SQLite's affinity rules.
    auto isText = [](const Operand& o) {
        return o.kind == Operand::Kind::Text ||
               (o.kind == Operand::Kind::Column && o.column != nullptr && o.column->jetType == kJetText);
    };
    auto isNumber = [](const Operand& o) {
        return o.kind == Operand::Kind::Integer || o.kind == Operand::Kind::Boolean ||
               (o.kind == Operand::Kind::Column && o.column != nullptr && o.column->jetType != kJetText);
    };
    const bool columns = left.kind == Operand::Kind::Column && right.kind == Operand::Kind::Column;
    if (!columns && ((isText(left) && isNumber(right)) || (isNumber(left) && isText(right)))) {
        Defer(jet::kTypeMismatch);
    }

    // Jet's Booleans are -1 and 0; the file stores 1 and 0. A number n compared
    // with a stored Boolean b means (-b op n), written as (b mirror(op) -n).
    // Only where n lies against -1 and 0 matters, so it is clamped first and
    // the negation cannot overflow.
    auto isNumberLiteral = [](const Operand& o) {
        return o.kind == Operand::Kind::Integer || o.kind == Operand::Kind::Boolean;
    };
    auto toStored = [](Operand& o) {
        o.integer = StoredBooleanOperand(o.integer);
        o.stored = true;
    };
    if (IsBooleanColumn(left) && isNumberLiteral(right)) {
        toStored(right);
        op = Mirror(op);
    } else if (IsBooleanColumn(right) && isNumberLiteral(left)) {
        toStored(left);
        op = Mirror(op);
    }
    // Two columns: a Boolean is read in Jet's values, as -b.
    WriteOperand(left, columns);
    m_result.sql += ComparisonText(op);
    WriteOperand(right, columns);
}

void Translator::WriteOperand(const Operand& o, bool negateBoolean) {
    std::string& sql = m_result.sql;
    if (o.kind == Operand::Kind::Column) {
        if (o.column == nullptr) return;  // the translation is refused at the end
        const bool negate = negateBoolean && o.column->jetType == kJetBoolean;
        if (negate) sql += "(-";
        AppendQuotedName(sql, o.column->name);
        if (negate) sql += ')';
        return;
    }
    Parameter p;
    switch (o.kind) {
        case Operand::Kind::Integer:
        case Operand::Kind::Boolean:
            p.kind = Parameter::Kind::Integer;
            p.integer = o.integer;
            break;
        case Operand::Kind::Text:
            p.kind = Parameter::Kind::Text;
            p.text = TextValue(o.text);
            break;
        default:
            p.kind = Parameter::Kind::Null;
            break;
    }
    m_result.parameters.push_back(std::move(p));
    if (m_sources != nullptr) m_sources->push_back(ParameterSource{o.literal, o.stored});
    sql += '?';
    sql += std::to_string(m_result.parameters.size());
}

// ORDER BY key [ASC|DESC] {, key [ASC|DESC]}; rowid follows as the last key.
void Translator::ReadOrderBy() {
    std::string& sql = m_result.sql;
    for (;;) {
        const ColumnInfo* column = ReadColumn();
        bool descending = false;
        if (AtKeyword("ASC")) {
            Advance();
        } else if (AtKeyword("DESC")) {
            descending = true;
            Advance();
        }
        if (column != nullptr) {
            // Jet's True (-1) sorts before False (0); stored as 1 and 0, a
            // Boolean sorts the other way round.
            if (column->jetType == kJetBoolean) descending = !descending;
            AppendQuotedName(sql, column->name);
            if (descending) sql += " DESC";
            sql += ", ";
        }
        if (m_token.kind != TokenKind::Comma) break;
        Advance();
    }
    if (m_token.kind != TokenKind::Semicolon && m_token.kind != TokenKind::End) Fail();
}

}  // namespace

std::string SelectColumns(const Translation& translation, const std::vector<std::size_t>& columns) {
    std::string sql = "SELECT ";
    sql += translation.rowid;
    for (std::size_t c : columns) {
        sql += ", ";
        AppendQuotedName(sql, translation.table->columns[c].name);
    }
    sql += " FROM ";
    AppendQuotedName(sql, translation.table->name);
    sql.append(translation.sql, translation.clauses);
    return sql;
}

std::int64_t StoredBooleanOperand(std::int64_t n) noexcept {
    return -std::clamp<std::int64_t>(n, -2, 1);
}

Translation Translate(std::string_view jetSql, const TableResolver& resolve, std::vector<ParameterSource>* sources) {
    if (sources != nullptr) sources->clear();
    return Translator(jetSql, resolve, sources).Run();
}

}  // namespace dao::sql
