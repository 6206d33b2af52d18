/*
 * Guards a database's folder with an exclusive, non-blocking flock on a lock file beside it, held
 * through an open descriptor until release or destruction. A separate note file carries a line
 * from the lock holder to later starts. take must succeed before a note is written: it clears any
 * old note, and release deletes the note before closing the descriptor.
 */
#include "store_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace cw {

fs::path StoreLock::lock_file(fs::path const& database)
{
    return database.string() + ".lock";
}

fs::path StoreLock::note_file(fs::path const& database)
{
    return database.string() + ".running";
}

StoreLock::~StoreLock()
{
    release();
}

StoreLock::Result StoreLock::take(fs::path const& database, std::string& why)
{
    // A second take on a lock already held succeeds without opening the file again.
    if (held())
        return Result::Taken;
    fs::path const path = lock_file(database);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // flock needs no write access, so a lock file that exists but cannot be written to still
    // serves.
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot make the lock file " + path.string() + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int const error = errno;
        ::close(fd);
        // Another process holds the lock; `why` is left untouched because the caller only reads it
        // for Unavailable.
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        why = "cannot lock " + path.string() + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    m_fd = fd;
    m_note = note_file(database);
    // A note left by a program that ended without removing it is stale.
    ::unlink(m_note.c_str());
    return Result::Taken;
}

void StoreLock::release()
{
    if (m_fd < 0)
        return;
    ::unlink(m_note.c_str());
    ::close(m_fd);
    m_fd = -1;
}

bool write_running_note(fs::path const& database, std::string const& text)
{
    fs::path const path = StoreLock::note_file(database);
    // The note is written whole to a side file and then renamed over the real one, so a reader
    // sees either the old note or the complete new one, never half a line.
    fs::path const partial = path.string() + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text << '\n';
        if (!file.flush())
            return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

std::optional<std::string> read_running_note(fs::path const& database)
{
    std::ifstream file(StoreLock::note_file(database), std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Strips the newline written above, so an empty or blank note reads as no note.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty())
        return std::nullopt;
    return text;
}

}
