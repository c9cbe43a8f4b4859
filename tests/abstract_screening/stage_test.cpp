/*
 * Drives the abstract-screening commands against a project built in a temporary folder, then
 * checks the replies, the database rows and the exported files. A project is made first, then
 * decisions are recorded one by one, because later answers depend on earlier ones: the relevance
 * order, the undo steps and the reading positions all follow from the sequence of calls. Most
 * steps go through call_command with JSON arguments; the kill test calls decide_paper directly in
 * a child process. Some tests read dataset.db with SQL, so that stored state is checked apart from
 * what the commands report.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "commands/abstract_screening/stage.h"
#include "screening/screening_project.h"
#include "sources/source.h"
#include "support/temp_dir.h"

namespace {

// The title goes into the project's own rows, while the abstract is stored separately in
// paper_texts.
struct PaperWithText {
    std::string title;
    std::string abstract;
};

// A project whose papers carry abstracts, named paper-1, paper-2, ... in order.
std::string make_reading_project(const std::filesystem::path& folder, const std::vector<PaperWithText>& papers) {
    std::vector<TestPaper> rows;
    // Only the title passes through TestPaper. The abstract is added by the SQL below, once the
    // project and its database exist.
    for (const auto& paper : papers) rows.push_back({paper.title});
    std::string project = make_screening_project(folder, rows);
    Database database = *Database::open(folder / "dataset.db");
    Statement insert = *database.prepare(
        "INSERT INTO paper_texts(paper_id, abstract, author_keywords, index_keywords, original_record_json) "
        "VALUES (?1, ?2, NULL, NULL, '{}')");
    for (size_t i = 0; i < papers.size(); ++i) {
        // Ids count from one while the vector counts from zero, so papers[0] gets the text of
        // paper-1 and papers[6] that of paper-7. The tests name papers by these ids, so the order
        // of the input matters.
        EXPECT_TRUE(insert.execute("paper-" + std::to_string(i + 1), papers[i].abstract));
    }
    return project;
}

// Sends both optional fields even when unset, as JSON null. The reply comes back unjudged, so a
// test can check either a success or the wording of a refusal.
Reply decide(const std::string& project, const std::string& paper, const std::string& decision, Json reason = nullptr,
             Json note = nullptr) {
    return call_command("decide_paper", {{"projectPath", project}, {"paperId", paper}, {"decision", decision},
                                         {"reason", reason}, {"note", note}});
}

// The order is passed on as given, which lets a test send an unknown one and read the refusal.
Reply next_paper(const std::string& project, const std::string& order) {
    return call_command("next_paper_to_screen", {{"projectPath", project}, {"order", order}});
}

// Reads in binary mode so that the carriage returns in an RIS export reach the comparison
// unchanged. A file that can't be opened gives an empty string, which then fails the caller's
// search.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Hands back only the value and drops the reply's kind, so callers notice a failure through the
// fields they compare.
Json progress(const std::string& project) { return call_command("screening_progress", {{"projectPath", project}}).value; }

// The positions matter as much as the words. Paper-1 and paper-7 are the two mindfulness papers,
// with five unrelated ones between them, so after paper-1 and paper-2 are decided import order
// must offer paper-3 and relevance order paper-7. Several tests also rely on there being exactly
// seven papers.
std::vector<PaperWithText> teaching_papers() {
    // The includes share their words; the excludes are about something else.
    return {
        {"Mindfulness training for anxiety in students", "A randomised trial of mindfulness meditation for anxiety."},
        {"Corporate tax avoidance and audit fees", "Panel data on firms, tax planning and auditor pricing."},
        {"Dividend policy in emerging markets", "Payout ratios of listed firms and ownership structure."},
        {"Audit committee expertise and tax", "Board committees, audit quality and tax disclosures of firms."},
        {"Bank lending after monetary shocks", "Credit supply of banks and interest rate policy."},
        {"Inventory management in retail chains", "Stock levels, logistics and store demand forecasting."},
        {"Mindfulness meditation reduces anxiety", "Students in a randomised mindfulness trial reported less anxiety."},
    };
}

}  // namespace

// Relevance order puts the paper that shares the include's words first, while
// import order keeps the stored order.
TEST(AbstractScreening, RelevanceOrderLearnsFromDecisions) {
    TempDir dir;
    const std::string project = make_reading_project(dir.path() / "p.vantrel", teaching_papers());
    // With no decisions recorded, a request for relevance is answered in import order, and the
    // reply names the order really used rather than the one asked for.
    Reply before = next_paper(project, "relevance");
    ASSERT_EQ(before.kind, Reply::Kind::ok) << before.message;
    EXPECT_EQ(before.value["paperId"], "paper-1");
    EXPECT_EQ(before.value["order"], "import");  // nothing taught yet
    EXPECT_EQ(before.value["relevance"], nullptr);

    // One include and one exclude are enough here for the same request to be answered by
    // relevance.
    ASSERT_EQ(decide(project, "paper-1", "include").kind, Reply::Kind::ok);
    ASSERT_EQ(decide(project, "paper-2", "exclude").kind, Reply::Kind::ok);
    Reply taught = next_paper(project, "relevance");
    ASSERT_EQ(taught.kind, Reply::Kind::ok) << taught.message;
    EXPECT_EQ(taught.value["paperId"], "paper-7");
    EXPECT_EQ(taught.value["order"], "relevance");
    // Only a lower bound is checked, so the exact score may shift without breaking the test.
    EXPECT_GT(taught.value["relevance"].get<double>(), 0.5);
    // Being offered a paper decides nothing: paper-7 was just proposed, yet import order still
    // starts at the first undecided paper, paper-3.
    EXPECT_EQ(next_paper(project, "import").value["paperId"], "paper-3");
    EXPECT_EQ(next_paper(project, "sideways").message, "The order must be relevance, import or random.");

    // Marks the five remaining papers. A maybe counts as screened and takes the paper out of the
    // queue, so 2 earlier decisions and 5 maybes give 7 of 7.
    for (int i = 3; i <= 7; ++i) ASSERT_EQ(decide(project, "paper-" + std::to_string(i), "maybe").kind, Reply::Kind::ok);
    EXPECT_EQ(next_paper(project, "relevance").value, nullptr);  // none left
    Json done = progress(project);
    EXPECT_EQ(done["total"], 7);
    EXPECT_EQ(done["screened"], 7);
    EXPECT_EQ(done["maybe"], 5);
}

// Every undo takes back one more change, oldest last, and the history keeps them all.
TEST(AbstractScreening, UndoGoesBackStepByStep) {
    TempDir dir;
    const std::string project = make_reading_project(dir.path() / "p.vantrel", teaching_papers());
    // Three changes on two papers, with paper-1 decided twice, so that undo has to restore an
    // earlier decision as well as remove one.
    ASSERT_EQ(decide(project, "paper-1", "include").kind, Reply::Kind::ok);
    ASSERT_EQ(decide(project, "paper-2", "exclude", "Wrong population").kind, Reply::Kind::ok);
    ASSERT_EQ(decide(project, "paper-1", "exclude", nullptr, "on second thought").kind, Reply::Kind::ok);
    // Reads the table itself rather than asking a command. A missing note is turned into empty
    // text, and sorting by paper id keeps the comparison independent of the order of decisions.
    auto current = [&] {
        return database_rows(dir.path() / "p.vantrel" / "dataset.db",
                             "SELECT paper_id, decision, COALESCE(note, '') FROM abstract_decisions ORDER BY paper_id");
    };
    using Rows = std::vector<std::vector<std::string>>;
    // Three decisions leave two rows: the second decision on paper-1 replaced its first.
    EXPECT_EQ(current(), (Rows{{"paper-1", "exclude", "on second thought"}, {"paper-2", "exclude", ""}}));

    auto undo = [&] { return call_command("undo_paper_decision", {{"projectPath", project}}); };
    Reply first = undo();
    ASSERT_EQ(first.kind, Reply::Kind::ok) << first.message;
    // Counts the steps still available: three decisions less the one just taken back. Paper-1
    // returns to include and loses the note that came with the exclusion.
    EXPECT_EQ(first.value["undoSteps"], 2);
    EXPECT_EQ(current(), (Rows{{"paper-1", "include", ""}, {"paper-2", "exclude", ""}}));
    // Takes back paper-2's exclusion. The first undo is not itself a change that can be undone,
    // otherwise this call would bring paper-1's exclusion back.
    ASSERT_EQ(undo().kind, Reply::Kind::ok);
    EXPECT_EQ(current(), (Rows{{"paper-1", "include", ""}}));
    // Reaches the very first decision. Nothing came before it, so the row disappears and the table
    // is empty.
    ASSERT_EQ(undo().kind, Reply::Kind::ok);
    EXPECT_EQ(current(), Rows{});
    EXPECT_EQ(undo().message, "There is no decision to take back.");

    // An undo is added to the history as a new entry holding the decision it restored: include
    // after the first undo, empty text after the last, when paper-1 was undecided again. The undo
    // of paper-2 does not show up here.
    Reply history = call_command("paper_decision_history", {{"projectPath", project}, {"paperId", "paper-1"}});
    ASSERT_EQ(history.kind, Reply::Kind::ok) << history.message;
    std::vector<std::pair<std::string, bool>> changes;
    for (const Json& change : history.value) changes.emplace_back(change["decision"], change["undo"]);
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, bool>>{
                           {"include", false}, {"exclude", false}, {"include", true}, {"", true}}));
}

// The answer is committed before decide_paper returns: a process killed right
// after answering loses nothing.
TEST(AbstractScreening, DecisionSurvivesKillRightAfterTheAnswer) {
    TempDir dir;
    const std::string project = make_reading_project(dir.path() / "p.vantrel", teaching_papers());
    // The decision is made in a child process so that the parent outlives the kill and can inspect
    // the database afterwards.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 1 tells the parent that the decision itself was refused. _exit is used because
        // the child holds copies of the parent's objects, and their destructors and exit handlers
        // must not run twice.
        if (!decide_paper(project, "paper-3", "exclude", "Not empirical", "kill test")) _exit(1);
        // SIGKILL can't be caught, so no destructor or exit handler gets a chance to finish a
        // pending write.
        kill(getpid(), SIGKILL);
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only death by SIGKILL passes. Either exit code, 1 or 2, means the child never got as far as
    // the case under test.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The inner joins return a row only if the decision, its event and its reason were all stored,
    // so a partly saved change would give an empty result. The reading position is 1 because this
    // was the first decision, although the paper is the third in the project.
    EXPECT_EQ(database_rows(dir.path() / "p.vantrel" / "dataset.db",
                            "SELECT d.paper_id, d.decision, r.label, d.note, e.reading_position "
                            "FROM abstract_decisions d JOIN abstract_decision_events e ON e.id = d.event_id "
                            "JOIN abstract_exclusion_reasons r ON r.id = d.reason_id"),
              (std::vector<std::vector<std::string>>{{"paper-3", "exclude", "Not empirical", "kill test", "1"}}));
    EXPECT_EQ(progress(project)["excluded"], 1);
}

// Reasons are added, renamed and ordered; decisions keep pointing at the
// renamed reason; bad names and unknown reasons are refused in words.
TEST(AbstractScreening, ExclusionReasonList) {
    TempDir dir;
    const std::string project = make_reading_project(dir.path() / "p.vantrel", teaching_papers());
    // Works on the replies to list, add and move alike, since each answers with the whole list in
    // its current order.
    auto labels = [](const Reply& reply) {
        std::vector<std::string> out;
        for (const Json& reason : reply.value) out.push_back(reason["label"]);
        return out;
    };
    Reply listed = call_command("list_exclusion_reasons", {{"projectPath", project}});
    ASSERT_EQ(listed.kind, Reply::Kind::ok) << listed.message;
    EXPECT_EQ(labels(listed).front(), "Wrong population");
    // The number of built-in reasons is remembered instead of written down, so changing the
    // defaults leaves the later size check valid.
    const size_t defaults = listed.value.size();

    // The spaces around the label are removed before it is stored, and a new reason goes to the
    // end of the list.
    Reply added = call_command("add_exclusion_reason", {{"projectPath", project}, {"label", "  Duplicate study  "}});
    ASSERT_EQ(added.kind, Reply::Kind::ok) << added.message;
    EXPECT_EQ(labels(added).back(), "Duplicate study");
    // The last entry is the new reason. Its id is kept because moving and renaming address a
    // reason by id, which stays the same when its label or position changes.
    const int64_t id = added.value.back()["reasonId"];
    // Positions count from one, so 1 means the front. The size check that follows shows that the
    // reason was moved and not copied.
    Reply moved = call_command("move_exclusion_reason", {{"projectPath", project}, {"reasonId", id}, {"position", 1}});
    EXPECT_EQ(labels(moved).front(), "Duplicate study");
    EXPECT_EQ(moved.value.size(), defaults + 1);

    // A decision names its reason by label, but the renamed label appears in the progress count
    // below, so the decision follows the reason rather than keeping the text it was given.
    ASSERT_EQ(decide(project, "paper-2", "exclude", "Duplicate study").kind, Reply::Kind::ok);
    ASSERT_EQ(call_command("rename_exclusion_reason", {{"projectPath", project}, {"reasonId", id}, {"label", "Same study"}}).kind,
              Reply::Kind::ok);
    EXPECT_EQ(progress(project)["exclusionReasons"], Json::parse(R"([{"reason":"Same study","count":1}])"));

    EXPECT_EQ(call_command("add_exclusion_reason", {{"projectPath", project}, {"label", "Same study"}}).message,
              "There is already an exclusion reason named \"Same study\".");
    // A lone space is nothing once trimmed, so it counts as no name.
    EXPECT_EQ(call_command("add_exclusion_reason", {{"projectPath", project}, {"label", " "}}).message,
              "An exclusion reason needs a name.");
    EXPECT_EQ(decide(project, "paper-3", "exclude", "No such reason").message,
              "There is no exclusion reason named \"No such reason\".");
    // The reason exists at this point, so the refusal comes from pairing a reason with an include.
    EXPECT_EQ(decide(project, "paper-3", "include", "Same study").message, "Only an exclusion takes a reason.");
    EXPECT_EQ(decide(project, "paper-99", "include").message, "This paper is no longer in the project.");
    EXPECT_EQ(decide(project, "paper-3", "perhaps").message, "The decision must be include, exclude or maybe.");
}

// The log lists every change with its position in the reading order and
// whether the model had proposed the paper.
TEST(AbstractScreening, ScreeningLogCsv) {
    TempDir dir;
    const std::string project = make_reading_project(dir.path() / "p.vantrel", teaching_papers());
    ASSERT_EQ(decide(project, "paper-1", "include").kind, Reply::Kind::ok);
    ASSERT_EQ(decide(project, "paper-2", "exclude", "Wrong outcome", "firms, not people").kind, Reply::Kind::ok);
    // Asking for a paper by relevance just before deciding it is what makes its log row say it was
    // proposed by the model. Paper-1 and paper-2 were decided without asking, so theirs say no.
    ASSERT_EQ(next_paper(project, "relevance").value["paperId"], "paper-7");
    ASSERT_EQ(decide(project, "paper-7", "include").kind, Reply::Kind::ok);
    ASSERT_EQ(call_command("undo_paper_decision", {{"projectPath", project}}).kind, Reply::Kind::ok);

    const auto destination = dir.path() / "log.csv";
    Reply exported = call_command("export_screening_log", {{"projectPath", project}, {"destinationPath", destination.string()}});
    ASSERT_EQ(exported.kind, Reply::Kind::ok) << exported.message;
    // Counts the records without the header: three decisions and one undo.
    EXPECT_EQ(exported.value, 4);
    std::ifstream in(destination);
    std::stringstream text;
    text << in.rdbuf();
    std::string csv = text.str();
    // The times vary; everything else is fixed.
    std::string without_times;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        // Finds the time by the comma before it and the first digits of its year, which works
        // because no title or note in this test contains that sequence. The comma is kept and the
        // text up to the next comma becomes TIME.
        size_t time = line.find(",20");
        if (time != std::string::npos) line.replace(time + 1, line.find(',', time + 1) - time - 1, "TIME");
        without_times += line + "\n";
    }
    // The note with a comma must come out quoted. The undo has its own row, with no decision and
    // no reading position, and the decision it took back stays listed above it.
    EXPECT_EQ(without_times,
              "Paper id,Title,Decision,Exclusion reason,Note,Time,Position in the order,Proposed by the model,Undo\n"
              "paper-1,Mindfulness training for anxiety in students,include,,,TIME,1,no,no\n"
              "paper-2,Corporate tax avoidance and audit fees,exclude,Wrong outcome,\"firms, not people\",TIME,2,no,no\n"
              "paper-7,Mindfulness meditation reduces anxiety,include,,,TIME,3,yes,no\n"
              "paper-7,Mindfulness meditation reduces anxiety,,,,TIME,,no,yes\n");
    // The file from the first export is still there, so a second export to the same path is
    // refused instead of overwriting it.
    EXPECT_EQ(call_command("export_screening_log", {{"projectPath", project}, {"destinationPath", destination.string()}}).message,
              "Choose a new filename for this export.");
}

// The dataset exports carry each paper's title and abstract decision, its
// exclusion reason and note: as three columns in CSV and XLSX, as notes in RIS
// and BibTeX.
TEST(AbstractScreening, DatasetExportsCarryTheDecisions) {
    TempDir dir;
    const std::string project = make_reading_project(dir.path() / "p.vantrel", teaching_papers());
    // One paper for each decision and four left undecided, so that filled and blank cells are both
    // covered.
    ASSERT_EQ(decide(project, "paper-1", "include", nullptr, "clear fit").kind, Reply::Kind::ok);
    ASSERT_EQ(decide(project, "paper-2", "exclude", "Wrong outcome", "firms, not people").kind, Reply::Kind::ok);
    ASSERT_EQ(decide(project, "paper-3", "maybe").kind, Reply::Kind::ok);
    // Rankings and the original record are switched off to keep the set of columns fixed. The
    // check is an EXPECT because gtest's ASSERT macros can't be used in a function that returns a
    // value.
    auto export_to = [&](const std::string& command, const std::string& name) {
        Reply reply = call_command(command, {{"projectPath", project}, {"destinationPath", (dir.path() / name).string()},
                                             {"includeRankings", false}, {"includeOriginal", false},
                                             {"includeTitleAbstract", true}});
        EXPECT_EQ(reply.kind, Reply::Kind::ok) << command << ": " << reply.message;
        return dir.path() / name;
    };

    using Cells = std::vector<std::string>;
    // Both formats are read back through open_source, so one set of checks on cells serves CSV and
    // XLSX.
    for (const auto& [command, name] : {std::pair{"export_dataset_csv", "papers.csv"}, std::pair{"export_dataset_xlsx", "papers.xlsx"}}) {
        auto source = open_source(export_to(command, name));
        ASSERT_TRUE(source) << name;
        const Cells headers = source->headers();
        // Seven other columns come first; the decision columns must be the last three, which is
        // why the cells are taken from the end.
        ASSERT_EQ(headers.size(), 10u) << name;
        EXPECT_EQ(Cells(headers.end() - 3, headers.end()), (Cells{"Title/abstract decision", "Exclusion reason", "Note"}));
        std::vector<Cells> decisions;
        SourceRow row;
        while (true) {
            // The result has two layers: an empty one is a read error, while one holding false
            // means the rows have run out.
            auto more = source->next_row(row);
            ASSERT_TRUE(more) << name;
            if (!*more) break;
            row.cells.resize(headers.size());  // a sheet's row stops at its last value
            decisions.emplace_back(row.cells.end() - 3, row.cells.end());
            // The row object is reused, so it is emptied before the next paper is read into it.
            row.cells.clear();
        }
        // Undecided papers are exported too, so all seven rows must be present.
        ASSERT_EQ(decisions.size(), 7u) << name;
        // The exports write included and excluded where the command takes include and exclude;
        // maybe is the same in both.
        EXPECT_EQ(decisions[0], (Cells{"included", "", "clear fit"})) << name;
        EXPECT_EQ(decisions[1], (Cells{"excluded", "Wrong outcome", "firms, not people"})) << name;
        EXPECT_EQ(decisions[2], (Cells{"maybe", "", ""})) << name;
        EXPECT_EQ(decisions[3], (Cells{"", "", ""})) << name;
    }

    // RIS gets one N1 line for each of the three values, and its lines end in carriage return and
    // line feed.
    const std::string ris = read_text(export_to("export_dataset_ris", "papers.ris"));
    EXPECT_NE(ris.find("N1  - Title/abstract decision: excluded\r\nN1  - Exclusion reason: Wrong outcome\r\n"
                       "N1  - Note: firms, not people\r\n"),
              std::string::npos)
        << ris;
    // BibTeX joins the same three values into a single text, separated by semicolons.
    const std::string bibtex = read_text(export_to("export_dataset_bibtex", "papers.bib"));
    EXPECT_NE(bibtex.find("Title/abstract decision: excluded; Exclusion reason: Wrong outcome; Note: firms, not people"),
              std::string::npos)
        << bibtex;
}
