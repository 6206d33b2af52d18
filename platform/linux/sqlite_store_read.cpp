// Reading every value of the store, with damage found row by row: a row that
// does not read back (a checksum, a decoding or SQLite itself fails on it)
// is reported and skipped, and every other row still loads.

#include "sqlite_store_file.h"

#include "platform/foundation/value_codec.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <unordered_map>

namespace cw {

namespace {

std::string_view column_bytes(sqlite3_stmt* s, int column)
{
    auto const* data = static_cast<char const*>(sqlite3_column_blob(s, column));
    return { data ? data : "", std::size_t(sqlite3_column_bytes(s, column)) };
}

bool is_trouble_code(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_INTERRUPT:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

using RowFn = std::function<void(sqlite3_stmt*)>;

// Steps through `sql` (rowid first), calling `each` per row. Answers the
// code it stopped on: SQLITE_DONE when it read everything.
int scan(sqlite3* db, std::string const& sql, std::set<std::int64_t>* seen, RowFn const& each)
{
    sqlite3_stmt* s = nullptr;
    int code = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    while (code == SQLITE_OK || code == SQLITE_ROW) {
        code = sqlite3_step(s);
        if (code != SQLITE_ROW)
            break;
        std::int64_t const rowid = sqlite3_column_int64(s, 0);
        if (seen && !seen->insert(rowid).second)
            continue;
        each(s);
    }
    sqlite3_finalize(s);
    return code;
}

}

// Reads one table. A fast pass reads every row in order; when SQLite finds
// the table's structure broken part way, the rows are looked up one by one,
// from both ends, so the damage costs only the rows it touched.
StoreProblem StoreFile::read_table_rows(bool store_table, StoreContents& contents)
{
    std::string const table = store_table ? "store" : "piece";
    std::string const columns = store_table ? "rowid, key, value" : "rowid, id, value";
    std::unordered_map<std::int64_t, List>* pieces = nullptr;
    std::set<std::int64_t> seen;

    auto each = [&](sqlite3_stmt* s) {
        std::string why;
        if (store_table) {
            if (sqlite3_column_type(s, 1) != SQLITE_TEXT) {
                contents.lost.push_back("a row whose key is not text");
                return;
            }
            auto key_bytes = column_bytes(s, 1);
            std::string key(key_bytes);
            if (sqlite3_column_type(s, 2) != SQLITE_BLOB) {
                contents.lost.push_back("\"" + key + "\": its value is not a blob");
                contents.lost_keys.insert(key);
                return;
            }
            auto bytes = column_bytes(s, 2);
            if (m_format == 1) {
                if (auto value = decode_value(bytes, &why))
                    contents.values.insert_or_assign(key, std::move(*value));
            } else if (auto row = stored::read_row(key, bytes, &why)) {
                if (row->value)
                    contents.values.insert_or_assign(key, std::move(*row->value));
                else
                    contents.pieced[key] = { Value(List {}), std::move(row->ids), std::move(row->counts) };
            }
            if (!why.empty()) {
                contents.lost.push_back("\"" + key + "\": " + why);
                contents.lost_keys.insert(key);
            }
        } else {
            std::int64_t const id = sqlite3_column_int64(s, 1);
            contents.largest_id = std::max(contents.largest_id, id);
            if (auto piece = stored::read_piece(id, column_bytes(s, 2), &why))
                pieces->emplace(id, std::move(*piece));
        }
    };

    std::unordered_map<std::int64_t, List> piece_values;
    if (!store_table)
        pieces = &piece_values;

    int code = scan(m_db, "SELECT " + columns + " FROM " + table, &seen, each);
    if (code != SQLITE_DONE) {
        if (is_trouble_code(code))
            return problem(code, "cannot read its " + table + " table");
        if (contents.structure_damage.empty())
            contents.structure_damage = std::string("its ") + table + " table is damaged: " + sqlite3_errmsg(m_db);
        std::set<std::int64_t> rowids;
        auto collect = [&](sqlite3_stmt* s) { rowids.insert(sqlite3_column_int64(s, 0)); };
        scan(m_db, "SELECT rowid FROM " + table, nullptr, collect);
        scan(m_db, "SELECT rowid FROM " + table + " ORDER BY rowid DESC", nullptr, collect);
        for (auto rowid : rowids) {
            if (seen.contains(rowid))
                continue;
            code = scan(m_db, "SELECT " + columns + " FROM " + table + " WHERE rowid = " + std::to_string(rowid), &seen, each);
            if (code != SQLITE_DONE && store_table)
                contents.lost.push_back("row " + std::to_string(rowid) + " of the store table");
        }
        if (store_table) {
            // The key index may still name rows the table no longer gives up.
            scan(m_db, "SELECT 0, key FROM store ORDER BY key", nullptr, [&](sqlite3_stmt* s) {
                std::string key(column_bytes(s, 1));
                if (!contents.values.contains(key) && !contents.pieced.contains(key) && contents.lost_keys.insert(key).second)
                    contents.lost.push_back("\"" + key + "\": its row cannot be read");
            });
        }
    }
    if (store_table)
        return {};

    // Put the pieced lists together. A list that misses a piece is cut
    // short before it, the way a list written without an element for every
    // script reads.
    for (auto& [key, list] : contents.pieced) {
        std::size_t total = 0;
        for (auto count : list.counts)
            total += count;
        List values;
        values.reserve(total);
        std::size_t i = 0;
        for (; i < list.ids.size(); ++i) {
            auto found = piece_values.find(list.ids[i]);
            if (found == piece_values.end() || found->second.size() != list.counts[i])
                break;
            std::move(found->second.begin(), found->second.end(), std::back_inserter(values));
            piece_values.erase(found);
        }
        if (i < list.ids.size()) {
            contents.lost.push_back("\"" + key + "\": elements from " + std::to_string(values.size()) + " of " + std::to_string(total)
                + " cannot be read; the list is cut short there");
            contents.lost_keys.insert(key);
            list.ids.resize(i);
            list.counts.resize(i);
        }
        list.list = Value(std::move(values));
        contents.values.insert_or_assign(key, list.list);
    }
    return {};
}

StoreProblem StoreFile::read(StoreContents& contents, bool quick_check)
{
    int code = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return problem(code, "cannot read it");
    StoreProblem result;
    if (quick_check) {
        sqlite3_stmt* s = nullptr;
        // The rows are all read below, which walks every page of both
        // tables and finds their damage; this adds the store table's key
        // index, which reading never touches. Checking the whole file as
        // well would cost a fifth of a large library's start.
        code = sqlite3_prepare_v2(m_db, "PRAGMA quick_check('store')", -1, &s, nullptr);
        if (code == SQLITE_OK)
            code = sqlite3_step(s);
        if (code == SQLITE_ROW) {
            std::string const verdict(column_bytes(s, 0));
            if (verdict != "ok")
                contents.structure_damage = "its structure is damaged: " + verdict;
        } else if (is_trouble_code(code)) {
            result = problem(code, "cannot check it");
        } else {
            contents.structure_damage = std::string("its structure is damaged: ") + sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(s);
    }
    if (m_format != 0) {
        if (!result)
            result = read_table_rows(true, contents);
        if (!result && m_format >= 2)
            result = read_table_rows(false, contents);
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    return result;
}

}
