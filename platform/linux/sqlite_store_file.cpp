#include "sqlite_store_file.h"

#include "platform/foundation/value_codec.h"

#include <sqlite3.h>


namespace fs = std::filesystem;

namespace cw {

namespace {

// Waits for another connection's lock (an export reading along) this long
// before a flush gives up and tries again next turn.
constexpr int kBusyTimeoutMs = 1000;

bool is_trouble(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// Rewriting a row in place (rather than delete and insert) keeps its rowid
// and page, and needs `key` to be the table's primary key.
constexpr char const* kUpsert = "INSERT INTO store(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

struct Statement {
    sqlite3_stmt* s { nullptr };
    Statement(sqlite3* db, char const* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;
};

}

struct StoreFile::Statements {
    sqlite3_stmt* begin { nullptr };
    sqlite3_stmt* commit { nullptr };
    sqlite3_stmt* rollback { nullptr };
    sqlite3_stmt* put_row { nullptr };
    sqlite3_stmt* delete_row { nullptr };
    sqlite3_stmt* put_piece { nullptr };
    sqlite3_stmt* delete_piece { nullptr };
    ~Statements()
    {
        for (auto* s : { begin, commit, rollback, put_row, delete_row, put_piece, delete_piece })
            sqlite3_finalize(s);
    }
};

StoreFile::StoreFile() = default;

StoreFile::~StoreFile()
{
    m_statements.reset();
    sqlite3_close(m_db);
}

int StoreFile::exec(char const* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

StoreProblem StoreFile::problem(int code, std::string const& doing) const
{
    std::string reason = doing + ": " + (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
    return { is_trouble(code) ? StoreProblem::Trouble : StoreProblem::Damage, std::move(reason), code };
}

StoreProblem StoreFile::open(fs::path const& path, Mode mode, bool create)
{
    m_mode = mode;
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    flags |= mode == Mode::Write ? SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) : SQLITE_OPEN_READONLY;
    std::string name = path.string();
    if (mode == Mode::ReadOnly) {
        // A folder that cannot be written has no room for the log's shared
        // index; with no log beside the file, everything is in the file
        // itself, and reading it as unchanging is exact.
        std::error_code ignored;
        if (!fs::exists(name + "-wal", ignored) && !fs::exists(name + "-shm", ignored))
            flags |= SQLITE_OPEN_URI, name = "file:" + name + "?immutable=1";
    }
    int code = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK)
        return problem(code, "cannot open it");
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Until the file has proved readable, closing must not copy the log into
    // a file that may be about to be set aside.
    checkpoint_on_close(false);
    if (mode == Mode::Write && sqlite3_db_readonly(m_db, "main") == 1)
        return { StoreProblem::Trouble, "it can only be read, not written", SQLITE_READONLY };

    if (auto p = check_schema(mode == Mode::Write))
        return p;
    if (mode == Mode::ReadOnly)
        return {};
    bool const fresh = m_format == 0;
    if (fresh) {
        // Small pages keep a one-script change small; returned space keeps
        // the file from growing. Both only take effect on an empty file.
        exec("PRAGMA page_size = 4096");
        exec("PRAGMA auto_vacuum = INCREMENTAL");
    }
    // A failed switch leaves "delete" mode, whose files a crash also keeps
    // whole; but say why, since it means the folder is not ours to write.
    {
        Statement journal(m_db, "PRAGMA journal_mode = WAL");
        code = journal.s ? sqlite3_step(journal.s) : sqlite3_errcode(m_db);
        bool const wal = code == SQLITE_ROW && std::string_view(reinterpret_cast<char const*>(sqlite3_column_text(journal.s, 0))) == "wal";
        if (!wal)
            return problem(code == SQLITE_ROW ? SQLITE_READONLY : code, "cannot switch it to write-ahead logging");
    }
    if ((code = exec("PRAGMA synchronous = FULL")) != SQLITE_OK)
        return problem(code, "cannot set its sync mode");
    // Copy the log into the database every 1,000 pages (4 MB) and trim it
    // back, so neither file keeps growing.
    exec("PRAGMA journal_size_limit = 4194304");
    if (auto p = prepare_writes())
        return p;
    if (fresh) {
        if (auto p = begin())
            return p;
        if (auto p = reset_schema()) {
            roll_back();
            return p;
        }
        if (auto p = commit())
            return p;
        checkpoint_on_close(true);
    }
    return {};
}

StoreProblem StoreFile::open_for_salvage(fs::path const& path)
{
    auto problem = open(path, Mode::ReadOnly, false);
    if (problem.type != StoreProblem::Damage || !m_db)
        return problem;
    Statement pieces(m_db, "SELECT id FROM piece LIMIT 0");
    Statement store(m_db, "SELECT key, value FROM store LIMIT 0");
    if (!store.s)
        return problem;
    m_format = pieces.s ? stored::kFormatVersion : 1;
    return {};
}

StoreProblem StoreFile::check_schema(bool)
{
    Statement count(m_db, "SELECT count(*) FROM sqlite_schema");
    int code = count.s ? sqlite3_step(count.s) : sqlite3_errcode(m_db);
    if (code != SQLITE_ROW)
        return problem(code, "cannot read it");
    if (sqlite3_column_int64(count.s, 0) == 0) {
        m_format = 0;
        return {};
    }
    Statement meta(m_db, "SELECT value FROM meta WHERE name = 'format'");
    if (!meta.s)
        return problem(sqlite3_errcode(m_db), "it is not a Cuewright store");
    code = sqlite3_step(meta.s);
    if (code == SQLITE_DONE)
        return { StoreProblem::Damage, "it has no format version", 0 };
    if (code != SQLITE_ROW)
        return problem(code, "cannot read its format version");
    if (sqlite3_column_type(meta.s, 0) != SQLITE_INTEGER)
        return { StoreProblem::Damage, "its format version is not a number", 0 };
    m_format = sqlite3_column_int64(meta.s, 0);
    if (m_format > stored::kFormatVersion)
        return { StoreProblem::Newer, "it is format version " + std::to_string(m_format) + ", written by a newer Cuewright; this one reads versions up to " + std::to_string(stored::kFormatVersion), 0 };
    if (m_format < 1)
        return { StoreProblem::Damage, "its format version " + std::to_string(m_format) + " is not one Cuewright writes", 0 };
    Statement shape(m_db, m_format == 1 ? "SELECT key, value FROM store LIMIT 0" : "SELECT (SELECT key FROM store LIMIT 0), (SELECT id FROM piece LIMIT 0)");
    if (!shape.s)
        return problem(sqlite3_errcode(m_db), "its tables are not Cuewright's");
    Statement upsert(m_db, kUpsert);
    if (!upsert.s)
        return { StoreProblem::Damage, std::string("its store table is not Cuewright's: ") + sqlite3_errmsg(m_db), 0 };
    return {};
}

StoreProblem StoreFile::prepare_writes()
{
    m_statements = std::make_unique<Statements>();
    auto& s = *m_statements;
    struct { char const* sql; sqlite3_stmt** into; } const all[] = {
        { "BEGIN IMMEDIATE", &s.begin },
        { "COMMIT", &s.commit },
        { "ROLLBACK", &s.rollback },
        { kUpsert, &s.put_row },
        { "DELETE FROM store WHERE key = ?1", &s.delete_row },
        { "INSERT OR REPLACE INTO piece(id, value) VALUES(?1, ?2)", &s.put_piece },
        { "DELETE FROM piece WHERE id = ?1", &s.delete_piece },
    };
    for (auto const& [sql, into] : all) {
        // The piece table does not exist yet in a new or older file; it is
        // made by reset_schema(), after which this runs again.
        int const code = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, into, nullptr);
        if (code != SQLITE_OK && m_format == stored::kFormatVersion)
            return problem(code, "cannot prepare its statements");
    }
    return {};
}

StoreProblem StoreFile::run(sqlite3_stmt* statement)
{
    if (!statement)
        return { StoreProblem::Damage, "its tables are not Cuewright's", 0 };
    int const code = sqlite3_step(statement);
    StoreProblem result = code == SQLITE_DONE || code == SQLITE_ROW ? StoreProblem {} : problem(code, "cannot write it");
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result;
}

StoreProblem StoreFile::begin() { return run(m_statements->begin); }
StoreProblem StoreFile::commit() { return run(m_statements->commit); }

void StoreFile::roll_back()
{
    if (!sqlite3_get_autocommit(m_db))
        run(m_statements->rollback);
}

StoreProblem StoreFile::put_row(std::string const& key, std::string const& bytes)
{
    auto* s = m_statements->put_row;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_blob64(s, 2, bytes.data(), bytes.size(), SQLITE_STATIC);
    return run(s);
}

StoreProblem StoreFile::delete_row(std::string const& key)
{
    auto* s = m_statements->delete_row;
    sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    return run(s);
}

StoreProblem StoreFile::put_piece(std::int64_t id, std::string const& bytes)
{
    auto* s = m_statements->put_piece;
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_blob64(s, 2, bytes.data(), bytes.size(), SQLITE_STATIC);
    return run(s);
}

StoreProblem StoreFile::delete_piece(std::int64_t id)
{
    auto* s = m_statements->delete_piece;
    sqlite3_bind_int64(s, 1, id);
    return run(s);
}

StoreProblem StoreFile::reset_schema()
{
    int const code = exec("DROP TABLE IF EXISTS store; DROP TABLE IF EXISTS piece; DROP TABLE IF EXISTS meta;"
                          "CREATE TABLE meta(name TEXT PRIMARY KEY, value);"
                          "INSERT INTO meta(name, value) VALUES('format', 2);"
                          "CREATE TABLE store(key TEXT PRIMARY KEY, value BLOB NOT NULL);"
                          "CREATE TABLE piece(id INTEGER PRIMARY KEY, value BLOB NOT NULL)");
    if (code != SQLITE_OK)
        return problem(code, "cannot make its tables");
    m_format = stored::kFormatVersion;
    m_statements.reset();
    return prepare_writes();
}

void StoreFile::trim_free_space()
{
    Statement pages(m_db, "PRAGMA freelist_count");
    if (!pages.s || sqlite3_step(pages.s) != SQLITE_ROW)
        return;
    // Free pages are reused by later writes; only a large surplus (a deleted
    // batch of scripts, an import of a smaller library) goes back.
    if (sqlite3_column_int64(pages.s, 0) > 2048)
        exec("PRAGMA incremental_vacuum(1024)");
}

StoreProblem StoreFile::checkpoint()
{
    int const code = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return code == SQLITE_OK ? StoreProblem {} : problem(code, "cannot copy its log into it");
}

void StoreFile::checkpoint_on_close(bool on)
{
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr);
}

void StoreFile::compact()
{
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    if (exec("PRAGMA journal_mode = DELETE") != SQLITE_OK)
        return;
    exec("PRAGMA page_size = 4096");
    exec("PRAGMA auto_vacuum = INCREMENTAL");
    exec("VACUUM");
    exec("PRAGMA journal_mode = WAL");
}

}
