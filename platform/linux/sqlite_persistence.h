#pragma once

// The durable home of the defaults store: one SQLite database, usually
// `<data root>/library.sqlite` (format and rows: stored_form.h,
// docs/store-format.md).
//
// Each flush is one IMMEDIATE transaction that touches only what changed.
// Long lists (the script texts, titles, settings lists and the library list)
// are kept one element per row, and a flush compares the list it is given
// with the one it wrote last, so editing, adding or removing one script
// writes that script's rows and the lists' small id rows, not the lists.
//
// Durability: write-ahead logging with synchronous=FULL, so a flush that
// returned true survives a crash or a power cut, and a flush cut short is
// rolled back whole on the next open.
//
// One program per data folder: opening for the program's own use takes the
// lock of store_lock.h first. A folder someone else holds is not opened.
//
// Damage versus trouble. A file that is not a store, whose structure SQLite
// finds broken, or whose rows fail their checksums is damage: it is renamed
// to `library.sqlite.corrupt-YYYYMMDDTHHMMSS` (with its -wal, -shm and
// -journal files), every value that still reads is loaded and written into a
// fresh file, and the lost keys are logged and reported. Everything else (a
// full disk, I/O errors, refused permissions, a busy lock, a read-only
// folder) is trouble: the file is left alone, whatever can be read is
// loaded, each flush retries, and trouble() says why saving does not work
// until it does again. A file from a newer version is neither loaded nor
// touched.

#include "platform/foundation/persistence.h"
#include "sqlite_store_file.h"
#include "store_lock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace cw {

class SqlitePersistence final : public Persistence {
public:
    using Logger = std::function<void(std::string const&)>;

    enum class Access {
        // The program's own use: takes the folder's lock, creates the file
        // and its folders when missing, and moves a damaged file aside.
        Own,
        // Reading by tools (export): no lock, works only on an existing file,
        // changes nothing, and reports damage through failure().
        Inspect,
    };

    enum class Status {
        // Loaded, and changes are saved.
        Ready,
        // Loaded as far as it could be read; changes cannot be saved right
        // now (trouble() says why) and every flush tries again.
        Trouble,
        // Another program holds this data folder. Nothing was read.
        HeldElsewhere,
        // The file was written by a newer version (needed_version()).
        // Nothing was read or changed.
        NewerFormat,
        // The file exists but cannot be read at all; nothing was loaded and
        // nothing will be saved, so that it is never overwritten.
        Unreadable,
    };

    SqlitePersistence(std::filesystem::path database, Logger logger, Access access = Access::Own);
    ~SqlitePersistence() override;

    SqlitePersistence(SqlitePersistence const&) = delete;
    SqlitePersistence& operator=(SqlitePersistence const&) = delete;

    std::map<std::string, Value> load() override;
    bool write(ChangeSet const& changes) override;
    std::string trouble() const override;
    std::vector<std::string> lost_keys() const override;
    bool wants_every_key() override { return m_rewrite_asked = m_rewrite_all; }

    Status status() const { return m_status; }
    // Why the store is not Ready, or empty when it is.
    std::string const& failure() const { return m_failure; }
    // For NewerFormat: the version the file is in.
    std::int64_t needed_version() const { return m_needed_version; }
    // What another program holding the folder wrote beside the lock (its
    // address), when it did.
    std::optional<std::string> const& holder_note() const { return m_holder_note; }
    // Where the damaged file was moved, when that happened.
    std::optional<std::filesystem::path> const& moved_aside_to() const { return m_moved_aside_to; }
    std::filesystem::path const& path() const { return m_path; }

    // Leaves a line (the address the program serves on) beside the lock for
    // a second program to show; removed when this store closes.
    bool announce(std::string const& note);

private:
    void open();
    bool open_for_writing(bool create);
    bool reopen_for_writing();
    void set_aside(std::string const& reason, StoreContents const* keep);
    bool write_contents(ChangeSet const& changes, bool complete);
    StoreProblem write_piece(std::string const& key, std::int64_t id, List const&, std::size_t begin, std::size_t count);
    StoreProblem write_list(std::string const& key, Value const& list, bool complete, std::map<std::string, std::optional<stored::PiecedList>>& staged);
    void check_log_file();
    void remember_log_file();
    void set_trouble(std::string reason, int code);
    void fail(Status, std::string reason);
    void log(std::string const& line);

    std::filesystem::path m_path;
    Logger m_logger;
    Access m_access;
    StoreLock m_lock;
    std::unique_ptr<StoreFile> m_file;
    Status m_status { Status::Ready };
    std::string m_failure;
    std::string m_trouble;
    std::int64_t m_needed_version { 0 };
    std::optional<std::string> m_holder_note;
    std::optional<std::filesystem::path> m_moved_aside_to;
    std::vector<std::string> m_lost_keys;
    std::string m_last_logged;
    bool m_loaded { false };
    bool m_rewrite_all { false };
    bool m_rewrite_asked { false };
    // The lists kept in pieces, as last read or written.
    std::map<std::string, stored::PiecedList> m_pieced;
    std::int64_t m_next_id { 1 };
    std::optional<std::pair<dev_t, ino_t>> m_log_file_id;
    std::string m_buffer;
};

}
