// Faults around the store: another program on the folder, a newer file, a
// log deleted under a running program, flipped bits, a read-only folder and
// a full disk. Trouble never moves the file; damage keeps what still reads.

#include "platform/linux/sqlite_persistence.h"
#include "platform/foundation/defaults.h"
#include "platform/foundation/value_codec.h"
#include "platform/foundation/value_json.h"
#include "store_test_support.h"
#include "tools/store_tool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sched.h>
#include <random>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;
using Store = std::map<std::string, Value>;

// Builds parallel per-script lists plus one flag. Each text is 300 copies of a letter cycling a to
// z, followed by the index, so script 27 gets 300 'b' and then "27", which keeps every entry
// distinct; sizes run 56, 57, and so on.
Store library(int scripts)
{
    List titles, texts, sizes;
    for (int i = 0; i < scripts; ++i) {
        titles.emplace_back("Script " + std::to_string(i));
        texts.emplace_back(std::string(300, char('a' + i % 26)) + std::to_string(i));
        sizes.emplace_back(56.0 + i);
    }
    return { { "scriptTitlesArray", titles }, { "scriptTextArray", texts }, { "textSizeArray", sizes }, { "hasHMirrorOn", true } };
}

// Names every key of the store in one change set, so a write replaces each value; an empty store
// gives an empty change set.
ChangeSet all_of(Store const& values)
{
    ChangeSet changes;
    for (auto const& [key, value] : values)
        changes[key] = value;
    return changes;
}

// Each test gets a fresh temporary folder, and every store opened through open() appends its log
// lines to m_log so tests can search what it reported.
class StoreFaultsTest : public ::testing::Test {
protected:
    // Own is the default access, under which a second opener is refused; on_disk uses Inspect,
    // which the first test shows still reads while another instance holds the folder.
    std::unique_ptr<SqlitePersistence> open(SqlitePersistence::Access access = SqlitePersistence::Access::Own)
    {
        return std::make_unique<SqlitePersistence>(m_path, [this](std::string const& line) { m_log.push_back(line); }, access);
    }
    // The temporary store is destroyed at the end of the statement, so the folder is released
    // before the test goes on.
    void save(Store const& values) { ASSERT_TRUE(open()->write(all_of(values))); }
    Store on_disk() { return open(SqlitePersistence::Access::Inspect)->load(); }
    std::string log_text() const
    {
        std::string all;
        for (auto const& line : m_log)
            all += line + "\n";
        return all;
    }

    // m_dir must stay declared before m_path, because members are initialized in declaration order
    // and m_path is built from it.
    test::TempDir m_dir;
    fs::path m_path { m_dir / "library.sqlite" };
    std::vector<std::string> m_log;
};

TEST_F(StoreFaultsTest, ASecondProgramOnTheFolderIsToldWhoHoldsIt)
{
    save(library(20));
    auto first = open();
    first->load();
    // The announced note is what a later opener reads back through holder_note.
    ASSERT_TRUE(first->announce("http://192.168.1.20:8080/"));

    auto second = open();
    // The second opener loads nothing and refuses writes, while the file itself stays readable
    // beside it.
    EXPECT_EQ(second->status(), SqlitePersistence::Status::HeldElsewhere);
    EXPECT_EQ(second->holder_note(), "http://192.168.1.20:8080/");
    EXPECT_TRUE(second->load().empty());
    EXPECT_FALSE(second->write({ { "k", Value(1) } }));
    // Export reads beside it; import is refused.
    EXPECT_EQ(on_disk(), library(20));
    std::ostringstream out, err;
    // The imported file is a valid empty store, so exit status 1 and the refusal message come from
    // the held folder, not from its content.
    test::write_file(m_dir / "in.json", R"({"format":"cuewright-store","version":1,"values":{}})");
    EXPECT_EQ(store_tool::run({ "import", "--data-dir", m_dir.path().string(), (m_dir / "in.json").string() }, out, err), 1);
    EXPECT_NE(err.str().find("another Cuewright is using"), std::string::npos) << err.str();
    EXPECT_EQ(on_disk(), library(20));

    // Releasing the first instance clears its running note, so the folder can be owned again.
    first.reset();
    EXPECT_FALSE(read_running_note(m_path));
    EXPECT_EQ(open()->status(), SqlitePersistence::Status::Ready);
}

TEST_F(StoreFaultsTest, ANewerFileIsLeftAloneAndNamesItsVersion)
{
    save(library(3));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
    // Raises the format number directly through sqlite so the file looks as if a later version
    // wrote it.
    ASSERT_EQ(sqlite3_exec(db, "UPDATE meta SET value = 3 WHERE name = 'format'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The byte copy is compared only after the store is destroyed, so a rewrite on close would
    // also be caught.
    std::string const before = test::read_file(m_path);

    auto store = open();
    EXPECT_EQ(store->status(), SqlitePersistence::Status::NewerFormat);
    EXPECT_EQ(store->needed_version(), 3);
    EXPECT_NE(store->failure().find("format version 3"), std::string::npos) << store->failure();
    EXPECT_TRUE(store->load().empty());
    EXPECT_FALSE(store->write({ { "k", Value(1) } }));
    // A newer file is not damaged, so it is not set aside.
    EXPECT_FALSE(store->moved_aside_to());
    store.reset();
    EXPECT_TRUE(test::read_file(m_path) == before);
}

TEST_F(StoreFaultsTest, AFormatOneFileIsUpgradedWithEveryValue)
{
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        // Lays out a format-1 file by hand: a meta row with format 1 and a store table of encoded
        // value blobs.
        sqlite3_exec(db, "CREATE TABLE meta(name TEXT PRIMARY KEY, value); INSERT INTO meta VALUES('format', 1);"
                         "CREATE TABLE store(key TEXT PRIMARY KEY, value BLOB NOT NULL)", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO store VALUES(?1, ?2)", -1, &insert, nullptr);
        auto sample = test::every_kind_sample();
        // merge leaves keys that are already present, so on a clash the sample's value wins;
        // expected is built the same way so the two agree.
        sample.merge(library(40));
        for (auto const& [key, value] : sample) {
            // The result is dereferenced directly, so the test depends on every sample value
            // encoding.
            auto bytes = *encode_value(value);
            // SQLITE_TRANSIENT makes sqlite copy the key and bytes, which end with this loop
            // iteration.
            sqlite3_bind_text(insert, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            // Resetting lets the same prepared statement insert the next row.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    auto expected = test::every_kind_sample();
    expected.merge(library(40));
    // The owning open performs the upgrade; the later inspect shows the upgraded file kept every
    // value bit for bit.
    EXPECT_TRUE(test::same_bits(open()->load(), expected));
    EXPECT_TRUE(test::same_bits(on_disk(), expected));
    EXPECT_NE(log_text().find("from format version 1 to 2"), std::string::npos) << log_text();
}

TEST_F(StoreFaultsTest, ADeletedLogIsNoticedAndNoLaterSaveIsLost)
{
    Defaults store(std::make_unique<SqlitePersistence>(m_path, [this](std::string const& line) { m_log.push_back(line); }));
    store.set("before", Value(1));
    store.flush();
    // Deletes sqlite's write-ahead log while the connection still has it open.
    fs::remove(m_path.string() + "-wal");
    store.set("after", Value(2));
    store.flush();
    // After two flushes nothing may remain unsaved, and the log must name the deletion.
    store.flush();
    EXPECT_FALSE(store.has_unsaved_changes());
    EXPECT_NE(log_text().find("was deleted or replaced"), std::string::npos) << log_text();
    // A crash now (the copy on disk is all there is) keeps both.
    EXPECT_EQ(on_disk(), (Store { { "before", 1 }, { "after", 2 } }));
}

// Flips bits at random places of a saved library; every open either loads
// values that are all exactly as saved (a flip in unused space) or sets the
// file aside and names what it lost, and salvage gets back the same values.
TEST_F(StoreFaultsTest, FlippedBitsAreFoundAndSalvageGetsBackWhatReads)
{
    Store const saved = library(60);
    // The fixed seed makes all 30 trials hit the same offsets on every run.
    std::mt19937 random(18);
    int damaged_files = 0;
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(trial);
        test::TempDir dir;
        fs::path const path = dir / "library.sqlite";
        // Each trial writes a fresh copy in its own folder, so damage from one trial never reaches
        // the next.
        ASSERT_TRUE(SqlitePersistence(path, {}).write(all_of(saved)));
        std::string bytes = test::read_file(path);
        // Past the file header and the schema page, where the rows are.
        std::size_t const at = 8192 + random() % (bytes.size() - 8192);
        // Flips one randomly chosen bit, 0 to 7, of that byte.
        bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
        test::write_file(path, bytes);

        std::vector<std::string> log;
        SqlitePersistence store(path, [&](std::string const& line) { log.push_back(line); });
        Store const loaded = store.load();
        for (auto const& [key, value] : loaded) {
            ASSERT_TRUE(saved.contains(key)) << key;
            auto const& full = saved.at(key);
            // A damaged list may load as a prefix of the saved one; for example, 41 of 60 items
            // must equal the first 41 saved and come with a non-empty lost_keys.
            if (value.is_list() && full.is_list()) {
                // A list missing an element is cut short before it.
                auto const& got = value.as_list();
                ASSERT_LE(got.size(), full.as_list().size());
                EXPECT_TRUE(std::equal(got.begin(), got.end(), full.as_list().begin())) << key;
                EXPECT_TRUE(got.size() == full.as_list().size() || !store.lost_keys().empty());
            } else {
                EXPECT_EQ(value, full) << key;
            }
        }
        // A file that was not moved aside had its flip land where nothing is read, so only
        // moved-aside files are counted and salvaged.
        if (!store.moved_aside_to())
            continue;
        ++damaged_files;
        std::ostringstream out, err;
        // salvage prints the rescued store as JSON on out; those values must equal what load kept.
        int const status = store_tool::run({ "salvage", store.moved_aside_to()->string() }, out, err);
        if (status != 0)
            continue; // nothing of the file could be read
        auto const rescued = store_from_json(out.str());
        ASSERT_TRUE(rescued) << err.str();
        EXPECT_EQ(*rescued, loaded) << err.str();
    }
    // At least one of the 30 flips must have hit data, or the damage path went untested.
    EXPECT_GT(damaged_files, 0);
}

// Runs `body` in a child with its own mount namespace, where a tmpfs can be
// mounted at the test's folder; skipped where that is not possible.
bool can_mount()
{
    // Needs root, and a trial unshare run through the shell must succeed on this machine.
    return ::geteuid() == 0 && ::system("unshare --mount true 2>/dev/null") == 0;
}

// Returns the body's exit status from a forked child: 90 if the mounts could not be made private,
// 99 if the child did not exit normally, for example when killed by a signal.
int in_private_mounts(std::function<int()> const& body)
{
    pid_t const child = ::fork();
    if (child == 0) {
        // Making / recursively private keeps mounts made inside the child from propagating back to
        // the test process.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(StoreFaultsTest, AFullDiskIsTroubleAndEverythingIsSavedOnceThereIsRoom)
{
    if (!can_mount())
        GTEST_SKIP() << "needs root and mount namespaces";
    fs::path const folder = m_dir / "small";
    fs::create_directories(folder);
    int const result = in_private_mounts([&] {
        // The 2 MiB tmpfs covers the folder only inside the child; each failing step returns its
        // own code so the parent's single check shows which one broke.
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0)
            return 91;
        fs::path const path = folder / "library.sqlite";
        Defaults store(std::make_unique<SqlitePersistence>(path, nullptr));
        for (auto& [key, value] : library(20))
            store.set(key, value);
        // The library must be complete on disk before the disk is filled.
        if (!store.synchronize())
            return 92;
        // Fill the disk, then change the library.
        { std::ofstream filler(folder / "filler", std::ios::binary); std::string block(65536, 'f'); while (filler.write(block.data(), block.size())) { } }
        List texts = store.list("scriptTextArray");
        // A 200,000-byte text cannot fit on the full disk, so this flush must fail.
        texts[3] = Value(std::string(200000, 'x'));
        store.set("scriptTextArray", texts);
        store.flush();
        if (!store.has_unsaved_changes() || store.save_trouble().find("the disk is full") == std::string::npos)
            return 93;
        // A write failure is trouble, not damage: the file stays in place with no .corrupt copy
        // beside it.
        if (fs::exists(path.string() + ".corrupt") || !fs::exists(path))
            return 94;
        // Freeing the filler lets the next flush write everything still pending.
        fs::remove(folder / "filler");
        store.flush();
        if (store.has_unsaved_changes() || !store.save_trouble().empty())
            return 95;
        // A separate inspecting reader shows the new text reached the file and not just memory.
        auto const reread = SqlitePersistence(path, nullptr, SqlitePersistence::Access::Inspect).load();
        return reread.at("scriptTextArray").as_list().at(3) == texts[3] ? 0 : 96;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(StoreFaultsTest, AReadOnlyFolderShowsTheLibraryAndSaysChangesAreNotSaved)
{
    if (!can_mount())
        GTEST_SKIP() << "needs root and mount namespaces";
    fs::path const folder = m_dir / "ro";
    fs::create_directories(folder);
    // The 200 scripts are written while the folder is still writable.
    ASSERT_TRUE(SqlitePersistence(folder / "library.sqlite", nullptr).write(all_of(library(200))));
    int const result = in_private_mounts([&] {
        // A bind mount's flags can only be changed by a remount, so the folder is first bound onto
        // itself and then remounted read-only.
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0
            || ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return 91;
        Defaults store(std::make_unique<SqlitePersistence>(folder / "library.sqlite", nullptr));
        if (store.list("scriptTitlesArray").size() != 200)
            return 92;
        store.set("hasHMirrorOn", Value(false));
        store.flush();
        // The change must stay pending with a reason given, while the library was still readable
        // above.
        if (!store.has_unsaved_changes() || store.save_trouble().empty())
            return 93;
        return 0;
    });
    EXPECT_EQ(result, 0);
    // Nothing was moved aside.
    EXPECT_EQ(SqlitePersistence(folder / "library.sqlite", nullptr, SqlitePersistence::Access::Inspect).load(), library(200));
    // The folder must not be empty, and no entry in it may carry "corrupt" in its name.
    EXPECT_EQ(fs::directory_iterator(folder) == fs::directory_iterator(), false);
    for (auto const& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
}

}
}

namespace cw {
namespace {

// Many edits, creations and deletions in a library: the database and its log
// stay near the library's own size instead of growing with every change.
TEST_F(StoreFaultsTest, TheFileDoesNotKeepGrowing)
{
    // Starts from 2000 scripts, flushed once before the baseline is measured.
    Defaults store(std::make_unique<SqlitePersistence>(m_path, nullptr));
    for (auto& [key, value] : library(2000))
        store.set(key, value);
    ASSERT_TRUE(store.synchronize());
    auto size_on_disk = [&] {
        std::error_code ignored;
        // With an error_code, file_size returns uintmax_t(-1) for a missing log, which is counted
        // as zero.
        auto wal = fs::file_size(m_path.string() + "-wal", ignored);
        return fs::file_size(m_path) + (wal == std::uintmax_t(-1) ? 0 : wal);
    };
    // The baseline is the database alone, taken after the first synchronize.
    auto const db_after_start = fs::file_size(m_path);
    for (int turn = 0; turn < 600; ++turn) {
        List texts = store.list("scriptTextArray");
        List titles = store.list("scriptTitlesArray");
        // Picks the index as turn*37 modulo the current length: turn 1 gives 37 and turn 2 gives
        // 74.
        std::size_t const at = std::size_t(turn * 37) % texts.size();
        // The turns cycle edit, append, delete, so the 600 turns make 200 of each and leave 2000
        // scripts; titles change alongside texts so the lists stay parallel.
        if (turn % 3 == 2) {
            texts.erase(texts.begin() + std::ptrdiff_t(at));
            titles.erase(titles.begin() + std::ptrdiff_t(at));
        } else if (turn % 3 == 1) {
            texts.push_back(std::string(300, 'n') + std::to_string(turn));
            titles.push_back("New " + std::to_string(turn));
        } else {
            texts[at] = std::string(300, 'e') + std::to_string(turn);
        }
        store.set("scriptTextArray", texts);
        store.set("scriptTitlesArray", titles);
        store.flush();
    }
    // The bound is twice the starting database plus 5 MiB; a 1 MiB start allows 7 MiB.
    EXPECT_LT(size_on_disk(), db_after_start * 2 + 5 * 1024 * 1024) << db_after_start;
    // The last flushed list must be what the file holds.
    EXPECT_EQ(on_disk().at("scriptTextArray"), store.list("scriptTextArray"));
}

}
}
