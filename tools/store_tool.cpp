/*
 * Command-line tool with three commands on the program's store: export writes the whole store as
 * typed JSON, import replaces it from such JSON, and salvage pulls what still reads from a damaged
 * store file. run answers help, parses the arguments into Options and passes them to one run_
 * function. Import reads and parses its whole input before opening the store, then sends one
 * change set that removes keys missing from the file and sets all the others. Export and salvage
 * both end in write_json, which prints to standard output or writes a file by rename. Usage errors
 * exit with 2, other failures with 1.
 */
#include "store_tool.h"

#include "platform/foundation/paths.h"
#include "platform/foundation/value_json.h"
#include "platform/linux/sqlite_persistence.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

namespace cw::store_tool {

namespace {

// Printed to out for help and to err after every argument error.
constexpr char const* kUsage =
    "usage: cuewright-store export [--data-dir DIR] [--out FILE]\n"
    "       cuewright-store import [--data-dir DIR] FILE\n"
    "       cuewright-store salvage FILE [--out OUT]\n"
    "\n"
    "export  writes the whole store as typed JSON to FILE, or to standard output.\n"
    "import  replaces the whole store with the content of FILE (\"-\" reads standard\n"
    "        input), in one step; a file that does not read back cleanly changes\n"
    "        nothing. It refuses while Cuewright runs on the data folder.\n"
    "salvage writes every value that still reads back from a damaged or set-aside\n"
    "        store file (e.g. library.sqlite.corrupt-20261211T112233) as typed JSON\n"
    "        to OUT, or to standard output, and lists what it could not read.\n"
    "\n"
    "The store is DIR/library.sqlite. Without --data-dir, DIR is $CUEWRIGHT_HOME,\n"
    "else ${XDG_DATA_HOME:-~/.local/share}/cuewright.\n";

struct Options {
    // in_file is the FILE for import and salvage; "-" means standard input and is accepted only by
    // import.
    std::string command;
    std::optional<std::string> data_dir;
    std::optional<std::string> out_file;
    std::optional<std::string> in_file;
};

bool takes_file(std::string const& command)
{
    return command == "import" || command == "salvage";
}

// Fills `options`, or answers why the arguments make no sense.
std::optional<std::string> parse(std::vector<std::string> const& args, Options& options)
{
    if (args.empty())
        return "no command given";
    options.command = args[0];
    if (options.command != "export" && options.command != "import" && options.command != "salvage")
        return "unknown command \"" + options.command + "\"";
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string const& arg = args[i];
        // Accepts both "--out=x.json" and "--out x.json"; the second form consumes the next
        // argument by advancing i. A repeated option is an error even if both values match.
        auto take_value = [&](std::string const& name, std::optional<std::string>& into) -> std::optional<std::string> {
            if (into)
                return name + " given twice";
            if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
                into = arg.substr(name.size() + 1);
                return std::nullopt;
            }
            if (i + 1 >= args.size())
                return name + " needs a value";
            into = args[++i];
            return std::nullopt;
        };
        std::optional<std::string> problem;
        if (arg == "--data-dir" || arg.starts_with("--data-dir="))
            problem = take_value("--data-dir", options.data_dir);
        else if (options.command != "import" && (arg == "--out" || arg.starts_with("--out=")))
            problem = take_value("--out", options.out_file);
        else if (takes_file(options.command) && !options.in_file && (arg == "-" || !arg.starts_with("-")))
            options.in_file = arg;
        else
            problem = "unexpected argument \"" + arg + "\"";
        if (problem)
            return problem;
    }
    // Catches "--data-dir=", which take_value stores as an empty string.
    if (options.data_dir && options.data_dir->empty())
        return "--data-dir needs a folder";
    if (takes_file(options.command) && !options.in_file)
        return options.command + " needs the FILE to read";
    // Salvage opens a file by its own name, so standard input and a data folder make no sense for
    // it.
    if (options.command == "salvage" && (*options.in_file == "-" || options.data_dir))
        return "salvage reads a store FILE by its name";
    return std::nullopt;
}

// Drops a leading "store: " (7 characters) and adds the tool's own prefix; err is captured by
// reference, so the stream must outlive every store given this logger.
SqlitePersistence::Logger logger_to(std::ostream& err)
{
    return [&err](std::string const& line) {
        std::string_view text = line;
        if (text.starts_with("store: "))
            text.remove_prefix(7);
        err << "cuewright-store: " << text << '\n';
    };
}

// Writes next to the target and renames over it, so an interrupted export
// never leaves half a backup under the real name.
bool write_whole_file(std::string const& path, std::string const& text, std::string& why)
{
    std::string const partial = path + ".partial";
    {
        // trunc empties any .partial left over from an earlier interrupted run.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file) {
            why = std::strerror(errno);
            return false;
        }
        file.write(text.data(), std::streamsize(text.size()));
        // Flushing before the check lets a failed buffered write show up on the stream.
        file.flush();
        if (!file) {
            why = "write failed";
            file.close();
            std::remove(partial.c_str());
            return false;
        }
    }
    // The file was closed when its block ended, so the complete content is in place before the
    // rename replaces the target.
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

int write_json(Options const& options, std::string const& text, std::size_t keys, std::string const& from, std::ostream& out, std::ostream& err)
{
    // Without --out the JSON goes to standard output and success depends only on the stream
    // staying good; every status message goes to err, so it never mixes with the JSON.
    if (!options.out_file) {
        out << text;
        out.flush();
        return out ? 0 : 1;
    }
    std::string why;
    if (!write_whole_file(*options.out_file, text, why)) {
        err << "cuewright-store: cannot write " << *options.out_file << ": " << why << '\n';
        return 1;
    }
    err << "cuewright-store: exported " << keys << " keys from " << from << " to " << *options.out_file << '\n';
    return 0;
}

int run_salvage(Options const& options, std::ostream& out, std::ostream& err)
{
    std::string const& name = *options.in_file;
    // Checked first so a missing file gets its own plain message.
    if (!std::filesystem::exists(name)) {
        err << "cuewright-store: there is no file " << name << '\n';
        return 1;
    }
    StoreFile file;
    if (auto problem = file.open_for_salvage(name)) {
        err << "cuewright-store: nothing can be read from " << name << ": " << problem.reason << '\n';
        return 1;
    }
    StoreContents contents;
    if (auto problem = file.read(contents, false)) {
        err << "cuewright-store: cannot read " << name << ": " << problem.reason << '\n';
        return 1;
    }
    // Structural damage and unreadable entries are reported but do not fail the salvage; whatever
    // still read is written out.
    if (!contents.structure_damage.empty())
        err << "cuewright-store: " << contents.structure_damage << '\n';
    for (auto const& line : contents.lost)
        err << "cuewright-store: could not read " << line << '\n';
    std::string error;
    auto text = store_to_json(contents.values, &error);
    if (!text) {
        err << "cuewright-store: cannot write the values of " << name << " as JSON: " << error << '\n';
        return 1;
    }
    // The summary is printed before the JSON is written, so a write failure is reported after it.
    err << "cuewright-store: salvaged " << contents.values.size() << " keys from " << name;
    if (!contents.lost.empty())
        err << "; " << contents.lost.size() << " could not be read (listed above)";
    err << '\n';
    return write_json(options, *text, contents.values.size(), name, out, err);
}

int run_export(Options const& options, std::ostream& out, std::ostream& err)
{
    std::string const database = Paths::resolve(options.data_dir).store_file();
    // Opened with Inspect access; when loading fails the logger has already printed the reason.
    SqlitePersistence store(database, logger_to(err), SqlitePersistence::Access::Inspect);
    auto values = store.load();
    if (!store.failure().empty())
        return 1; // the logger has said why
    std::string error;
    auto text = store_to_json(values, &error);
    if (!text) {
        err << "cuewright-store: cannot export " << database << ": " << error << '\n';
        return 1;
    }
    return write_json(options, *text, values.size(), database, out, err);
}

int run_import(Options const& options, std::ostream& out, std::ostream& err)
{
    std::string const& name = *options.in_file;
    std::string text;
    // The input is read and parsed in full before the store is opened, so a bad file never reaches
    // the store.
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(name, std::ios::binary);
        if (!file) {
            err << "cuewright-store: cannot read " << name << ": " << std::strerror(errno) << '\n';
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // Reading to the end of the file is normal here; only badbit marks a real read error.
        if (file.bad()) {
            err << "cuewright-store: cannot read " << name << '\n';
            return 1;
        }
    }

    std::string error;
    auto imported = store_from_json(text, &error);
    if (!imported) {
        err << "cuewright-store: " << (name == "-" ? "standard input" : name) << ": " << error << "\n"
            << "cuewright-store: nothing was imported; the store is unchanged\n";
        return 1;
    }

    std::string const database = Paths::resolve(options.data_dir).store_file();
    SqlitePersistence store(database, logger_to(err));
    auto const existing = store.load();
    if (!store.failure().empty()) {
        err << "cuewright-store: nothing was imported; the store is unchanged\n";
        return 1;
    }

    // A nullopt value marks a key for removal. With a store holding a and b and a file holding b
    // and c, a is removed, b and c are set, and removed is 1.
    ChangeSet changes;
    std::size_t removed = 0;
    for (auto const& [key, value] : existing) {
        if (!imported->contains(key)) {
            changes.emplace(key, std::nullopt);
            ++removed;
        }
    }
    // Keys from the file never collide with the removals, which only cover keys absent from it, so
    // insert_or_assign here only sets values.
    for (auto& [key, value] : *imported)
        changes.insert_or_assign(key, std::move(value));
    if (!store.write(changes)) {
        err << "cuewright-store: nothing was imported; the store is unchanged\n";
        return 1;
    }
    out << "imported " << imported->size() << " keys into " << database << " (" << removed << " keys removed)\n";
    return 0;
}

}

int run(std::vector<std::string> const& args, std::ostream& out, std::ostream& err)
{
    // Help is recognised only as the first argument and is not treated as an error.
    if (!args.empty() && (args[0] == "help" || args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    Options options;
    if (auto problem = parse(args, options)) {
        err << "cuewright-store: " << *problem << "\n\n" << kUsage;
        return 2;
    }
    if (options.command == "salvage")
        return run_salvage(options, out, err);
    return options.command == "export" ? run_export(options, out, err) : run_import(options, out, err);
}

}
