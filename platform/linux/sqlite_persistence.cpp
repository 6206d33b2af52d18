/*
 * Keeps the program's key-value library in an SQLite-backed store file and decides at opening how
 * far it can be used: owned and written, only read, or not at all. The constructor opens at once:
 * open takes the store lock, tries open_for_writing, and falls back to reading only when saving is
 * not possible. load reads the contents, rewrites format 1 files whole, and has set_aside move a
 * damaged store out of the way, open a fresh file and write back what could be read. m_status,
 * m_failure and m_trouble keep why saving or reading fails, and trouble() reports it.
 */
#include "sqlite_persistence.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace cw {

namespace {

// The store's companion files, moved along with it so that none is left next to a fresh file.
constexpr char const* kCompanionSuffixes[] = { "-wal", "-shm", "-journal" };

std::string timestamp_now()
{
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buffer[32];
    // Second resolution only, so two set-asides within one second need the numbered suffix chosen
    // in set_aside.
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%S", &local);
    return buffer;
}

bool path_exists(fs::path const& path)
{
    struct stat info;
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

// Renames without ever replacing an existing file.
bool rename_no_replace(fs::path const& from, fs::path const& to, std::string& why)
{
    // RENAME_NOREPLACE fails with EEXIST instead of replacing the target.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // When the kernel or filesystem does not support RENAME_NOREPLACE, the target is checked first
    // and a plain rename is used.
    if (errno == EINVAL || errno == ENOSYS) {
        if (path_exists(to)) {
            why = to.string() + " already exists";
            return false;
        }
        if (std::rename(from.c_str(), to.c_str()) == 0)
            return true;
    }
    // On failure, why holds errno's text, EEXIST included.
    why = std::strerror(errno);
    return false;
}

void sync_directory(fs::path const& directory)
{
    // Syncing the directory makes the renames done in it durable; an empty path means the current
    // directory.
    int const fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The presenter's words for why saving does not work.
std::string plain_trouble(int code)
{
    // Extended result codes are masked down to their primary code before being matched.
    switch (code & 0xff) {
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: return "the data folder cannot be written";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another program is using the library";
    case SQLITE_IOERR: return "the disk reports errors";
    default: return "the library file cannot be written";
    }
}

}

SqlitePersistence::SqlitePersistence(fs::path database, Logger logger, Access access)
    : m_path(std::move(database))
    , m_logger(std::move(logger))
    , m_access(access)
{
    open();
}

SqlitePersistence::~SqlitePersistence()
{
    // The file is closed before the lock is released.
    m_file.reset();
    m_lock.release();
}

void SqlitePersistence::log(std::string const& line)
{
    // A failing flush is retried every main-loop turn; say it once.
    if (line == m_last_logged)
        return;
    m_last_logged = line;
    if (m_logger)
        m_logger(line);
}

void SqlitePersistence::fail(Status status, std::string reason)
{
    m_file.reset();
    m_status = status;
    m_failure = std::move(reason);
    log("store: " + m_failure);
}

void SqlitePersistence::set_trouble(std::string reason, int code)
{
    // Trouble only downgrades Ready; a worse status is kept.
    if (m_status == Status::Ready)
        m_status = Status::Trouble;
    m_trouble = plain_trouble(code) + " (" + reason + ")";
    m_failure = "cannot save to " + m_path.string() + ": " + reason;
}

std::string SqlitePersistence::trouble() const
{
    switch (m_status) {
    case Status::Ready: return {};
    // The presenter's wording is preferred when there is one.
    case Status::Trouble: return m_trouble.empty() ? m_failure : m_trouble;
    default: return m_failure;
    }
}

std::vector<std::string> SqlitePersistence::lost_keys() const
{
    return m_lost_keys;
}

bool SqlitePersistence::announce(std::string const& note)
{
    // A note is written only while this process holds the lock.
    return m_lock.held() && write_running_note(m_path, note);
}

void SqlitePersistence::open()
{
    // Inspect access never takes the lock and never creates anything; it only reads.
    if (m_access == Access::Inspect) {
        if (!path_exists(m_path))
            return fail(Status::Unreadable, "there is no store at " + m_path.string());
        auto file = std::make_unique<StoreFile>();
        auto problem = file->open(m_path, StoreFile::Mode::ReadOnly, false);
        if (problem.type == StoreProblem::Newer) {
            m_needed_version = file->format();
            return fail(Status::NewerFormat, "the store at " + m_path.string() + " cannot be read: " + problem.reason);
        }
        if (problem)
            return fail(Status::Unreadable, "the store at " + m_path.string() + (problem.type == StoreProblem::Damage ? " is damaged: " : " cannot be read: ") + problem.reason);
        m_file = std::move(file);
        return;
    }

    std::error_code error;
    // A bare file name has an empty parent, which means the current directory.
    fs::create_directories(m_path.parent_path().empty() ? fs::path(".") : m_path.parent_path(), error);
    if (error) {
        // Nothing is stored yet, so an empty library is the truth; saving
        // starts once the folder can be made.
        set_trouble("cannot create the folder of " + m_path.string() + ": " + error.message(), SQLITE_CANTOPEN);
        // With no file open, load will return an empty library.
        m_loaded = true;
        log("store: " + m_failure + "; changes will not be saved");
        return;
    }
    std::string why;
    // Only Taken goes on to open for writing; Unavailable falls back to reading only.
    switch (m_lock.take(m_path, why)) {
    case StoreLock::Result::HeldElsewhere:
        m_holder_note = read_running_note(m_path);
        return fail(Status::HeldElsewhere, "another Cuewright is using the library at " + m_path.string()
                + (m_holder_note ? " (it runs at " + *m_holder_note + ")" : ""));
    case StoreLock::Result::Unavailable:
        set_trouble(why, SQLITE_CANTOPEN);
        break;
    case StoreLock::Result::Taken:
        // Stops when writing opened or when a status other than Trouble was set; only plain
        // trouble falls back to reading the file.
        if (open_for_writing(true) || m_status != Status::Trouble)
            return;
        break;
    }
    // Saving is not possible now; read what can be read.
    if (!path_exists(m_path)) {
        m_loaded = true;
        log("store: " + m_failure + "; changes will not be saved until this is fixed");
        return;
    }
    auto file = std::make_unique<StoreFile>();
    auto problem = file->open(m_path, StoreFile::Mode::ReadOnly, false);
    if (problem.type == StoreProblem::Newer) {
        m_needed_version = file->format();
        return fail(Status::NewerFormat, "the store at " + m_path.string() + " cannot be used: " + problem.reason);
    }
    if (problem)
        return fail(Status::Unreadable, "cannot read " + m_path.string() + " (" + problem.reason + "); nothing is loaded and nothing will be saved");
    m_file = std::move(file);
    log("store: " + m_failure + "; the library is shown but changes will not be saved until this is fixed");
}

// Opens the file for the program's own use. Answers whether it is open; on
// damage it has been set aside, on trouble m_status says so.
bool SqlitePersistence::open_for_writing(bool create)
{
    auto file = std::make_unique<StoreFile>();
    auto problem = file->open(m_path, StoreFile::Mode::Write, create);
    switch (problem.type) {
    case StoreProblem::None:
        m_file = std::move(file);
        return true;
    case StoreProblem::Newer:
        m_needed_version = file->format();
        fail(Status::NewerFormat, "the store at " + m_path.string() + " cannot be used: " + problem.reason);
        return false;
    case StoreProblem::Damage:
        // The failed handle is released before set_aside renames the file.
        file.reset();
        set_aside(problem.reason, nullptr);
        // set_aside may have opened a fresh file, and that decides the answer.
        return m_file != nullptr;
    case StoreProblem::Trouble:
        set_trouble(problem.reason, problem.code);
        return false;
    }
    return false;
}

std::map<std::string, Value> SqlitePersistence::load()
{
    // Only Ready and Trouble leave anything to load.
    if (m_status != Status::Ready && m_status != Status::Trouble)
        return {};
    if (!m_file)
        return {};
    StoreContents contents;
    if (auto problem = m_file->read(contents, m_access == Access::Own)) {
        fail(Status::Unreadable, "cannot read " + m_path.string() + " (" + problem.reason + "); nothing is loaded and nothing will be saved");
        return {};
    }
    if (contents.damaged()) {
        std::string reason = contents.structure_damage;
        for (auto const& line : contents.lost)
            reason += (reason.empty() ? "" : "; ") + line;
        if (m_access == Access::Inspect) {
            fail(Status::Unreadable, "the store at " + m_path.string() + " is damaged: " + reason);
            return {};
        }
        // The lost keys stay for lost_keys() and for set_aside's log line.
        m_lost_keys.assign(contents.lost_keys.begin(), contents.lost_keys.end());
        if (m_file->writable())
            set_aside(reason, &contents);
        else
            log("store: the store at " + m_path.string() + " is damaged (" + reason + "); it is shown as far as it reads");
        m_loaded = true;
        return std::move(contents.values);
    }
    if (m_access == Access::Own && m_file->writable()) {
        // A format 1 file is rewritten whole; if that fails, m_rewrite_all keeps a full rewrite
        // due.
        if (m_file->format() == 1) {
            ChangeSet all;
            for (auto const& [key, value] : contents.values)
                all.emplace(key, value);
            if (write_contents(all, true)) {
                m_file->compact();
                log("store: moved " + m_path.string() + " from format version 1 to 2");
            } else {
                m_rewrite_all = true;
            }
        } else {
            // For format 2 the piece table is kept, and new ids continue after the largest in the
            // file.
            m_pieced = std::move(contents.pieced);
            m_next_id = contents.largest_id + 1;
        }
        m_file->checkpoint_on_close(true);
        remember_log_file();
    }
    m_loaded = true;
    return std::move(contents.values);
}

void SqlitePersistence::set_aside(std::string const& reason, StoreContents const* keep)
{
    m_file.reset();
    // Only one set-aside succeeds per object; damage in the fresh file ends in failure instead.
    if (m_moved_aside_to) {
        // The fresh file we made is bad as well: the folder itself is the
        // trouble, and moving more files around would not help.
        return fail(Status::Unreadable, "cannot use the new store at " + m_path.string() + " (" + reason + "); changes will not be saved");
    }
    std::string const stem = m_path.string() + ".corrupt-" + timestamp_now();
    fs::path target;
    // Picks the first name free for the store and all its companions: the stem, then stem-2,
    // stem-3 and so on.
    for (int n = 1;; ++n) {
        target = n == 1 ? stem : stem + "-" + std::to_string(n);
        bool taken = path_exists(target);
        for (auto const* suffix : kCompanionSuffixes)
            taken = taken || path_exists(target.string() + suffix);
        if (!taken)
            break;
    }
    std::string why;
    if (!rename_no_replace(m_path, target, why)) {
        set_trouble("the store is damaged (" + reason + ") and could not be moved aside (" + why + ")", SQLITE_CANTOPEN);
        log("store: the store at " + m_path.string() + " is damaged (" + reason + ") and could not be moved aside (" + why
            + "); it is left as it is and changes will not be saved");
        return;
    }
    // The store is moved first, then each companion that exists.
    for (auto const* suffix : kCompanionSuffixes) {
        fs::path const companion = m_path.string() + suffix;
        if (!path_exists(companion))
            continue;
        // A log left behind would be replayed into the fresh file, so if it
        // cannot follow, no fresh file is made.
        if (!rename_no_replace(companion, target.string() + suffix, why))
            return fail(Status::Unreadable, "the store at " + m_path.string() + " was damaged (" + reason + ") and moved to "
                    + target.string() + ", but its " + suffix + " file could not follow (" + why + "); changes will not be saved");
    }
    sync_directory(m_path.parent_path());
    m_moved_aside_to = target;
    std::string lost;
    for (auto const& key : m_lost_keys)
        lost += (lost.empty() ? "" : ", ") + key;
    if (keep)
        log("store: the store at " + m_path.string() + " could not be read whole (" + reason + "); moved it to " + target.string()
            + " and kept the " + std::to_string(keep->values.size()) + " values that read back" + (lost.empty() ? "" : "; lost: " + lost));
    else
        log("store: the store at " + m_path.string() + " could not be read (" + reason + "); moved it to " + target.string()
            + " and started with an empty store");
    // The piece table described the file moved away.
    m_pieced.clear();
    if (!open_for_writing(true)) {
        // What was kept goes into the fresh file once it can be made.
        m_rewrite_all = keep != nullptr;
        return;
    }
    if (!keep)
        return;
    ChangeSet all;
    for (auto const& [key, value] : keep->values)
        all.emplace(key, value);
    if (!write_contents(all, true))
        m_rewrite_all = true;
    m_file->checkpoint_on_close(true);
    remember_log_file();
}

}
