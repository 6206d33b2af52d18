// The defaults store against large libraries: 10,000 and 50,000 scripts of
// 2 KB each, with their titles, the seven per-script settings lists and the
// library list. Budgets: a one-script edit, creation or deletion writes at
// most 1 MB to the database and its log and flushes within 10 ms at 10,000
// scripts; at 50,000 scripts a cold load stays within 200 ms and the
// program's peak memory within three times the text bytes, and the live
// program prints its address within 200 ms.
//
// "bytes_written" is what the flush handed to write(2) (the process's wchar),
// i.e. the database and its log together.

#include "platform/foundation/defaults.h"
#include "platform/linux/sqlite_persistence.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using cw::List;
using cw::Record;
using cw::Value;

std::string script_text(int n)
{
    static constexpr char const* words[] = { "Good", "evening,", "and", "welcome", "to", "tonight's", "programme.", "Our",
        "first", "guest", "needs", "no", "introduction", "so", "let", "us", "begin", "without", "delay." };
    std::string text = "Script " + std::to_string(n) + ".\n";
    for (int i = n; text.size() < 2048; ++i) {
        text += words[i % 19];
        text += (i % 23 == 0) ? "\n" : " ";
    }
    text.resize(2048);
    return text;
}

Record script_record(int i)
{
    std::string const title = "Episode " + std::to_string(i);
    return Record { { "type", "Script" }, { "name", title }, { "uniqueID", title + "_1765448553.250000" } };
}

std::map<std::string, Value> library(int scripts)
{
    List titles, texts, sizes, normal, colours, text_colours, mirror, voice, recording, combined;
    Value const black = cw::Bytes { std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xf0\x3f", 24) };
    Value const white = cw::Bytes { std::string(24, '\x3f') };
    for (int i = 0; i < scripts; ++i) {
        titles.emplace_back("Episode " + std::to_string(i));
        texts.emplace_back(script_text(i));
        sizes.emplace_back(56.0);
        normal.emplace_back(true);
        colours.push_back(black);
        text_colours.push_back(white);
        mirror.emplace_back(false);
        voice.emplace_back(false);
        recording.emplace_back(i % 5 == 0);
        combined.emplace_back(script_record(i));
    }
    return {
        { "scriptTitlesArray", titles }, { "scriptTextArray", texts }, { "textSizeArray", sizes },
        { "isScrollNormalArray", normal }, { "colorDataArray", colours }, { "textColorDataArray", text_colours },
        { "isMirrorModeArray", mirror }, { "isMagicScrollingArray", voice }, { "isRecordingVideoArray", recording },
        { "combinedDataSource", combined }, { "folders", List {} }, { "hasHMirrorOn", false },
    };
}

void log_line(std::string const& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// One store on disk per library size, removed at exit.
class LibraryOnDisk {
public:
    explicit LibraryOnDisk(int scripts)
    {
        char const* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/cw-store-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_dir = pattern;
        cw::ChangeSet changes;
        for (auto& [key, value] : library(scripts))
            changes[key] = std::move(value);
        cw::SqlitePersistence store(path(), log_line);
        if (!store.write(changes))
            throw std::runtime_error("could not write the library");
    }
    ~LibraryOnDisk()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path path() const { return m_dir / "library.sqlite"; }

    static LibraryOnDisk& of(int scripts)
    {
        static std::map<int, std::unique_ptr<LibraryOnDisk>> libraries;
        auto& library = libraries[scripts];
        if (!library)
            library = std::make_unique<LibraryOnDisk>(scripts);
        return *library;
    }

private:
    fs::path m_dir;
};

std::uint64_t bytes_written_so_far()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "wchar:")
            return value;
    }
    return 0;
}

void BM_ColdLoad(benchmark::State& state)
{
    auto const path = LibraryOnDisk::of(int(state.range(0))).path();
    for (auto _ : state) {
        auto store = std::make_unique<cw::SqlitePersistence>(path, log_line);
        auto values = store->load();
        benchmark::DoNotOptimize(values);
        state.PauseTiming();
        if (values.size() != 12)
            state.SkipWithError("the library did not load whole");
        values.clear();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColdLoad)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the editor does: read the texts, change one, store the whole list,
// and the turn's flush.
void BM_EditOneScript(benchmark::State& state)
{
    int const scripts = int(state.range(0));
    cw::Defaults store(std::make_unique<cw::SqlitePersistence>(LibraryOnDisk::of(scripts).path(), log_line));
    std::uint64_t written = 0;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        List texts = store.list("scriptTextArray");
        texts[std::size_t(turn * 7919 % scripts)] = Value(script_text(turn + scripts));
        ++turn;
        store.set("scriptTextArray", std::move(texts));
        std::uint64_t const before = bytes_written_so_far();
        state.ResumeTiming();
        store.flush();
        state.PauseTiming();
        written += bytes_written_so_far() - before;
        if (store.has_unsaved_changes())
            state.SkipWithError("flush failed");
        state.ResumeTiming();
    }
    state.counters["bytes_written"] = benchmark::Counter(double(written) / double(state.iterations()));
}
BENCHMARK(BM_EditOneScript)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Creating a script appends to the nine lists and the library list;
// deleting removes from all of them. The two alternate.
void BM_CreateOrDeleteScript(benchmark::State& state)
{
    int const scripts = int(state.range(0));
    cw::Defaults store(std::make_unique<cw::SqlitePersistence>(LibraryOnDisk::of(scripts).path(), log_line));
    char const* const per_script[] = { "scriptTitlesArray", "scriptTextArray", "textSizeArray", "isScrollNormalArray", "colorDataArray",
        "textColorDataArray", "isMirrorModeArray", "isMagicScrollingArray", "isRecordingVideoArray", "combinedDataSource" };
    std::uint64_t written[2] = { 0, 0 };
    bool create = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::size_t const at = std::size_t(scripts / 2);
        for (auto const* key : per_script) {
            List list = store.list(key);
            if (create)
                list.insert(list.begin() + std::ptrdiff_t(at), std::string(key) == "combinedDataSource" ? Value(script_record(-1)) : Value(script_text(scripts + 1)));
            else
                list.erase(list.begin() + std::ptrdiff_t(at));
            store.set(key, std::move(list));
        }
        std::uint64_t const before = bytes_written_so_far();
        state.ResumeTiming();
        store.flush();
        state.PauseTiming();
        written[create ? 0 : 1] += bytes_written_so_far() - before;
        create = !create;
        if (store.has_unsaved_changes())
            state.SkipWithError("flush failed");
        state.ResumeTiming();
    }
    // Creations and deletions alternate, the creation first.
    double const creations = double((state.iterations() + 1) / 2), deletions = double(state.iterations() / 2);
    state.counters["bytes_written"] = benchmark::Counter(double(written[0] + written[1]) / double(state.iterations()));
    state.counters["bytes_per_create"] = benchmark::Counter(double(written[0]) / std::max(creations, 1.0));
    state.counters["bytes_per_delete"] = benchmark::Counter(double(written[1]) / std::max(deletions, 1.0));
}
BENCHMARK(BM_CreateOrDeleteScript)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak memory of a process that loads the library, keeps a screen's copy of
// the texts (as the home screen does), edits one script the way the editor
// does and flushes. Runs in a fresh process so nothing of the benchmark
// itself counts; "peak_over_text" is the peak resident size over the text
// bytes.
int peak_memory_child(char const* database, char const* report)
{
    cw::Defaults store(std::make_unique<cw::SqlitePersistence>(database, log_line));
    List const home_copy = store.list("scriptTextArray");
    List texts = store.list("scriptTextArray");
    texts[texts.size() / 2] = Value(script_text(7));
    store.set("scriptTextArray", std::move(texts));
    store.flush();
    // The high-water mark of this process alone (a spawned child's rusage
    // would also count its parent's peak from before the exec).
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            std::ofstream(report) << std::stol(line.substr(6)) << '\n';
    }
    return home_copy.empty() || store.has_unsaved_changes() ? 1 : 0;
}

void BM_PeakMemory(benchmark::State& state)
{
    int const scripts = int(state.range(0));
    std::string const database = LibraryOnDisk::of(scripts).path().string();
    std::string const report = database + ".peak";
    long peak_kb = 0;
    for (auto _ : state) {
        char arg0[] = "store_bench";
        char arg1[] = "--peak-memory-child";
        char* argv[] = { arg0, arg1, const_cast<char*>(database.c_str()), const_cast<char*>(report.c_str()), nullptr };
        pid_t child = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the child");
            break;
        }
        int status = 0;
        rusage usage {};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child failed");
            break;
        }
        std::ifstream(report) >> peak_kb;
    }
    state.counters["peak_MB"] = double(peak_kb) / 1024.0;
    state.counters["peak_over_text"] = double(peak_kb) * 1024.0 / (double(scripts) * 2048.0);
}
BENCHMARK(BM_PeakMemory)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A program started on the library as a child, its standard input and
// output on pipes; the time until it prints a line containing `ready` (or
// answers its first request), and its peak resident size then.
struct Started {
    bool ok { false };
    long peak_kb { 0 };
};

Started start_program(char const* program, std::vector<std::string> args, std::string const& request, std::string_view ready, benchmark::State& state)
{
    Started started;
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return started;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int const spawned = posix_spawn(&child, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned == 0) {
        bool sent = request.empty() || ::write(in[1], request.data(), request.size()) == ssize_t(request.size());
        std::string line;
        for (char c = 0; sent && ::read(out[0], &c, 1) == 1;) {
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            if (line.find(ready) != std::string::npos) {
                started.ok = true;
                break;
            }
            line.clear();
        }
        state.PauseTiming();
        std::ifstream status("/proc/" + std::to_string(child) + "/status");
        for (std::string entry; std::getline(status, entry);) {
            if (entry.rfind("VmHWM:", 0) == 0)
                started.peak_kb = std::stol(entry.substr(6));
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        state.ResumeTiming();
    }
    ::close(in[1]);
    ::close(out[0]);
    return started;
}

void report_peak(benchmark::State& state, long peak_kb)
{
    int const scripts = int(state.range(0));
    state.counters["peak_MB"] = double(peak_kb) / 1024.0;
    state.counters["peak_over_text"] = double(peak_kb) * 1024.0 / (double(scripts) * 2048.0);
}

#ifdef CUEWRIGHT_SIM
// The whole headless program started on the library: process start, store
// load and the home screen up, until it answers its launch. "peak_over_text"
// is its peak resident size then, over the text bytes.
void BM_ProgramColdStart(benchmark::State& state)
{
    std::string const folder = LibraryOnDisk::of(int(state.range(0))).path().parent_path().string();
    long peak_kb = 0;
    for (auto _ : state) {
        auto started = start_program(CUEWRIGHT_SIM, { "cuewright-sim" }, "{\"cmd\":\"launch\",\"data_dir\":\"" + folder + "\"}\n", "", state);
        if (!started.ok) {
            state.SkipWithError("the program did not answer its launch");
            break;
        }
        peak_kb = started.peak_kb;
    }
    report_peak(state, peak_kb);
}
BENCHMARK(BM_ProgramColdStart)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

#ifdef CUEWRIGHT_LIVE
// The live program started on the library: process start, the lock, store
// load, the platform's back ends and the home screen up, and the server
// listening, until it prints the address to open. The SIGKILL afterwards
// keeps its shutdown out of the figure.
void BM_LiveProgramColdStart(benchmark::State& state)
{
    std::string const folder = LibraryOnDisk::of(int(state.range(0))).path().parent_path().string();
    long peak_kb = 0;
    for (auto _ : state) {
        auto started = start_program(CUEWRIGHT_LIVE, { "cuewright", "--port", "0", "--data-dir", folder }, "", "http://", state);
        if (!started.ok) {
            state.SkipWithError("the program printed no address");
            break;
        }
        peak_kb = started.peak_kb;
    }
    report_peak(state, peak_kb);
}
BENCHMARK(BM_LiveProgramColdStart)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make-library") == 0) {
        // A library left on disk, for looking at by hand.
        cw::ChangeSet changes;
        for (auto& [key, value] : library(std::atoi(argv[2])))
            changes[key] = std::move(value);
        return cw::SqlitePersistence(argv[3], log_line).write(changes) ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--peak-memory-child") == 0)
        return peak_memory_child(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
