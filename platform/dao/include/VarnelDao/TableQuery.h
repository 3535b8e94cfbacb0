// A read of one table described as a value: the table, the columns read,
// the columns matched and the order. A connection prepares each shape once
// and keeps it until its schema changes; a run binds the values, steps the
// rows and converts each value as a recordset's field read would, without
// building a recordset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CDaoDatabase;
struct sqlite3_mutex;
struct sqlite3_stmt;

namespace dao {

class Connection;
class PreparedQuery;

// What a query reads. The first columns of the table must be `layout`, by
// name and in this order (3265, naming the first that is not, otherwise);
// the other members name columns by their position in `layout`.
struct QueryShape {
    std::string table;                // code page 1252, as the caller names it
    std::vector<std::string> layout;  // code page 1252
    std::vector<int> read;            // the columns of a row, in this order
    // Rows whose column equals the value bound to it, all of them; a key
    // marked text takes text values, any other a number.
    std::vector<int> keys;
    std::vector<bool> textKeys;  // per key
    int order = -1;              // the sort column; -1 for none
    bool descending = false;
    // Ties, and rows without a sort, come in stored (insertion) order.
};

// Tells shapes apart on one connection: equal keys must mean equal shapes.
using QueryKey = std::array<std::uint16_t, 12>;

// A value bound to a key: a number, or code page 1252 text.
struct KeyValue {
    std::int64_t number = 0;
    std::string_view text;
};

// One run of a prepared query: its rows, stepped one by one. The run is
// reset when it ends, so that it never keeps the file locked. On a database
// opened for one query (CDaoDatabase::OpenForQuery) its first step is made
// at construction, where the connection's deferred checks are settled.
//
// Errors are raised as CDaoException: the prepare's (3078 unknown table,
// 3061 unknown key or sort column, 3464 a text key on a number column or a
// number key on a text column, 3265 the layout), the step's, and those of
// the conversions below.
class QueryRun {
public:
    // Runs the query of `key` on the open database, prepared from `shape()`
    // on the connection's first run of that key. `values` follow the keys.
    template <typename Shape>
    QueryRun(CDaoDatabase& database, const QueryKey& key, Shape shape, std::span<const KeyValue> values)
        : QueryRun(database, key, &CallShape<Shape>, &shape, values) {}
    ~QueryRun();
    QueryRun(const QueryRun&) = delete;
    QueryRun& operator=(const QueryRun&) = delete;

    // Moves to the next row: false at the end.
    bool Next();

    // Column `i` of the row (an index into the shape's `read`) read as a
    // number, as a recordset's field number would be (a Boolean -1 or 0; 0
    // for a value the column holds as text). False, setting nothing, for a
    // Null. Raises 3349 for a number outside the column's range and 3464
    // for text in a number column.
    bool Number(int i, std::int32_t& number) const;
    // Column `i` as code page 1252 text into `target` of `width` bytes (at
    // most width - 1 characters and a NUL; cut at an inner NUL), as a
    // recordset's field value would read (empty for a column holding
    // numbers that are not text). False, setting nothing, for a Null.
    // Raises as Number does.
    bool Text(int i, char* target, std::size_t width) const;

private:
    using ShapeFn = QueryShape (*)(const void*);
    template <typename Shape>
    static QueryShape CallShape(const void* shape) {
        return (*static_cast<const Shape*>(shape))();
    }
    QueryRun(CDaoDatabase& database, const QueryKey& key, ShapeFn shape, const void* context,
             std::span<const KeyValue> values);
    // Finds or prepares the query and binds the values.
    void Start(Connection& connection, const QueryKey& key, ShapeFn shape, const void* context,
               std::span<const KeyValue> values);
    // The first step on a connection whose checks are deferred: true when
    // it read the file as last checked (the row kept for Next); false with
    // the statement reset. A busy file is raised at once.
    bool FirstStepUnchecked(Connection& connection);

    const PreparedQuery* m_query = nullptr;
    bool m_stepped = false;  // the first step is made; m_row is its outcome
    bool m_row = false;
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3_mutex* m_rowMutex = nullptr;  // the connection's, held from a row to the next step
};

}  // namespace dao
