#pragma once

// One open connection to the store's database, and what can be done with it:
// check its schema and format, read every value (finding damaged rows one by
// one), and the statements a flush is made of. The policy (what is damage,
// what to move aside, when to retry) lives in SqlitePersistence.

#include "stored_form.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cw {

struct StoreProblem {
    enum Type {
        None,
        // The file itself is bad: move it aside.
        Damage,
        // The file may well be fine but cannot be used right now (locked,
        // disk full, I/O error, out of memory, read-only): leave it alone.
        Trouble,
        // Written by a newer program: leave it alone.
        Newer,
    };
    Type type { None };
    std::string reason;
    int code { 0 };

    explicit operator bool() const { return type != None; }
};

// What a read found.
struct StoreContents {
    std::map<std::string, Value> values;
    std::map<std::string, stored::PiecedList> pieced;
    // Values (or parts of lists) that could not be read, one line each.
    std::vector<std::string> lost;
    // The keys they belong to, where known.
    std::set<std::string> lost_keys;
    // Damage beyond single values (SQLite found the structure broken).
    std::string structure_damage;
    std::int64_t largest_id { 0 };

    bool damaged() const { return !lost.empty() || !structure_damage.empty(); }
};

class StoreFile {
public:
    enum class Mode { Write, ReadOnly };

    StoreFile();
    ~StoreFile();
    StoreFile(StoreFile const&) = delete;
    StoreFile& operator=(StoreFile const&) = delete;

    // Opens and checks the file. Write mode may create it (`create`) and
    // switches it to write-ahead logging; ReadOnly changes nothing.
    StoreProblem open(std::filesystem::path const&, Mode, bool create);

    // Opens a damaged or set-aside file read-only for rescue: a schema or
    // version that does not check out is guessed at rather than refused.
    StoreProblem open_for_salvage(std::filesystem::path const&);

    // 0 for a new, empty file; else the format version.
    std::int64_t format() const { return m_format; }
    bool writable() const { return m_mode == Mode::Write; }

    // Every value. Damage is reported in the contents, trouble as a problem.
    StoreProblem read(StoreContents&, bool quick_check);

    // Write statements; each answers a problem when it failed.
    StoreProblem begin();
    StoreProblem commit();
    void roll_back();
    StoreProblem put_row(std::string const& key, std::string const& bytes);
    StoreProblem delete_row(std::string const& key);
    StoreProblem put_piece(std::int64_t id, std::string const& bytes);
    StoreProblem delete_piece(std::int64_t id);
    // Inside a write transaction: empties the file and makes it a current
    // format store.
    StoreProblem reset_schema();
    // Returns freed pages to the file system once there are many.
    void trim_free_space();
    // Copies the write-ahead log into the database through this connection.
    StoreProblem checkpoint();
    void checkpoint_on_close(bool);
    // Makes a file from an older format small-paged and able to return
    // free space; run after reset_schema() has committed.
    void compact();

    StoreProblem problem(int code, std::string const& doing) const;

private:
    StoreProblem check_schema(bool create_allowed);
    StoreProblem prepare_writes();
    StoreProblem run(sqlite3_stmt*);
    StoreProblem read_table_rows(bool store_table, StoreContents&);
    int exec(char const* sql);

    sqlite3* m_db { nullptr };
    Mode m_mode { Mode::ReadOnly };
    std::int64_t m_format { 0 };
    struct Statements;
    std::unique_ptr<Statements> m_statements;
};

}
