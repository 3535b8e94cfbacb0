// Transactions of one connection as objects. Each begins in its constructor
// and, unless ended before, ends in its destructor, which never throws and
// leaves the connection in autocommit (unless SQLite refuses even the
// rollback): no path, an exception's included, leaves one open. This is the
// one place that states the SQL that begins and ends them; beginning and
// committing run through the connection's statements prepared once.
//
// SQLite has one transaction per connection: a Transaction or a
// ReadTransaction begun while another is open fails (the mapped engine
// error) and leaves that one as it was. A scope nested in a transaction is a
// Savepoint.
#pragma once

namespace dao {

class Connection;

class Transaction {
public:
    enum class Kind {
        Deferred,   // locks the file at its first read or write
        Immediate,  // takes the write lock now, waiting up to the busy timeout
    };

    // Begins; throws the mapped error (3260 when another connection keeps
    // the file locked past the busy timeout).
    Transaction(Connection& connection, Kind kind);
    // Rolls back unless committed.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; the transaction is over whatever the outcome. When SQLite has
    // rolled it back by itself (after some errors: disk full, I/O) there is
    // nothing to commit and nothing is reported. A failed commit is rolled
    // back and throws the mapped error, told by the system error of the
    // commit (a file the process may not write is 3027).
    void Commit();

private:
    Connection& m_connection;
    bool m_open = true;
};

// A transaction that only reads: its reads see the file as it was at the
// first of them, and lock it once. Ended by End() or the destructor; its end
// never reports (it changed nothing: a failing end rolls back, nothing is lost).
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& connection);
    ~ReadTransaction() { End(); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    void End() noexcept;

private:
    Connection& m_connection;
    bool m_open = true;
};

// A scope whose changes stay whole or not at all, inside a transaction as
// well as outside one (where Release commits, and reports as Commit does).
// The destructor undoes what an unreleased scope changed.
class Savepoint {
public:
    explicit Savepoint(Connection& connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void Release();

private:
    Connection& m_connection;
    bool m_open = true;
};

}  // namespace dao
