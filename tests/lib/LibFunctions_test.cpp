// TLibFunctions: log lines (numbering, prefix, last-log text, the log box and the log service), the
// client address and the request values of a live request or a snapshot.
#include "Zedirivez/lib/LibFunctionsLog.h"
#include "Zedirivez/lib/LibFunctionsRequest.h"

#include "Zedirivez/lib/ServerConfig.h"
#include "Zedirivez/lib/Vars.h"
#include "platform/service/MainThread.h"
#include "platform/text/BrFormat.h"
#include "platform/web/WorkerPool.h"
#include "src/RegisterRouters.h"
#include "tests/fakes/FakeHttpPeer.h"
#include "tests/fakes/TestPlaces.h"
#include "tests/fakes/Temporarily.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::TFakeHttpPeer;
using testing_support::TRecordedRequest;
using testing_support::TTempDir;

// The log box of the desktop form, as lines in memory.
class TFakeLogBox : public ILogBox {
public:
    void AppendLine(const std::string& text) override { lines.push_back(text); }
    bool IsEmpty() const override { return lines.empty(); }
    std::string LastLine() const override { return lines.empty() ? std::string() : lines.back(); }
    // Calls back() on the vector, which is undefined when it is empty, so a caller must ask
    // IsEmpty first. The case "replace on an empty box" depends on that check being made.
    void ReplaceLastLine(const std::string& text) override { lines.back() = text; }
    size_t LineCount() const override { return lines.size(); }
    // Counts the call even when nothing is removed, so a test can tell one trim from several.
    // Lines go from the front and the newest `keep` stay: 1202 lines trimmed to 1000 lose the
    // first 202.
    void TrimTo(size_t keep) override {
        ++trims;
        // Without the size check, subtracting `keep` from end() would land before begin() when the
        // box holds fewer lines than that.
        if (lines.size() > keep) lines.erase(lines.begin(), lines.end() - static_cast<long>(keep));
    }

    std::vector<std::string> lines;
    int trims = 0;
};

// Runs on the test thread what printMemo queued for the main thread.
void ApplyQueuedTexts() { platform::TMainThread::ProcessQueued(); }

// The log box pointer, the line counter and the main-thread queue are process-wide, so every test
// here starts with an empty queue, a box of its own and numbering back at one.
class LogLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TRegisterRouters::setConfigSystem();
        // Texts still queued from an earlier test are run before this box is registered, so they
        // cannot turn up in it.
        ApplyQueuedTexts();
        TLibFunctions::SetLogBox(&box);
        // Puts the line counter back, which is why tests can expect the first line they build to
        // be number 1.
        TLibFunctions::Clear();
    }
    void TearDown() override {
        // The queue is emptied while the box is still registered and alive. The box is a member
        // and dies with the fixture, so the pointer is dropped straight after.
        ApplyQueuedTexts();
        TLibFunctions::SetLogBox(nullptr);
    }

    TFakeLogBox box;
};

// "[n]-> [NIMBREL_PYX v. <version>] - " followed by the time "HH:MM:SS:ZZZ:" and the items.
struct TParsedLine {
    // Stays 0 when the line did not match, a value no real line has, since numbering starts at 1.
    int number = 0;
    // Includes the closing " - ", so a test compares the brackets and the separator together.
    std::string prefix;
    std::string clock;  // HH:MM:SS
    // Everything after the milliseconds, with the blank that follows each item, so it normally
    // ends in a blank.
    std::string items;
};

// Splits a built line for the tests. A line of another shape adds a failure but does not stop the
// test: the caller gets a default TParsedLine, and its own checks then fail as well.
TParsedLine Parse(const std::string& line) {
    // Static, so the pattern is compiled once, and the language makes that first use safe when
    // several threads arrive together. The milliseconds are matched but not captured. "." does not
    // match a line break, so an item that contains one would make the whole line fail to match.
    static const std::regex re(R"(^\[(\d+)\]-> (\[[^\]]*\] - )(\d{2}:\d{2}:\d{2}):\d{3}:(.*)$)");
    std::smatch m;
    TParsedLine p;
    if (!std::regex_match(line, m, re)) {
        ADD_FAILURE() << "not a log line: \"" << line << "\"";
        return p;
    }
    p.number = std::stoi(m[1]);
    p.prefix = m[2];
    p.clock = m[3];
    p.items = m[4];
    return p;
}

// "nn" stands for minutes in this format, while "mm" is the month, as in the "ddmmyyyy" of the log
// file name. The result has whole seconds only.
std::string ClockNow() { return TBrFormat::FormatDateTime("hh:nn:ss", TBrFormat::Now()); }

TEST_F(LogLinesTest, BuildsANumberedTimeStampedLineWhoseItemsEachEndInABlank) {
    // The second may change while the line is being built, so the clock is read on both sides and
    // either reading is accepted. A single reading would fail now and then.
    const std::string before = ClockNow();
    const std::string line = TLibFunctions::BuildLogLine(Tlogs{"a", 5, ""});
    const std::string after = ClockNow();

    auto p = Parse(line);
    EXPECT_EQ(p.number, 1);
    EXPECT_EQ(p.prefix, "[NIMBREL_PYX v. " + GetServerVersion() + "] - ");
    EXPECT_TRUE(p.clock == before || p.clock == after) << p.clock << " taken between " << before << " and " << after;
    // "a" and 5 give "a 5 ", and the empty third item adds nothing but its own blank, hence two
    // blanks at the end.
    EXPECT_EQ(p.items, "a 5  ");
    EXPECT_EQ(line.back(), ' ');
}

TEST_F(LogLinesTest, ItemsOfEveryKindBecomeText) {
    // nullptr becomes an empty text, which leaves only its blank at the start. The fraction is
    // written with a decimal comma, and 123456789012 needs the LL type because it does not fit in
    // 32 bits.
    auto p = Parse(TLibFunctions::BuildLogLine(Tlogs{nullptr, true, false, 2.5, -7, 123456789012LL, "[T.m:]"}));
    EXPECT_EQ(p.items, " True False 2,5 -7 123456789012 [T.m:] ");
}

// A line carries its items up to LogLimit bytes, never part of a character, and then says how long they were.
TEST_F(LogLinesTest, ItemsPastTheLimitAreCutAndTheLineSaysHowLongTheyWere) {
    // With the limit at ten bytes the cases can be counted by hand: "abcd efgh " is exactly ten
    // bytes and passes uncut.
    const testing_support::TTemporarily<size_t> restore(TLogSettings::LogLimit, 10);
    // The length reported includes the blank after each item. "abcd", "efghij" and "k" take 5 + 7
    // + 2 = 14 bytes, of which the first ten are shown. With nine letters and a two-byte "ç", the
    // tenth byte would be half a character, so the cut moves back to nine. With eight letters the
    // "ç" ends exactly at ten and stays.
    struct TCase {
        Tlogs items;
        std::string expected;
    } cases[] = {
        {{"abcd", "efgh"}, "abcd efgh "},
        {{"abcd", "efghi"}, "abcd efghi... (11 bytes)"},
        {{"abcd", "efghij", "k"}, "abcd efghi... (14 bytes)"},
        {{std::string(8 << 20, 'A')}, "AAAAAAAAAA... (8388609 bytes)"},
        {{"abcdefghi\xc3\xa7"}, "abcdefghi... (12 bytes)"},  // the "ç" the cut would split is left out
        {{"abcdefgh\xc3\xa7"}, "abcdefgh\xc3\xa7... (11 bytes)"},
    };
    for (auto& c : cases) EXPECT_EQ(Parse(TLibFunctions::BuildLogLine(c.items)).items, c.expected) << c.expected;
    // CutText measures the text alone, with no blank added: eleven letters are cut, ten are
    // returned unchanged.
    EXPECT_EQ(TLibFunctions::CutText("abcdefghijk"), "abcdefghij... (11 bytes)");
    EXPECT_EQ(TLibFunctions::CutText("abcdefghij"), "abcdefghij");
}

TEST_F(LogLinesTest, NumberingStartsAtOneAfterClearAndConcurrentLinesGetDistinctNumbers) {
    // Two lines move the counter off its start. Otherwise the 1 expected after Clear would prove
    // nothing.
    TLibFunctions::BuildLogLine(Tlogs{"x"});
    TLibFunctions::BuildLogLine(Tlogs{"x"});
    TLibFunctions::Clear();
    EXPECT_EQ(Parse(TLibFunctions::BuildLogLine(Tlogs{"first"})).number, 1);
    EXPECT_EQ(Parse(TLibFunctions::BuildLogLine(Tlogs{"second"})).number, 2);

    TLibFunctions::Clear();
    constexpr int kThreads = 4, kLines = 250;
    // The outer vector gets its full size before the threads start and each thread appends only to
    // its own inner vector, so no lock is needed. Growing the outer vector while they run would
    // break that.
    std::vector<std::vector<int>> numbers(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &numbers] {
            for (int i = 0; i < kLines; ++i)
                numbers[t].push_back(Parse(TLibFunctions::BuildLogLine(Tlogs{"t", t, i})).number);
        });
    for (auto& th : threads) th.join();
    // The set drops repeated numbers. If 1000 different ones remain, the lowest being 1 and the
    // highest 1000, then no number was given twice and none was skipped.
    std::set<int> all;
    for (auto& v : numbers) all.insert(v.begin(), v.end());
    // ASSERT stops here on a wrong count, so the iterators below are not read from an empty set.
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), kThreads * kLines);
}

TEST_F(LogLinesTest, TheLastLogTextIsTheSecondItemEvenWhenTheLineIsNotShown) {
    // False keeps the line from being shown, yet its second item is still stored as the last log
    // text.
    TLibFunctions::PrintLogs(Tlogs{"[TCtrl.get:]", "falha ao ler"}, false);
    EXPECT_EQ(TLibFunctions::GetLastLog(), "falha ao ler");

    // One item leaves it as it was.
    TLibFunctions::PrintLogs(Tlogs{"only one"}, false);
    TLibFunctions::PrintLogs(std::string("a text"), false);
    EXPECT_EQ(TLibFunctions::GetLastLog(), "falha ao ler");

    // The second item is stored as text whatever its type, so 42 comes back as "42", and the third
    // item plays no part.
    TLibFunctions::PrintLogs(Tlogs{"[TCtrl.post:]", 42, "more"}, false);
    EXPECT_EQ(TLibFunctions::GetLastLog(), "42");

    // A line not shown is neither numbered nor offered to the box.
    EXPECT_EQ(Parse(TLibFunctions::BuildLogLine(Tlogs{"next"})).number, 1);
    // Draining the queue first makes the empty box mean that nothing was queued, not just that it
    // had not been applied yet.
    ApplyQueuedTexts();
    EXPECT_TRUE(box.lines.empty());
}

TEST(MainThreadQueue, AFailingTaskIsReportedAndTheNextOnesStillRun) {
    std::vector<std::string> reported;
    // The handler holds a reference to the local vector, so it has to be removed before the test
    // returns.
    platform::TMainThread::SetOnError([&](const std::string& message) { reported.push_back(message); });
    bool ranAfter = false;
    platform::TMainThread::Queue([] { throw std::runtime_error("tarefa recusada"); });
    // An int is not a std::exception and has no message, so the handler is given the fixed text
    // "unknown exception".
    platform::TMainThread::Queue([] { throw 7; });
    platform::TMainThread::Queue([&] { ranAfter = true; });
    // Both exceptions must stay inside this call. One that escaped would end the test with the
    // handler still installed and pointing at a dead vector.
    platform::TMainThread::ProcessQueued();
    platform::TMainThread::SetOnError(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"tarefa recusada", "unknown exception"}));
    EXPECT_TRUE(ranAfter);
}

// With the replace flag a text gets the mark "---->" and overwrites the last line only if that
// line is marked too. From "start", "10%" is appended as "---->10%", "20%" and "30%" overwrite it,
// and "done", sent without the flag, goes below and leaves "---->30%" standing.
TEST_F(LogLinesTest, PrintMemoAppliesReplacementRulesOnTheMainThread) {
    struct TStep {
        std::string text;
        bool replace;
    };
    struct TCase {
        const char* name;
        std::vector<std::string> before;
        std::vector<TStep> steps;
        std::vector<std::string> after;
    };
    const std::vector<TCase> cases = {
        {"append", {"one"}, {{"two", false}}, {"one", "two"}},
        {"replace on an empty box appends a marked line", {}, {{"10%", true}}, {"---->10%"}},
        {"replace overwrites a marked last line", {"start", "---->10%"}, {{"20%", true}}, {"start", "---->20%"}},
        {"replace after an unmarked last line appends a marked line", {"start"}, {{"10%", true}},
         {"start", "---->10%"}},
        {"a progress run starts one marked line and keeps overwriting it", {"start"},
         {{"10%", true}, {"20%", true}, {"30%", true}, {"done", false}}, {"start", "---->30%", "done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting lines are put straight into the box, so they pass through neither the queue
        // nor the replacement rules.
        box.lines = c.before;
        for (const auto& s : c.steps) {
            TLibFunctions::printMemo(s.text, "", s.replace);
            // Each step is applied before the next is queued, so the choice between overwriting
            // and appending is made against the lines the previous step left.
            ApplyQueuedTexts();
        }
        EXPECT_EQ(box.lines, c.after);
    }
}

// printMemo only queues the text; the box changes when the main thread runs the queue. The folder
// argument decides whether the text is meant for the box at all.
TEST_F(LogLinesTest, PrintMemoChangesNothingBeforeTheMainThreadRunsAndNothingForAFolder) {
    TLibFunctions::printMemo("queued", "", false);
    EXPECT_TRUE(box.lines.empty());
    ApplyQueuedTexts();
    EXPECT_EQ(box.lines, (std::vector<std::string>{"queued"}));

    // A folder name keeps a printMemo text out of the box. PrintLogs differs: its lines with a
    // folder still reach the box, as the log service test shows.
    TLibFunctions::printMemo("for a file only", "Audit", false);
    ApplyQueuedTexts();
    EXPECT_EQ(box.lines, (std::vector<std::string>{"queued"}));
}

TEST_F(LogLinesTest, PrintMemoWithoutABoxQueuesNothing) {
    // The box is looked for when printMemo is called and not only when the text is applied, so a
    // text sent while there is none is lost even if a box is registered before the queue runs.
    TLibFunctions::SetLogBox(nullptr);
    EXPECT_FALSE(TLibFunctions::HasLogBox());
    TLibFunctions::printMemo("service mode", "", false);
    // A text queued now would show once a box exists.
    TLibFunctions::SetLogBox(&box);
    ApplyQueuedTexts();
    EXPECT_TRUE(box.lines.empty());
}

// The cut starts only above 1200 lines and goes down to 1000, so a full box is not trimmed again
// for each new line. Exactly 1200 lines are left alone.
TEST_F(LogLinesTest, ABoxOverTwelveHundredLinesIsCutToTheLastThousandInOneUpdate) {
    // Each line carries its own position, so the first line left after the cut shows how many were
    // removed.
    for (int i = 1; i <= 1199; ++i) box.lines.push_back("line " + std::to_string(i));
    TLibFunctions::printMemo("line 1200", "", false);
    ApplyQueuedTexts();
    EXPECT_EQ(box.lines.size(), 1200u);
    EXPECT_EQ(box.trims, 0);

    // This line bypasses printMemo, so the next text brings the box to 1202. The cut comes after
    // the append: 1000 lines remain, from 1202 - 1000 + 1 = 203 up to the new one. Cutting first
    // would have left 1001.
    box.lines.push_back("line 1201");
    TLibFunctions::printMemo("line 1202", "", false);
    ApplyQueuedTexts();
    ASSERT_EQ(box.lines.size(), 1000u);
    EXPECT_EQ(box.trims, 1);
    EXPECT_EQ(box.lines.front(), "line 203");
    EXPECT_EQ(box.lines.back(), "line 1202");
}

TEST_F(LogLinesTest, AFloodedBoxDropsTextsOverTwoHundredWaiting) {
    // Nothing is applied inside the loop, so the waiting count climbs to its limit. t0 to t199 are
    // accepted, and the five newest, t200 to t204, are dropped rather than the oldest.
    for (int i = 0; i < 205; ++i) TLibFunctions::printMemo("t" + std::to_string(i), "", false);
    ApplyQueuedTexts();
    ASSERT_EQ(box.lines.size(), 200u);
    EXPECT_EQ(box.lines.back(), "t199");

    // Once applied, the waiting count is back to zero and texts are shown again.
    TLibFunctions::printMemo("after", "", false);
    ApplyQueuedTexts();
    EXPECT_EQ(box.lines.back(), "after");
}

// Shown lines go to the box and to the local log service, whose address the settings give.
class LogServiceTest : public LogLinesTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so the box is registered and the numbering reset before any
        // line of these tests is sent.
        LogLinesTest::SetUp();
        testing_support::UsePlaces(dir);
        // Port and host are process-wide settings, so they are saved before being overwritten and
        // put back in TearDown.
        savedPort = TServerSettings::LogServicePort;
        savedHost = TServerSettings::LogServiceHost;
        TServerSettings::LogServiceHost = "127.0.0.1";
        TServerSettings::LogServicePort = service.Port();
    }
    void TearDown() override {
        // Jobs of the log pool post to the service and offer lines to the box. They must finish
        // while the service, the settings and the box are all still in place.
        horse::TWorkerPools::Pool("log").WaitIdle();
        TServerSettings::LogServicePort = savedPort;
        TServerSettings::LogServiceHost = savedHost;
        // Comes last, because it applies the texts those jobs queued and only then takes the box
        // away.
        LogLinesTest::TearDown();
    }

    // The entry the service received for a line whose items contain `marker`.
    nlohmann::json ReceivedEntry(const std::string& marker) {
        // Waits for one request that has both the log path and the marker. The marker matters when
        // a test sends more than one line, since their entries all arrive at the same path.
        auto found = service.WaitFor(1, [&marker](const TRecordedRequest& r) {
            return r.path == "/nimbrel/logs" && r.body.find(marker) != std::string::npos;
        });
        if (found.empty()) {
            ADD_FAILURE() << "the log service received no line with " << marker;
            // An empty object lets the caller's value() calls return their defaults, so its checks
            // fail normally. On a null value they would throw.
            return nlohmann::json::object();
        }
        return nlohmann::json::parse(found.front().body);
    }

    TTempDir dir;
    TFakeHttpPeer service;
    int savedPort = 0;
    std::string savedHost;
};

TEST_F(LogServiceTest, AShownLineGoesToTheDailyFileOfTheLogFolderAndToTheBox) {
    TLibFunctions::PrintLogs(Tlogs{"[Tserver.initialize:]", "start-marker"}, true);
    auto entry = ReceivedEntry("start-marker");
    EXPECT_EQ(entry.value("FILENAME", ""), TLibFunctions::DefaultLogFileName() + "3");
    // The first check would hold for any name DefaultLogFileName returned, so the name itself is
    // pinned here to the log folder and today's date.
    EXPECT_EQ(TLibFunctions::DefaultLogFileName(),
              dir.Path() + "log/NIMBREL_PYX_" + TBrFormat::FormatDateTime("ddmmyyyy", TBrFormat::Now()) + ".log");
    EXPECT_EQ(entry.value("TITLE", ""), "log");
    // The default -1 keeps a missing STATUS from passing as the expected 0.
    EXPECT_EQ(entry.value("STATUS", -1), 0);
    const std::string line = entry.value("CONTENT", "");
    auto p = Parse(line);
    EXPECT_EQ(p.number, 1);
    EXPECT_EQ(p.items, "[Tserver.initialize:] start-marker ");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "log"));

    // The job offered the line to the box before it posted it.
    ApplyQueuedTexts();
    // Box and service get the same text with the same number, so the line is built once and
    // shared. Building it for each would have used up number 2.
    EXPECT_EQ(box.lines, (std::vector<std::string>{line}));
}

TEST_F(LogServiceTest, AFolderAndFileNameOfTheCallerAreUsedAndTheLineIsStillShown) {
    // The folder written as a literal, as callers do, for a text item and for a list of items.
    TLibFunctions::PrintLogs(std::string("audit-marker-1 refused"), "Audit", "log.log", false);
    // Waiting for the first entry before the second line is sent fixes the order of the two lines
    // in the box.
    auto first = ReceivedEntry("audit-marker-1");
    EXPECT_EQ(first.value("FILENAME", ""), dir.Path() + "Audit/log.log3");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "Audit"));

    TLibFunctions::PrintLogs(Tlogs{"[TAudit.send:]", "audit-marker-2"}, "Audit", "log.log", false);
    auto second = ReceivedEntry("audit-marker-2");
    EXPECT_EQ(second.value("FILENAME", ""), dir.Path() + "Audit/log.log3");

    ApplyQueuedTexts();
    // The last argument is false in both calls, yet the lines are shown. In the form of PrintLogs
    // without a folder, false hides the line.
    EXPECT_EQ(box.lines, (std::vector<std::string>{first.value("CONTENT", ""), second.value("CONTENT", "")}));
}

// ---- client address ----

struct TClientIPCase {
    const char* name;
    // A map adds the headers in name order, not in the order written in the case, so the result
    // has to come from the rank of the sources and not from which header was added first.
    std::map<std::string, std::string> headers;
    // The address of the connection itself, used only when no header gives a value that is not
    // blank.
    std::string remoteAddr;
    std::string expected;
};

TEST(ClientIP, TakesTheFirstNonBlankSourceInOrder) {
    const std::vector<TClientIPCase> cases = {
        {"client ip first, trimmed", {{"HTTP_CLIENT_IP", " 1.1.1.1 "}, {"HTTP_X_FORWARDED_FOR", "2.2.2.2"}}, "9.9.9.9",
         "1.1.1.1"},
        {"blank client ip falls through", {{"HTTP_CLIENT_IP", "   "}, {"HTTP_X_FORWARDED_FOR", "2.2.2.2"}}, "9.9.9.9",
         "2.2.2.2"},
        {"first non-blank element of the forwarded list", {{"HTTP_X_FORWARDED_FOR", " , 10.0.0.2 , 10.0.0.3"}}, "",
         "10.0.0.2"},
        {"forwarded list before x-forwarded-for",
         {{"HTTP_X_FORWARDED_FOR", "2.2.2.2"}, {"X-Forwarded-For", "3.3.3.3"}}, "", "2.2.2.2"},
        {"a list of blanks falls through to x-forwarded-for",
         {{"HTTP_X_FORWARDED_FOR", " , ,"}, {"X-Forwarded-For", "10.0.0.9, 10.0.0.1"}}, "", "10.0.0.9"},
        {"x-forwarded-for before the single-value headers",
         {{"x-forwarded-for", "3.3.3.3"}, {"HTTP_X_FORWARDED", "4.4.4.4"}}, "", "3.3.3.3"},
        {"single-value headers are taken whole", {{"HTTP_X_FORWARDED", " 4.4.4.4, 5.5.5.5 "}}, "", "4.4.4.4, 5.5.5.5"},
        {"cluster client ip before forwarded-for",
         {{"HTTP_X_CLUSTER_CLIENT_IP", "5.5.5.5"}, {"HTTP_FORWARDED_FOR", "6.6.6.6"}}, "", "5.5.5.5"},
        {"forwarded-for before forwarded", {{"HTTP_FORWARDED_FOR", "6.6.6.6"}, {"HTTP_FORWARDED", "7.7.7.7"}}, "",
         "6.6.6.6"},
        {"forwarded before remote_addr", {{"HTTP_FORWARDED", "7.7.7.7"}, {"REMOTE_ADDR", "8.8.8.8"}}, "", "7.7.7.7"},
        {"remote_addr header before the connection", {{"REMOTE_ADDR", "8.8.8.8"}}, "9.9.9.9", "8.8.8.8"},
        {"a blank remote_addr falls through to the connection", {{"REMOTE_ADDR", "   "}}, "9.9.9.9", "9.9.9.9"},
        {"nothing at all", {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new request for each case, so headers of an earlier one cannot supply the answer.
        THorseRequest req;
        req.Init(horse::TMethodType::mtGet, "GET", "/x", "", c.remoteAddr, 40000);
        for (const auto& [k, v] : c.headers) req.Headers().AddOrSetValue(k, v);
        EXPECT_EQ(TLibFunctions::ClientIP(req), c.expected);
    }
}

// The check is on the beginning, so a boundary after "multipart/form-data" does no harm, while the
// shorter "multipart/form" is refused.
TEST(IsMultiPartForm, LooksAtTheBeginningOfTheContentTypeWithoutRegardToCase) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"multipart/form-data", true},
        {"Multipart/Form-Data; boundary=----xyz", true},
        {"MULTIPART/FORM-DATA;boundary=a", true},
        {"application/json", false},
        {"multipart/mixed; boundary=a", false},
        {"multipart/form", false},
        {"", false},
    };
    for (const auto& [contentType, expected] : cases) {
        SCOPED_TRACE(contentType);
        THorseRequest req;
        // The empty case leaves the header out altogether, so it covers a request that has no
        // content type.
        if (!contentType.empty()) req.Headers().AddOrSetValue("content-type", contentType);
        EXPECT_EQ(TLibFunctions::isMultiPartForm(req), expected);
    }
}

// ---- request values ----

TEST(RequestValues, ReadWriteAndEmptyThePartsOfALiveRequest) {
    THorseRequest req;
    req.Init(horse::TMethodType::mtGet, "GET", "/api/x/7", "Page=2", "127.0.0.1", 1);
    req.Query().AddOrSetValue("Page", "2");
    req.Headers().AddOrSetValue("X-Token", "abc");
    req.Params().AddOrSetValue("id", "7");
    // The reference stands for the request without copying it: what setRequest writes through it
    // is read back from `req` below.
    TRequestRef ref(req);

    // The old text would show if a call returned true without writing the value.
    std::string v = "stale";
    EXPECT_TRUE(TLibFunctions::getRequest(ref, TTypeRequest::trQuery, "Page", v));
    EXPECT_EQ(v, "2");
    EXPECT_TRUE(TLibFunctions::getRequest(ref, TTypeRequest::trHeader, "x-token", v)) << "headers ignore case";
    EXPECT_EQ(v, "abc");
    EXPECT_TRUE(TLibFunctions::getRequest(ref, TTypeRequest::trParams, "id", v));
    EXPECT_EQ(v, "7");
    v = "stale";
    // A name that is not found gives false and also empties the value. Without a request at all,
    // the value is left as it was.
    EXPECT_FALSE(TLibFunctions::getRequest(ref, TTypeRequest::trQuery, "missing", v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(TLibFunctions::getRequest(ref, TTypeRequest::trParams, "Page", v)) << "only the route parameters are searched";

    TLibFunctions::setRequest(ref, TTypeRequest::trQuery, "Page", "3");
    TLibFunctions::setRequest(ref, TTypeRequest::trHeader, "idusuario", "12");
    EXPECT_EQ(req.Query().Get("Page"), "3");
    EXPECT_EQ(req.Headers().Get("IDUSUARIO"), "12");

    TLibFunctions::clearRequest(ref, TTypeRequest::trParams);
    EXPECT_FALSE(TLibFunctions::getRequest(ref, TTypeRequest::trParams, "id", v));
    EXPECT_EQ(req.Params().Count(), 0u);
    EXPECT_EQ(req.Query().Count(), 1u) << "other parts are kept";
    // X-Token and the idusuario written above. Page was overwritten and not added again, which is
    // why the query still counts one.
    EXPECT_EQ(req.Headers().Count(), 2u);
}

TEST(RequestValues, ReadWriteAndEmptyThePartsOfASnapshotByLowerCaseNames) {
    THorseRequest req;
    req.Init(horse::TMethodType::mtPost, "POST", "/api/x", "", "127.0.0.1", 1);
    req.Headers().AddOrSetValue("Prefix-User", "maria");
    req.Query().AddOrSetValue("Ano", "2024");
    // The snapshot takes its own copy of the parts and stores the names in lower case. Its lookup
    // is exact, so "Prefix-User" misses although the live request would find it.
    TRequestContent snap(&req);
    TRequestRef ref(snap);

    std::string v;
    EXPECT_TRUE(TLibFunctions::getRequest(ref, TTypeRequest::trHeader, "prefix-user", v));
    EXPECT_EQ(v, "maria");
    EXPECT_FALSE(TLibFunctions::getRequest(ref, TTypeRequest::trHeader, "Prefix-User", v));
    EXPECT_EQ(v, "");
    EXPECT_TRUE(TLibFunctions::getRequest(ref, TTypeRequest::trQuery, "ano", v));
    EXPECT_EQ(v, "2024");

    TLibFunctions::setRequest(ref, TTypeRequest::trHeader, "entidade", "5");
    EXPECT_TRUE(TLibFunctions::getRequest(ref, TTypeRequest::trHeader, "entidade", v));
    EXPECT_EQ(v, "5");
    EXPECT_FALSE(req.Headers().ContainsKey("entidade")) << "the snapshot is written, not the live request";

    TLibFunctions::clearRequest(ref, TTypeRequest::trQuery);
    EXPECT_TRUE(snap.query.empty());
    EXPECT_FALSE(TLibFunctions::getRequest(ref, TTypeRequest::trQuery, "ano", v));
    // Clearing the query leaves the header part alone: prefix-user from the request and the
    // entidade written afterwards.
    EXPECT_EQ(snap.header.size(), 2u);
}

TEST(RequestValues, NoRequestGivesFalseAndLeavesTheValueAlone) {
    TRequestRef none;
    std::string v = "kept";
    EXPECT_FALSE(TLibFunctions::getRequest(none, TTypeRequest::trHeader, "x", v));
    EXPECT_EQ(v, "kept");
    // With no request there is nothing to write or empty, and both calls must simply return.
    TLibFunctions::setRequest(none, TTypeRequest::trHeader, "x", "y");
    TLibFunctions::clearRequest(none, TTypeRequest::trQuery);
    // nullptr converts to the same empty reference, so a caller without a request can pass it
    // directly.
    EXPECT_FALSE(TLibFunctions::getRequest(nullptr, TTypeRequest::trQuery, "x", v));
    EXPECT_EQ(v, "kept");
}

}  // namespace
