// The flush: one transaction per main-loop turn, writing only what changed,
// and getting saving going again after trouble.

#include "sqlite_persistence.h"

#include "platform/foundation/value_codec.h"

#include <sqlite3.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace cw {

namespace {

bool same(Value const& a, Value const& b)
{
    return a.same_storage(b) || a == b;
}

// Splits elements [begin, end) into pieces within the limits; answers each
// piece's element count.
std::vector<std::size_t> piece_counts(List const& list, std::size_t begin, std::size_t end)
{
    std::vector<std::size_t> counts;
    std::size_t count = 0, bytes = 0;
    for (std::size_t i = begin; i < end; ++i) {
        bytes += encoded_size(list[i]).value_or(0);
        if (++count >= stored::kPieceElements || bytes >= stored::kPieceBytes) {
            counts.push_back(count);
            count = bytes = 0;
        }
    }
    if (count)
        counts.push_back(count);
    return counts;
}

fs::path log_path(fs::path const& database)
{
    return database.string() + "-wal";
}

}

bool SqlitePersistence::write(ChangeSet const& changes)
{
    // A tool may write without having read: the file is read first all the
    // same, so that only what changed is written.
    if (!m_loaded && m_file && (m_status == Status::Ready || m_status == Status::Trouble))
        load();
    if (m_access == Access::Inspect) {
        log("store: not saving " + std::to_string(changes.size()) + " changed keys: " + m_path.string() + " is open for reading only");
        return false;
    }
    if (!m_loaded) {
        log("store: not saving " + std::to_string(changes.size()) + " changed keys: " + (m_failure.empty() ? "the store was not loaded" : m_failure));
        return false;
    }
    if (!m_file || !m_file->writable() || !m_lock.held()) {
        if (!reopen_for_writing()) {
            log("store: not saving " + std::to_string(changes.size()) + " changed keys: " + m_failure);
            return false;
        }
    }
    check_log_file();
    if (!m_file)
        return false;
    if (m_rewrite_all && !m_rewrite_asked) {
        // The caller has not been told to send every key yet; the next
        // flush will.
        return false;
    }
    bool const complete = m_rewrite_all;
    if (changes.empty() && !complete)
        return true;
    if (!write_contents(changes, complete))
        return false;
    m_rewrite_all = m_rewrite_asked = false;
    if (m_status == Status::Trouble) {
        m_status = Status::Ready;
        m_trouble.clear();
        m_failure.clear();
        log("store: saving to " + m_path.string() + " works again");
    }
    m_last_logged.clear();
    remember_log_file();
    return true;
}

// Gets a file to write into after trouble: takes the lock, opens the file,
// and learns what it holds so later flushes can write only what changed.
bool SqlitePersistence::reopen_for_writing()
{
    if (m_status != Status::Ready && m_status != Status::Trouble)
        return false;
    if (!m_lock.held()) {
        std::string why;
        std::error_code ignored;
        fs::create_directories(m_path.parent_path().empty() ? fs::path(".") : m_path.parent_path(), ignored);
        switch (m_lock.take(m_path, why)) {
        case StoreLock::Result::Taken: break;
        case StoreLock::Result::HeldElsewhere:
            set_trouble("another Cuewright has started on this data folder", SQLITE_BUSY);
            return false;
        case StoreLock::Result::Unavailable:
            set_trouble(why, SQLITE_CANTOPEN);
            return false;
        }
    }
    bool const existed = fs::exists(m_path);
    m_file.reset();
    if (!open_for_writing(true))
        return false;
    StoreContents contents;
    if (auto problem = m_file->read(contents, false)) {
        set_trouble(problem.reason, problem.code);
        m_file.reset();
        return false;
    }
    if (contents.damaged()) {
        set_aside(contents.structure_damage.empty() ? contents.lost.front() : contents.structure_damage, nullptr);
        m_rewrite_all = true;
        return m_file != nullptr;
    }
    if (!existed || m_file->format() == 1) {
        // A file made just now holds nothing of what was loaded (it may have
        // gone since), and an older format is rewritten whole: either way
        // everything in memory goes in.
        m_rewrite_all = true;
        m_pieced.clear();
    } else {
        m_pieced = std::move(contents.pieced);
        m_next_id = contents.largest_id + 1;
    }
    m_file->checkpoint_on_close(true);
    return true;
}

void SqlitePersistence::remember_log_file()
{
    struct stat info;
    if (m_file && ::stat(log_path(m_path).c_str(), &info) == 0)
        m_log_file_id = { info.st_dev, info.st_ino };
    else
        m_log_file_id.reset();
}

// A log deleted or replaced under a running program would swallow every
// later save: SQLite keeps writing into the file it has open, which no
// longer has a name. So before each flush the log is looked up by name; if
// it is not the file we write, what ours holds is copied into the database
// through the handle we still have, and a new log is started.
void SqlitePersistence::check_log_file()
{
    if (!m_log_file_id || !m_file)
        return;
    fs::path const wal = log_path(m_path);
    struct stat info;
    if (::stat(wal.c_str(), &info) == 0 && info.st_dev == m_log_file_id->first && info.st_ino == m_log_file_id->second)
        return;
    log("store: the write-ahead log " + wal.string() + " was deleted or replaced while Cuewright ran; copying what it held into "
        + m_path.string() + " and starting a new log");
    auto const copied = m_file->checkpoint();
    if (copied) {
        log("store: could not copy the lost log into " + m_path.string() + " (" + copied.reason + "); saving every value again");
        m_rewrite_all = true;
    }
    m_file.reset();
    m_log_file_id.reset();
    if (::stat(wal.c_str(), &info) == 0) {
        // Someone else's file under the log's name must not be replayed.
        std::error_code ignored;
        fs::rename(wal, wal.string() + ".replaced-" + std::to_string(::time(nullptr)), ignored);
    }
    bool const rewrite = m_rewrite_all;
    if (!reopen_for_writing())
        return;
    m_rewrite_all = m_rewrite_all || rewrite;
}

StoreProblem SqlitePersistence::write_piece(std::string const& key, std::int64_t id, List const& list, std::size_t begin, std::size_t count)
{
    m_buffer.clear();
    if (!stored::frame_piece(id, list.begin() + std::ptrdiff_t(begin), list.begin() + std::ptrdiff_t(begin + count), m_buffer))
        return { StoreProblem::Damage, "the value of \"" + key + "\" nests deeper than " + std::to_string(kMaxValueDepth) + " levels", 0 };
    return m_file->put_piece(id, m_buffer);
}

// Writes a long list in pieces. Against the pieces written last, only those
// that hold a changed, added or removed element are written again, and the
// list of pieces only when pieces were added, removed or resized.
StoreProblem SqlitePersistence::write_list(std::string const& key, Value const& value, bool complete,
    std::map<std::string, std::optional<stored::PiecedList>>& staged)
{
    stored::PiecedList next { value, {}, {} };
    List const& list = next.values();
    auto const found = complete ? m_pieced.end() : m_pieced.find(key);
    std::size_t const m = list.size();
    std::size_t first = 0, last = 0, span_start = 0, span_end = 0, new_end = m;
    stored::PiecedList const* old = nullptr;
    if (found != m_pieced.end() && !found->second.values().empty()) {
        old = &found->second;
        auto const& values = old->values();
        std::size_t const n = values.size();
        // The common start and end; a one-script change leaves at most one
        // element between them.
        std::size_t from = 0, tail = 0;
        while (from < n && from < m && same(values[from], list[from]))
            ++from;
        while (tail < n - from && tail < m - from && same(values[n - 1 - tail], list[m - 1 - tail]))
            ++tail;
        if (from == n && n == m) {
            next.ids = old->ids;
            next.counts = old->counts;
            staged[key] = std::move(next);
            return {};
        }
        // The pieces that hold the change; an append goes into the last.
        std::size_t const anchor = std::min(from, n - 1);
        while (span_start + old->counts[first] <= anchor)
            span_start += old->counts[first++];
        last = first;
        span_end = span_start + old->counts[first];
        while (span_end < n - tail)
            span_end += old->counts[++last];
        new_end = span_end + m - n;
        next.ids.assign(old->ids.begin(), old->ids.begin() + std::ptrdiff_t(first));
        next.counts.assign(old->counts.begin(), old->counts.begin() + std::ptrdiff_t(first));
    } else if (found != m_pieced.end()) {
        staged[key] = std::nullopt;
        for (auto id : found->second.ids) {
            if (auto p = m_file->delete_piece(id))
                return p;
        }
    }

    auto const counts = piece_counts(list, span_start, new_end);
    bool const same_shape = old && std::equal(counts.begin(), counts.end(), old->counts.begin() + std::ptrdiff_t(first), old->counts.begin() + std::ptrdiff_t(last + 1));
    std::size_t at = span_start;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        std::int64_t id;
        bool changed = true;
        if (same_shape) {
            id = old->ids[first + k];
            changed = !std::equal(list.begin() + std::ptrdiff_t(at), list.begin() + std::ptrdiff_t(at + counts[k]),
                old->values().begin() + std::ptrdiff_t(at), same);
        } else {
            id = m_next_id++;
        }
        if (changed) {
            if (auto p = write_piece(key, id, list, at, counts[k]))
                return p;
        }
        next.ids.push_back(id);
        next.counts.push_back(counts[k]);
        at += counts[k];
    }
    if (old) {
        if (!same_shape) {
            for (std::size_t k = first; k <= last; ++k) {
                if (auto p = m_file->delete_piece(old->ids[k]))
                    return p;
            }
        }
        next.ids.insert(next.ids.end(), old->ids.begin() + std::ptrdiff_t(last + 1), old->ids.end());
        next.counts.insert(next.counts.end(), old->counts.begin() + std::ptrdiff_t(last + 1), old->counts.end());
    }
    if (!same_shape) {
        m_buffer.clear();
        stored::frame_pieced(key, next.ids, next.counts, m_buffer);
        if (auto p = m_file->put_row(key, m_buffer))
            return p;
    }
    staged[key] = std::move(next);
    return {};
}

bool SqlitePersistence::write_contents(ChangeSet const& changes, bool complete)
{
    std::map<std::string, std::optional<stored::PiecedList>> staged;
    std::int64_t const first_id = m_next_id;
    auto give_up = [&](StoreProblem const& problem) {
        m_file->roll_back();
        m_next_id = first_id;
        if (problem.type == StoreProblem::Trouble)
            set_trouble(problem.reason, problem.code);
        log("store: could not save " + std::to_string(changes.size()) + " changed keys: " + problem.reason);
        return false;
    };
    if (auto p = m_file->begin())
        return give_up(p);
    if (complete) {
        // Everything is written anew, so whatever the file held goes.
        if (auto p = m_file->reset_schema())
            return give_up(p);
        m_next_id = 1;
    }
    for (auto const& [key, value] : changes) {
        StoreProblem problem;
        auto const old = complete ? m_pieced.end() : m_pieced.find(key);
        if (value && stored::kept_in_pieces(*value)) {
            problem = write_list(key, *value, complete, staged);
        } else {
            if (old != m_pieced.end()) {
                for (auto id : old->second.ids) {
                    if ((problem = m_file->delete_piece(id)))
                        break;
                }
                staged[key] = std::nullopt;
            }
            m_buffer.clear();
            if (problem) {
            } else if (!value) {
                problem = m_file->delete_row(key);
            } else if (!stored::frame_whole(key, *value, m_buffer)) {
                problem = { StoreProblem::Damage, "the value of \"" + key + "\" nests deeper than " + std::to_string(kMaxValueDepth) + " levels", 0 };
            } else {
                problem = m_file->put_row(key, m_buffer);
            }
        }
        if (problem)
            return give_up(problem);
    }
    if (m_buffer.capacity() > (1u << 20))
        std::string().swap(m_buffer);
    if (auto p = m_file->commit())
        return give_up(p);
    if (complete)
        m_pieced.clear();
    for (auto& [key, list] : staged) {
        if (list)
            m_pieced[key] = std::move(*list);
        else
            m_pieced.erase(key);
    }
    m_file->trim_free_space();
    return true;
}

}
