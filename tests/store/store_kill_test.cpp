// SIGKILL trials against the headless driver with a data folder: killed right
// after an answered operation, or in the middle of a flush of a 10,000-script
// library, every reopen holds every answered operation and the library's
// invariants.

#include "platform/linux/sqlite_persistence.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared for posix_spawn, so the driver inherits the test's environment.
extern char** environ;

namespace cw {
namespace {

namespace fs = std::filesystem;
using Store = std::map<std::string, Value>;

// All nine lists must keep the same length as the titles.
char const* const kPerScript[] = { "scriptTitlesArray", "scriptTextArray", "textSizeArray", "isScrollNormalArray", "colorDataArray",
    "textColorDataArray", "isMirrorModeArray", "isMagicScrollingArray", "isRecordingVideoArray" };

// The driver as a child process, spoken to line by line.
class Sim {
public:
    // in carries lines to the child's stdin and out brings its stdout back. The parent closes the
    // child's ends so that fgetc reaches EOF once the child dies.
    Sim()
    {
        int in[2], out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child drops the parent's ends, so it does not keep its own input pipe open.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char arg0[] = "cuewright-sim";
        char* argv[] = { arg0, nullptr };
        EXPECT_EQ(posix_spawn(&m_pid, CUEWRIGHT_SIM, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = ::fdopen(in[1], "w");
        m_out = ::fdopen(out[0], "r");
    }
    ~Sim()
    {
        // The child is killed and reaped before its pipes close.
        kill();
        std::fclose(m_in);
        std::fclose(m_out);
    }
    void send(std::string const& line)
    {
        std::fputs((line + "\n").c_str(), m_in);
        // Flushed after every line, because the child reads whole lines before answering.
        std::fflush(m_in);
    }
    std::string answer()
    {
        std::string line;
        // Stops at a newline or EOF, so a dead child gives an empty or partial answer instead of
        // blocking.
        for (int c; (c = std::fgetc(m_out)) != EOF && c != '\n';)
            line.push_back(char(c));
        return line;
    }
    std::string ask(std::string const& line)
    {
        send(line);
        return answer();
    }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // Setting -1 makes later calls, including the destructor's, do nothing.
        m_pid = -1;
    }

private:
    pid_t m_pid { -1 };
    FILE* m_in { nullptr };
    FILE* m_out { nullptr };
};

Store library(int scripts)
{
    Store store;
    List records;
    for (auto const* key : kPerScript)
        store[key] = List {};
    for (int i = 0; i < scripts; ++i) {
        std::string const title = "Script " + std::to_string(i);
        store["scriptTitlesArray"].as_list().emplace_back(title);
        // With 10,000 scripts the texts' suffixes repeat after 1000, but the titles stay unique.
        store["scriptTextArray"].as_list().emplace_back(std::string(2040, char('a' + i % 26)) + std::to_string(i % 1000));
        store["textSizeArray"].as_list().emplace_back(56.0);
        store["isScrollNormalArray"].as_list().emplace_back(true);
        store["colorDataArray"].as_list().emplace_back(Bytes { "black" });
        store["textColorDataArray"].as_list().emplace_back(Bytes { "white" });
        for (auto const* key : { "isMirrorModeArray", "isMagicScrollingArray", "isRecordingVideoArray" })
            store[key].as_list().emplace_back(false);
        // One record per title, so the invariants hold before any driver runs.
        records.emplace_back(Record { { "type", "Script" }, { "name", title }, { "uniqueID", title + "_1.000000" } });
    }
    store["combinedDataSource"] = records;
    store["folders"] = List {};
    return store;
}

// A missing key counts as an empty list. Each title must have exactly one record, and there may be
// no extra records; with 20 scripts and 3 answered creations, 23 titles need 23 records.
void expect_invariants(Store const& store, std::set<std::string> const& answered)
{
    auto list = [&](char const* key) { return store.contains(key) ? store.at(key).as_list() : List {}; };
    auto const titles = list("scriptTitlesArray");
    for (auto const* key : kPerScript)
        EXPECT_EQ(list(key).size(), titles.size()) << key;
    std::multiset<std::string> names;
    for (auto const& record : list("combinedDataSource"))
        names.insert(record.field("name")->as_string());
    for (auto const& title : titles)
        EXPECT_EQ(names.count(title.as_string()), 1u) << title;
    EXPECT_EQ(names.size(), titles.size());
    std::set<std::string> have;
    for (auto const& title : titles)
        have.insert(title.as_string());
    for (auto const& title : answered)
        EXPECT_TRUE(have.contains(title)) << "answered, then lost: " << title;
}

std::string create_script(std::string const& title)
{
    // The final save tap is the step whose answer promises the script was kept.
    return R"({"cmd":"open_editor","mode":"new","title":")" + title + R"("})" "\n"
        R"({"cmd":"editor_replace","text":"Text of )" + title + R"("})" "\n"
        R"({"cmd":"tap","name":"saveButton"})";
}

class StoreKillTest : public ::testing::Test {
protected:
    void make_library(int scripts)
    {
        ChangeSet changes;
        for (auto& [key, value] : library(scripts))
            changes[key] = std::move(value);
        ASSERT_TRUE(SqlitePersistence(m_path, {}).write(changes));
    }
    // Opened with default access only after the driver has been killed.
    Store reopen() { return SqlitePersistence(m_path, {}).load(); }

    // Runs the three lines of an operation; answers the last answer.
    std::string run(Sim& sim, std::string const& lines)
    {
        std::string answer;
        std::size_t start = 0;
        while (start < lines.size()) {
            auto end = lines.find('\n', start);
            if (end == std::string::npos)
                end = lines.size();
            answer = sim.ask(lines.substr(start, end - start));
            // Every line's answer must report ok, not only the last one.
            EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
            start = end + 1;
        }
        return answer;
    }

    test::TempDir m_dir;
    fs::path m_path { m_dir / "library.sqlite" };
};

TEST_F(StoreKillTest, KilledRightAfterAnAnsweredOperationKeepsIt)
{
    make_library(20);
    std::set<std::string> answered;
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        // answered grows across trials, so each reopen must still hold every earlier creation;
        // trial % 3 gives one to three creations.
        Sim sim;
        // A successful launch also shows the killed driver left the folder free to take.
        ASSERT_NE(sim.ask(R"({"cmd":"launch","data_dir":")" + m_dir.path().string() + R"("})").find("\"ok\":true"), std::string::npos);
        for (int op = 0; op <= trial % 3; ++op) {
            std::string const title = "Made " + std::to_string(trial) + "." + std::to_string(op);
            run(sim, create_script(title));
            answered.insert(title);
        }
        sim.kill();
        expect_invariants(reopen(), answered);
    }
}

TEST_F(StoreKillTest, KilledDuringTheFlushOfALargeLibraryKeepsWholeOperations)
{
    make_library(10000);
    std::set<std::string> answered;
    std::string const wal = m_path.string() + "-wal";
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        Sim sim;
        ASSERT_NE(sim.ask(R"({"cmd":"launch","data_dir":")" + m_dir.path().string() + R"("})").find("\"ok\":true"), std::string::npos);
        std::string const done = "Done " + std::to_string(trial);
        run(sim, create_script(done));
        answered.insert(done);
        std::string const cut = "Cut " + std::to_string(trial);
        // The "Cut" script is never answered, so it may or may not survive; the invariants must
        // hold either way.
        run(sim, R"({"cmd":"open_editor","mode":"new","title":")" + cut + R"("})" "\n"
                 R"({"cmd":"editor_replace","text":"cut short"})");
        struct stat before {};
        ::stat(wal.c_str(), &before);
        sim.send(R"({"cmd":"tap","name":"saveButton"})");
        // Kill as soon as the flush starts writing.
        for (long spins = 0; spins < 20000000; ++spins) {
            struct stat now {};
            if (::stat(wal.c_str(), &now) == 0 && (now.st_size != before.st_size || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec))
                break;
        }
        sim.kill();
        expect_invariants(reopen(), answered);
    }
}

TEST_F(StoreKillTest, ASecondDriverOnTheFolderIsRefused)
{
    make_library(3);
    Sim first, second;
    std::string const launch = R"({"cmd":"launch","data_dir":")" + m_dir.path().string() + R"("})";
    ASSERT_NE(first.ask(launch).find("\"ok\":true"), std::string::npos);
    // The first driver still holds the folder, so the second must get the refusal message; both
    // are killed by their destructors.
    auto const refused = second.ask(launch);
    EXPECT_NE(refused.find("another Cuewright is using"), std::string::npos) << refused;
}

}
}
