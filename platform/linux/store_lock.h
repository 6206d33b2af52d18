#pragma once

// One program per data folder. Two programs writing one library would mix
// their changes key by key (one program's titles beside the other's texts),
// so whoever writes the store first takes an exclusive lock on
// `library.sqlite.lock` beside it and keeps it until it ends; the operating
// system drops the lock with the process, however it ends. Reading (export)
// needs no lock.
//
// The running program may leave a line beside the lock, e.g. the address its
// page is served on, so that a second start can say where the first one is.

#include <filesystem>
#include <optional>
#include <string>

namespace cw {

class StoreLock {
public:
    enum class Result {
        Taken,
        // Another process holds it.
        HeldElsewhere,
        // The lock file cannot be made or opened (a read-only folder, say).
        Unavailable,
    };

    StoreLock() = default;
    ~StoreLock();
    StoreLock(StoreLock const&) = delete;
    StoreLock& operator=(StoreLock const&) = delete;

    // Tries once, without waiting. `why` explains Unavailable.
    Result take(std::filesystem::path const& database, std::string& why);
    bool held() const { return m_fd >= 0; }
    void release();

    static std::filesystem::path lock_file(std::filesystem::path const& database);
    static std::filesystem::path note_file(std::filesystem::path const& database);

private:
    int m_fd { -1 };
    std::filesystem::path m_note;
};

// Written by the holder of the lock: a short line (an address) the next
// program to start on this folder can show. Removed when the lock is
// released.
bool write_running_note(std::filesystem::path const& database, std::string const& text);
// The note of the program that holds the lock, when there is one.
std::optional<std::string> read_running_note(std::filesystem::path const& database);

}
