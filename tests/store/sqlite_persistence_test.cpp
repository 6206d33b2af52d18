#include "platform/linux/sqlite_persistence.h"

#include "platform/foundation/value_codec.h"
#include "store_test_support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;
using Store = std::map<std::string, Value>;

// Runs SQL on the file through a connection of its own, the way another
// program (or a damaged past) would have left it.
void run_sql(fs::path const& path, char const* sql)
{
    // A failed ASSERT in this void helper returns from it early. The connection is closed before
    // the final assert, so a failing statement does not leave it open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    int const code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    std::string const why = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(code, SQLITE_OK) << why;
}

std::vector<std::string> query_column(fs::path const& path, char const* sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<char const*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

class SqlitePersistenceTest : public ::testing::Test {
protected:
    // Each call opens a new instance on the current m_path. Every instance shares m_log, so log
    // counts add up across reopenings.
    std::unique_ptr<SqlitePersistence> open_store(SqlitePersistence::Access access = SqlitePersistence::Access::Own)
    {
        return std::make_unique<SqlitePersistence>(m_path, [this](std::string const& line) { m_log.push_back(line); }, access);
    }

    // Reads what is on disk the way export does, beside a store that may
    // be open.
    Store reopen_and_load()
    {
        // Inspect access reads without moving anything aside, even while an Own instance is still
        // open on the same file.
        return open_store(SqlitePersistence::Access::Inspect)->load();
    }

    // Writes through a temporary Own instance that is destroyed at the end of the statement, so
    // the file is closed again before the test goes on.
    void save(Store const& values)
    {
        ChangeSet changes;
        for (auto const& [key, value] : values)
            changes[key] = value;
        ASSERT_TRUE(open_store()->write(changes));
    }

    test::TempDir m_dir;
    // Tests may point this somewhere else before calling open_store.
    fs::path m_path { m_dir / "library.sqlite" };
    std::vector<std::string> m_log;
};

TEST_F(SqlitePersistenceTest, NewStoreStartsEmptyInNewFolders)
{
    // Two missing folder levels, which opening must create.
    m_path = m_dir / "a" / "b" / "library.sqlite";
    auto store = open_store();
    EXPECT_TRUE(store->load().empty());
    EXPECT_TRUE(store->failure().empty());
    EXPECT_TRUE(fs::exists(m_path));
    EXPECT_TRUE(m_log.empty());
    // Format "2" in the meta table is the value the damage cases later check against.
    EXPECT_EQ(query_column(m_path, "PRAGMA journal_mode"), std::vector<std::string> { "wal" });
    EXPECT_EQ(query_column(m_path, "SELECT value FROM meta WHERE name = 'format'"), std::vector<std::string> { "2" });
}

TEST_F(SqlitePersistenceTest, EveryKindSurvivesAReopen)
{
    auto const sample = test::every_kind_sample();
    save(sample);
    EXPECT_TRUE(test::same_bits(reopen_and_load(), sample));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SqlitePersistenceTest, WritesUpsertAndDelete)
{
    save({ { "a", 1 }, { "b", "two" }, { "c", List { 3.0 } } });
    auto store = open_store();
    // A Value inserts or updates and nullopt deletes. Deleting a key that was never stored is not
    // an error, and an empty change set also succeeds.
    ASSERT_TRUE(store->write({ { "a", Value(10) }, { "c", std::nullopt }, { "d", Value(true) }, { "never there", std::nullopt } }));
    EXPECT_EQ(reopen_and_load(), (Store { { "a", 10 }, { "b", "two" }, { "d", true } }));
    EXPECT_TRUE(store->write({}));
}

TEST_F(SqlitePersistenceTest, OnlyTheChangedKeysAreTouched)
{
    // Triggers added from outside log every row change on the store table into audit.
    // scriptTextArray is left out of the write and must not appear. The test expects the order
    // delete, insert, update.
    save({ { "scriptTextArray", List { "long text", "more text" } }, { "speeds", List { 1.0, 2.0 } }, { "gone", 1 } });
    // Record every row change the store's own connection makes.
    run_sql(m_path,
        "CREATE TABLE audit(what TEXT);"
        "CREATE TRIGGER audit_insert AFTER INSERT ON store BEGIN INSERT INTO audit VALUES('insert ' || new.key); END;"
        "CREATE TRIGGER audit_update AFTER UPDATE ON store BEGIN INSERT INTO audit VALUES('update ' || new.key); END;"
        "CREATE TRIGGER audit_delete AFTER DELETE ON store BEGIN INSERT INTO audit VALUES('delete ' || old.key); END;");

    auto store = open_store();
    ASSERT_TRUE(store->write({ { "speeds", Value(List { 1.0, 2.5 }) }, { "gone", std::nullopt }, { "new", Value(7) } }));
    EXPECT_EQ(query_column(m_path, "SELECT what FROM audit ORDER BY rowid"),
        (std::vector<std::string> { "delete gone", "insert new", "update speeds" }));
}

TEST_F(SqlitePersistenceTest, TooDeepValueFailsTheWholeWrite)
{
    save({ { "kept", 1 } });
    auto store = open_store();
    // One value nested one level past kMaxValueDepth fails the whole write, including the valid
    // change to "kept", and logs a single line naming the key.
    EXPECT_FALSE(store->write({ { "kept", Value(2) }, { "deep", test::nested_lists(kMaxValueDepth + 1) } }));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("\"deep\" nests deeper"), std::string::npos) << m_log[0];
    // Nothing of the failed flush landed, and the connection still works.
    EXPECT_EQ(reopen_and_load(), (Store { { "kept", 1 } }));
    EXPECT_TRUE(store->write({ { "kept", Value(3) } }));
    EXPECT_EQ(reopen_and_load(), (Store { { "kept", 3 } }));
}

TEST_F(SqlitePersistenceTest, EmptyFileIsTakenAsANewStore)
{
    // A zero-byte file counts as a new store: it is not moved aside and nothing is logged.
    test::write_file(m_path, "");
    auto store = open_store();
    EXPECT_TRUE(store->load().empty());
    EXPECT_FALSE(store->moved_aside_to());
    EXPECT_TRUE(m_log.empty());
    ASSERT_TRUE(store->write({ { "k", Value(1) } }));
    EXPECT_EQ(reopen_and_load(), (Store { { "k", 1 } }));
}

// Each fixture leaves a damaged store at the path; opening it must move the
// file aside untouched, say so once, and carry on with what still reads.
struct Damage {
    // name labels the case in SCOPED_TRACE, make builds the damaged file at the path, and reason
    // is a substring expected in the single log line.
    char const* name;
    std::function<void(fs::path const&)> make;
    char const* reason;
    // What still loads, when the damage spares some values.
    std::optional<Store> kept {};
};

// Builds a healthy store through an Own instance with no log callback, loading before writing. The
// damage test checks that no -wal file is left behind once it returns.
void valid_store_with(fs::path const& path, Store const& values)
{
    ChangeSet changes;
    for (auto const& [key, value] : values)
        changes[key] = value;
    SqlitePersistence store(path, {});
    store.load();
    ASSERT_TRUE(store.write(changes));
}

std::vector<Damage> damages()
{
    return {
        { "garbage bytes",
            [](fs::path const& path) {
                std::string garbage;
                // 400 copies of a 23-byte phrase give 9200 bytes of text with no database header.
                for (int i = 0; i < 400; ++i)
                    garbage += "this is not a database ";
                test::write_file(path, garbage);
            },
            "file is not a database" },
        { "truncated file",
            [](fs::path const& path) {
                // 200 values of 2000 bytes each, about 400 KB, so cutting the file to a third
                // leaves a store with pages missing.
                List const texts(200, Value(std::string(2000, 't')));
                valid_store_with(path, { { "scriptTextArray", texts }, { "after", 1 } });
                fs::resize_file(path, fs::file_size(path) / 3);
            },
            "malformed" },
        { "another program's database",
            [](fs::path const& path) { run_sql(path, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes(text) VALUES('mine');"); },
            "not a Cuewright store" },
        { "store table of another shape",
            [](fs::path const& path) {
                // The meta table claims format 1, but the store table has a shape other than the
                // one expected.
                run_sql(path, "CREATE TABLE meta(name TEXT PRIMARY KEY, value); INSERT INTO meta VALUES('format', 1);"
                              "CREATE TABLE store(key TEXT, value BLOB);");
            },
            "store table is not Cuewright's" },
        { "format version 2 without its piece table",
            [](fs::path const& path) {
                valid_store_with(path, { { "a", 1 } });
                // A format-2 store whose piece table has been dropped, so its tables no longer
                // match that format.
                run_sql(path, "DROP TABLE piece");
            },
            "tables are not Cuewright's" },
        { "unreadable row",
            [](fs::path const& path) {
                valid_store_with(path, { { "good", 1 } });
                // The blob x'09ff' is too short to decode. The good row still loads and is
                // expected to be kept.
                run_sql(path, "INSERT INTO store VALUES('bad', x'09ff')");
            },
            "\"bad\": it is too short", Store { { "good", 1 } } },
        { "damaged key index",
            [](fs::path const& path) {
                // The row scan never reads the key index, so only the
                // structural check can notice this.
                valid_store_with(path, { { "a", 1 }, { "b", 2 } });
                // Finds the key index's root page and the page size. Pages are numbered from 1, so
                // the index starts at byte (root - 1) * page_size; with root 3 and 4096-byte pages
                // that is 8192. Its first 16 bytes are then overwritten with 0xff.
                auto const root = std::stol(query_column(path, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_store_1'").at(0));
                auto const page_size = std::stol(query_column(path, "PRAGMA page_size").at(0));
                std::string bytes = test::read_file(path);
                bytes.replace(std::size_t((root - 1) * page_size), 16, std::string(16, '\xff'));
                test::write_file(path, bytes);
            },
            "structure is damaged", Store { { "a", 1 }, { "b", 2 } } },
        { "row of the wrong type",
            [](fs::path const& path) {
                valid_store_with(path, { { "good", 1 } });
                // A text value where a blob belongs. It is rejected on its own while "good" still
                // loads.
                run_sql(path, "INSERT INTO store VALUES('text', 'not a blob')");
            },
            "its value is not a blob", Store { { "good", 1 } } },
    };
}

TEST_F(SqlitePersistenceTest, DamagedStoreIsMovedAsideAndReplaced)
{
    // Each case gets its own temporary folder and a cleared log, and keeps the original bytes to
    // compare with the copy that was moved aside.
    for (auto const& damage : damages()) {
        SCOPED_TRACE(damage.name);
        test::TempDir dir;
        m_path = dir / "library.sqlite";
        m_log.clear();
        damage.make(m_path);
        ASSERT_FALSE(fs::exists(m_path.string() + "-wal")) << "the fixture should leave one whole file";
        std::string const original = test::read_file(m_path);

        auto store = open_store();
        Store const loaded = store->load();
        if (damage.kept) {
            EXPECT_EQ(loaded, *damage.kept);
        }
        // Failure stays empty because, after moving the damaged file aside, the store opened a
        // fresh one successfully.
        EXPECT_TRUE(store->failure().empty()) << store->failure();
        ASSERT_TRUE(store->moved_aside_to());
        fs::path const moved = *store->moved_aside_to();
        EXPECT_EQ(moved.parent_path(), dir.path());
        // The copy sits beside the original, named with the original file name plus ".corrupt-"
        // and a suffix whose length must match the sample name's.
        EXPECT_EQ(moved.filename().string().rfind("library.sqlite.corrupt-", 0), 0u) << moved;
        EXPECT_EQ(moved.filename().string().size(), std::string("library.sqlite.corrupt-20261211T112233").size()) << moved;
        EXPECT_TRUE(test::read_file(moved) == original) << "the damaged file changed";

        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_NE(m_log[0].find("moved it to " + moved.string()), std::string::npos) << m_log[0];
        EXPECT_NE(m_log[0].find(damage.reason), std::string::npos) << m_log[0];

        // The fresh store holds what was kept, works and survives a reopen.
        ASSERT_TRUE(store->write({ { "after", Value("fresh") } }));
        store.reset();
        Store expected = loaded;
        expected["after"] = "fresh";
        EXPECT_EQ(reopen_and_load(), expected);
        EXPECT_EQ(m_log.size(), 1u);
    }
}

TEST_F(SqlitePersistenceTest, CompanionFilesMoveWithTheDatabase)
{
    // 8192 'x' bytes are not a database. The stale -wal and -shm files must move along with it.
    test::write_file(m_path, std::string(8192, 'x'));
    test::write_file(m_path.string() + "-wal", "old log");
    test::write_file(m_path.string() + "-shm", "old index");
    auto store = open_store();
    EXPECT_TRUE(store->load().empty());
    ASSERT_TRUE(store->moved_aside_to());
    std::string const moved = store->moved_aside_to()->string();
    EXPECT_EQ(test::read_file(moved + "-wal"), "old log");
    // The index is rebuilt from the log by whoever opens it; only the log
    // itself holds data.
    EXPECT_TRUE(fs::exists(moved + "-shm"));
    ASSERT_TRUE(store->write({ { "k", Value(1) } }));
}

TEST_F(SqlitePersistenceTest, RepeatedDamageNeverOverwritesAnEarlierCopy)
{
    std::set<fs::path> moved;
    for (char const* garbage : { "first garbage", "second garbage", "third garbage" }) {
        // Each round writes a different prefix. Three distinct moved paths, each starting with its
        // own prefix, show that no earlier copy was overwritten.
        test::write_file(m_path, std::string(garbage) + std::string(4096, '#'));
        auto store = open_store();
        ASSERT_TRUE(store->moved_aside_to());
        moved.insert(*store->moved_aside_to());
        EXPECT_EQ(test::read_file(*store->moved_aside_to()).rfind(garbage, 0), 0u);
    }
    EXPECT_EQ(moved.size(), 3u);
}

TEST_F(SqlitePersistenceTest, InspectReportsDamageAndMovesNothing)
{
    // Inspect on a missing path reports the absence and creates nothing.
    auto missing = open_store(SqlitePersistence::Access::Inspect);
    EXPECT_NE(missing->failure().find("there is no store at"), std::string::npos) << missing->failure();
    EXPECT_FALSE(fs::exists(m_path));

    // Inspect on a damaged file loads nothing, reports the damage, moves nothing, refuses writes
    // and leaves every byte as it was.
    test::write_file(m_path, std::string(8192, 'x'));
    auto damaged = open_store(SqlitePersistence::Access::Inspect);
    EXPECT_TRUE(damaged->load().empty());
    EXPECT_NE(damaged->failure().find("is damaged"), std::string::npos) << damaged->failure();
    EXPECT_FALSE(damaged->moved_aside_to());
    EXPECT_FALSE(damaged->write({ { "k", Value(1) } }));
    EXPECT_TRUE(test::read_file(m_path) == std::string(8192, 'x'));

    fs::remove(m_path);
    valid_store_with(m_path, { { "good", 1 } });
    // Under Inspect, a bad row leaves failure empty right after opening. Loading then returns
    // nothing at all, not even the good row, and names the bad key in the failure. The file stays
    // in place.
    run_sql(m_path, "INSERT INTO store VALUES('bad', x'09')");
    auto bad_row = open_store(SqlitePersistence::Access::Inspect);
    EXPECT_TRUE(bad_row->failure().empty());
    EXPECT_TRUE(bad_row->load().empty());
    EXPECT_NE(bad_row->failure().find("\"bad\": it is too short"), std::string::npos) << bad_row->failure();
    EXPECT_TRUE(fs::exists(m_path));
}

TEST_F(SqlitePersistenceTest, UnusableFolderMeansNothingIsSavedAndSaidOnce)
{
    // The path runs through a regular file, so the folder cannot be created. Loading yields
    // nothing, and both writes are refused. Only two lines are logged, the open failure and one
    // "not saving" line, and the blocking file is untouched.
    test::write_file(m_dir / "a file", "not a folder");
    m_path = m_dir / "a file" / "library.sqlite";
    auto store = open_store();
    EXPECT_TRUE(store->load().empty());
    EXPECT_NE(store->failure().find("cannot create the folder"), std::string::npos) << store->failure();
    EXPECT_FALSE(store->write({ { "k", Value(1) } }));
    EXPECT_FALSE(store->write({ { "k", Value(1) } }));
    EXPECT_EQ(m_log.size(), 2u); // the failure, then one "not saving" line
    EXPECT_EQ(test::read_file(m_dir / "a file"), "not a folder");
}

TEST_F(SqlitePersistenceTest, RepeatedFailuresAreLoggedOnceUntilASaveWorks)
{
    auto store = open_store();
    // Repeating the same failing write logs only once. A successful write resets this, so the next
    // failure logs again.
    ChangeSet const too_deep { { "deep", test::nested_lists(kMaxValueDepth + 1) } };
    EXPECT_FALSE(store->write(too_deep));
    EXPECT_FALSE(store->write(too_deep));
    EXPECT_EQ(m_log.size(), 1u);
    EXPECT_TRUE(store->write({ { "k", Value(1) } }));
    EXPECT_FALSE(store->write(too_deep));
    EXPECT_EQ(m_log.size(), 2u);
}

// A writer killed at an arbitrary point leaves the file as it was after one
// of its whole flushes: every key carries the same turn, never a mix, and no
// flush that reported success is lost.
TEST_F(SqlitePersistenceTest, KilledWriterLeavesWholeTurns)
{
    // Every key is written in each turn, with the turn number as the first list element, so a mix
    // of turns would show after a reload.
    std::vector<std::string> const keys { "scriptTextArray", "scriptTitlesArray", "speeds", "fonts", "margins", "turn" };
    auto turn_of = [](Value const& value) { return value.as_list().at(0).as_integer(); };

    // Each count is how many reported flushes the parent waits for before killing the writer.
    // m_path is shared across iterations, so each child resumes from the turn the previous one
    // left.
    for (int reports_before_kill : { 1, 3, 17, 40 }) {
        SCOPED_TRACE(reports_before_kill);
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            SqlitePersistence store(m_path, {});
            auto values = store.load();
            std::int64_t turn = values.contains("turn") ? turn_of(values.at("turn")) : 0;
            // 64 KiB of filler per key makes each flush large, so the kill can land in the middle
            // of one.
            std::string const filler(64 * 1024, 'f');
            while (true) {
                ++turn;
                ChangeSet changes;
                for (auto const& key : keys)
                    changes[key] = Value(List { turn, filler + key });
                // Exit codes 2 and 3 tell a failed write apart from a failed pipe write. Either
                // would trip the signal check after waitpid.
                if (!store.write(changes))
                    ::_exit(2);
                // A turn is reported only after write returned true, so every reported turn must
                // survive the kill.
                if (::write(pipe_fds[1], &turn, sizeof turn) != sizeof turn)
                    ::_exit(3);
            }
        }
        ::close(pipe_fds[1]);
        std::int64_t last_reported = 0;
        for (int i = 0; i < reports_before_kill; ++i)
            ASSERT_EQ(::read(pipe_fds[0], &last_reported, sizeof last_reported), ssize_t(sizeof last_reported));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipe_fds[0]);
        // The child must have died from SIGKILL; any other end means it stopped before being
        // killed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer stopped by itself, status " << status;

        auto store = open_store();
        auto const values = store->load();
        // Reopening the killed writer's file logs nothing, so it is not taken as damaged.
        EXPECT_TRUE(m_log.empty()) << m_log.front();
        ASSERT_EQ(values.size(), keys.size());
        std::int64_t const turn = turn_of(values.at("turn"));
        // The loaded turn can be later than the last one reported, because the child may finish
        // further flushes before the signal arrives. It can never be earlier.
        EXPECT_GE(turn, last_reported);
        for (auto const& key : keys)
            EXPECT_EQ(turn_of(values.at(key)), turn) << key;
    }
}

}
}

namespace cw {
namespace {

// Lists written by difference come back exactly, whatever the edits: one
// element changed, added or removed anywhere, runs of them, lists growing
// past a piece and shrinking to a few elements, kinds changing.
TEST_F(SqlitePersistenceTest, ListsWrittenByDifferenceReadBackExactly)
{
    // A fixed seed makes the 300 random edits the same on every run.
    std::mt19937 random(7);
    // Picks one of four kinds: a string of up to 2999 characters, a double, a record, or a
    // boolean.
    auto element = [&](int n) -> Value {
        switch (random() % 4) {
        case 0: return std::string(random() % 3000, char('a' + n % 26));
        case 1: return double(n) / 3;
        case 2: return Record { { "name", "Script " + std::to_string(n) }, { "type", "Script" } };
        default: return n % 2 == 0;
        }
    };
    Store memory;
    auto store = open_store();
    int n = 0;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        std::string const key = "list" + std::to_string(random() % 3);
        List list = memory.contains(key) ? memory[key].as_list() : List {};
        // at ranges from 0 to size inclusive. When it equals size, the erase and replace cases
        // below do nothing.
        std::size_t const at = list.empty() ? 0 : random() % (list.size() + 1);
        // The cases insert one element, append 300, erase one, replace one, keep only the first
        // and last 5 of a list longer than 40, or insert 20 copies of one element.
        switch (random() % 6) {
        case 0: list.insert(list.begin() + std::ptrdiff_t(at), element(++n)); break;
        case 1: for (int k = 0; k < 300; ++k) list.push_back(element(++n)); break;
        case 2: if (at < list.size()) list.erase(list.begin() + std::ptrdiff_t(at)); break;
        case 3: if (at < list.size()) list[at] = element(++n); break;
        case 4: if (list.size() > 40) list.erase(list.begin() + 5, list.end() - 5); break;
        default: list.insert(list.begin() + std::ptrdiff_t(at), 20, element(++n)); break;
        }
        memory[key] = list;
        ASSERT_TRUE(store->write({ { key, Value(list) } }));
        // Checked every 25 steps and at the last one, through a separate Inspect instance.
        if (step % 25 == 0 || step == 299) {
            ASSERT_TRUE(test::same_bits(reopen_and_load(), memory));
        }
    }
    // And a fresh start reads the same pieces back.
    store.reset();
    // A new Own instance must load the pieces that the closed instance left behind.
    auto again = open_store();
    EXPECT_TRUE(test::same_bits(again->load(), memory));
    // Replacing list0 with two integers both shrinks it and changes its elements' kind. The file
    // must still pass SQLite's integrity check afterwards.
    memory["list0"] = Value(List { 1, 2 });
    ASSERT_TRUE(again->write({ { "list0", memory["list0"] } }));
    EXPECT_TRUE(test::same_bits(reopen_and_load(), memory));
    EXPECT_EQ(query_column(m_path, "PRAGMA integrity_check"), std::vector<std::string> { "ok" });
}

}
}
