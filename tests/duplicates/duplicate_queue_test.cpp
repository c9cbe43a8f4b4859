/*
 * Drives the queue of possible duplicates through its commands, from an import that fills it to
 * the decisions that empty and refill it. A small CSV is committed to a project in a temporary
 * folder, pairs are listed, and their paper ids are sent back to confirm, dismiss or restore them.
 * After a decision the tests read the reply and often the project's database too, since papers,
 * ledger, import counts and screening results have to change together. The commit must come first,
 * because it creates the project and finds the pairs.
 */
#include "support/database_rows.h"
#include "commands/duplicates/queue.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "host/command_table.h"
#include "journals/matching.h"
#include "support/temp_dir.h"

namespace {

// Going through the command table by name puts the argument names and the wording of refusals
// under test along with the work itself.
Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

// Each cell comes back as text, so numbers and SQL truth values are compared as strings such as
// "4" or "0".
std::vector<std::vector<std::string>> query(const std::filesystem::path& db, const std::string& sql) {
    return database_rows(db, sql);
}

// Two pairs the automatic rule keeps apart: one title with and without a DOI, and a bracketed note.
constexpr std::string_view kSource =
    "Title,Authors,Year,Source title,DOI,Volume,Pages,Abstract\n"
    "Platform work and its discontents,\"Smith, J.\",2020,Work Studies,,,,First abstract\n"
    "Current aspects of uremic syndrome in children,\"Brumariu, O.\",2003,Rev Med,,107,253-260,\n"
    "Platform Work and Its Discontents,\"Smith, John\",2020,Work Studies,10.1000/PW,,,Second abstract\n"
    "[Current aspects of uremic syndrome in children]. [Review] [Romanian],\"Brumariu, O.\",2003,Rev Med,,107,253,\n"
    "Something else entirely,\"Other, A.\",2020,Elsewhere,,,,\n";

// Gives each test its own project with five papers and two open pairs. Source rows count the CSV
// header as row 1, so the records are rows 2 to 6. Rows 2 and 4 share the platform title, rows 3
// and 5 the uremic one, and row 6 matches nothing and acts as a control.
class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        // The matching level is a global that another test in the same process may have changed,
        // so it is set before the import that depends on it.
        TITLE_MATCHING = 1;
        auto source = dir.write("records.csv", kSource);
        Reply committed = call("commit_import", {{"sourcePath", source.string()}, {"projectPath", project.string()}});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // project that was not created.
        ASSERT_EQ(committed.kind, Reply::Kind::ok) << committed.message;
    }
    // Returns the open pairs, best first: in a fresh project index 0 is rows 3 and 5, and index 1
    // is rows 2 and 4. The check is an EXPECT because the fatal ASSERT form cannot be used in a
    // function that returns a value.
    Json list() {
        Reply listed = call("list_possible_duplicates", {{"projectPath", project.string()}});
        EXPECT_EQ(listed.kind, Reply::Kind::ok) << listed.message;
        return listed.value;
    }
    // Sends the two paper ids and nothing else, so a confirmation made this way keeps the default
    // record. The pair may come from an earlier listing, which is how a test can decide on one
    // that has since left the queue.
    Reply decide(const std::string& command, const Json& pair) {
        return call(command, {{"projectPath", project.string()},
                              {"firstPaperId", pair["first"]["paperId"]},
                              {"secondPaperId", pair["second"]["paperId"]}});
    }
    // Confirms the pair keeping its earlier record, whichever the default would keep.
    Reply confirm_keeping_first(const Json& pair) {
        // For rows 2 and 4 the default would keep row 4, which has the DOI. Tests that expect row
        // 4 to leave the papers have to name row 2 as the one to keep.
        return call("confirm_duplicate", {{"projectPath", project.string()},
                                          {"firstPaperId", pair["first"]["paperId"]},
                                          {"secondPaperId", pair["second"]["paperId"]},
                                          {"keepPaperId", pair["first"]["paperId"]}});
    }

    // Members are initialised in the order they are declared: the folder must exist before the
    // project path is built from it, and that path before the database path.
    TempDir dir;
    std::filesystem::path project = dir.path() / "Review.vantrel";
    std::filesystem::path db = project / "dataset.db";
};

}  // namespace

TEST_F(Queue, CommitFindsThePairsBestFirstWithBothRecords) {
    Json pairs = list();
    ASSERT_EQ(pairs.size(), 2u) << pairs.dump();
    // The second title matches once "[Review] [Romanian]" and the brackets round the title itself
    // are ignored. The pages count as the same although one record has 253-260 and the other 253.
    EXPECT_EQ(pairs[0]["reasons"],
              "Same title once bracketed notes are set aside and year; same first author, volume and pages");
    EXPECT_EQ(pairs[0]["likely"], true);
    EXPECT_EQ(pairs[0]["first"]["sourceRow"], 3);
    EXPECT_EQ(pairs[0]["second"]["sourceRow"], 5);
    EXPECT_EQ(pairs[1]["reasons"], "Same title and year; only one has a DOI; same first author");
    EXPECT_EQ(pairs[0]["keep"], "first");   // neither has a DOI, nor more fields
    EXPECT_EQ(pairs[1]["keep"], "second");  // the later one has the DOI
    // Comparing the whole record as text makes an added or lost field fail, not just a wrong
    // value. The paper id is made by the import, so it is copied from the reply. The DOI was
    // written 10.1000/PW in the source and is expected in lower case.
    EXPECT_EQ(dump_json(pairs[1]["second"]),
              dump_json(Json{{"paperId", pairs[1]["second"]["paperId"]},
                             {"title", "Platform Work and Its Discontents"},
                             {"authors", "Smith, John"},
                             {"year", 2020},
                             {"journal", "Work Studies"},
                             {"doi", "10.1000/pw"},
                             {"fileName", "records.csv"},
                             {"sourceRow", 4}}));
}

TEST_F(Queue, ConfirmMovesTheLaterPaperIntoTheLedgerWhole) {
    // The pair is copied out before the decision, since a confirmed pair leaves the list and its
    // ids are needed again below.
    Json pair = list()[1];
    Reply confirmed = confirm_keeping_first(pair);
    ASSERT_EQ(confirmed.kind, Reply::Kind::ok) << confirmed.message;
    // The answer is the number of pairs still waiting: two less the one just confirmed.
    EXPECT_EQ(confirmed.value, 1);

    EXPECT_EQ(query(db, "SELECT COUNT(*) FROM papers WHERE source_row = 4"), (std::vector<std::vector<std::string>>{{"0"}}));
    // Five records were imported, so moving one to the ledger must leave 4 counted and 1 skipped.
    // The two figures still add up to the size of the source.
    EXPECT_EQ(query(db, "SELECT record_count, duplicates_skipped FROM imports"),
              (std::vector<std::vector<std::string>>{{"4", "1"}}));
    auto ledger = query(db, "SELECT source_row, title, doi, matched_on, kept_paper_id, record_json FROM import_duplicates");
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0][0], "4");
    EXPECT_EQ(ledger[0][1], "Platform Work and Its Discontents");
    EXPECT_EQ(ledger[0][2], "10.1000/pw");
    EXPECT_EQ(ledger[0][3], "Confirmed by reviewer");
    EXPECT_EQ(ledger[0][4], pair["first"]["paperId"]);
    // The ledger row carries the paper as JSON, including the original record under the source's
    // own column names. The abstract has no ledger column in this query, so it is checked there.
    auto whole = parse_json(ledger[0][5]);
    ASSERT_TRUE(whole) << ledger[0][5];
    EXPECT_EQ((*whole)["authorsRaw"], "Smith, John");
    EXPECT_EQ((*whole)["originalRecord"]["Abstract"], "Second abstract");

    // The project's counts include it; the pair cannot be decided twice.
    Reply opened = call("open_project", {{"projectPath", project.string()}});
    ASSERT_EQ(opened.kind, Reply::Kind::ok) << opened.message;
    EXPECT_EQ(opened.value["project"]["duplicatesSkipped"], 1);
    EXPECT_EQ(opened.value["dataset"]["totalRecords"], 4);
    Reply again = decide("confirm_duplicate", pair);
    EXPECT_EQ(again.message, "That possible duplicate could not be found.");
    EXPECT_EQ(opened.value["project"]["reviewerDuplicates"], 1);
}

// The record kept by default is the one with a DOI; it takes what it lacks from
// the other, the ledger says what it took, and a restore puts both back as they
// were. The reviewer may keep the other one instead.
TEST(QueueKeep, ConfirmKeepsTheBetterRecordFillsWhatItLacksAndARestorePutsBothBack) {
    TITLE_MATCHING = 1;
    TempDir dir;
    const auto project = dir.path() / "Snags.vantrel";
    const auto db = project / "dataset.db";
    auto source = dir.write("snags.csv",
                            "Title,Authors,Year,Source title,DOI,ISSN,Cited by\n"
                            "Snag use by foraging woodpeckers,\"Tingley M.W.\",2016,Forest Ecology and Management,,0378-1127,12\n"
                            "Snag use by foraging woodpeckers,\"Tingley, Morgan W.\",,,10.1000/snag,,\n");
    ASSERT_EQ(call("commit_import", {{"sourcePath", source.string()}, {"projectPath", project.string()}}).kind, Reply::Kind::ok);
    Json pairs = call("list_possible_duplicates", {{"projectPath", project.string()}}).value;
    ASSERT_EQ(pairs.size(), 1u) << pairs.dump();
    const Json& pair = pairs[0];
    // A DOI outweighs the number of filled fields: row 2 has six of the seven columns and row 3
    // only three, yet row 3 is the default.
    EXPECT_EQ(pair["keep"], "second");
    // The checks below address these columns by position: 0 is the source row, 2 the authors, 3
    // the year, 4 the journal, 5 the DOI, 6 the ISSN and 7 the citations. The left join keeps a
    // paper in the result even if it has no text row. Ordering by source row makes results from
    // before and after a restore comparable as a whole.
    const std::string rows = "SELECT p.source_row, p.title, p.authors_raw, p.publication_year, p.source_title, p.doi, "
                             "p.issn, p.citation_count, p.document_type, p.language, t.abstract, t.original_record_json "
                             "FROM papers p LEFT JOIN paper_texts t ON t.paper_id = p.id ORDER BY p.source_row";
    const auto before = query(db, rows);
    ASSERT_EQ(before.size(), 2u);
    // With no keepPaperId the command falls back to its default. The same arguments serve the
    // restores, which name just the pair, whichever record was kept.
    const Json args = {{"projectPath", project.string()},
                       {"firstPaperId", pair["first"]["paperId"]},
                       {"secondPaperId", pair["second"]["paperId"]}};

    ASSERT_EQ(call("confirm_duplicate", args).kind, Reply::Kind::ok);
    // The row with the DOI stays, with the year, journal, ISSN and citations of the other.
    auto kept = query(db, rows);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0], "3");
    EXPECT_EQ(kept[0][5], before[1][5]);
    // These are the four values row 3 lacked, so they must now equal those of row 2.
    for (size_t column : {3u, 4u, 6u, 7u}) EXPECT_EQ(kept[0][column], before[0][column]) << column;
    EXPECT_EQ(kept[0][2], before[1][2]);  // the authors it had are its own
    // The keptBefore object inside the logged record lists the fields that were filled in the kept
    // paper. A restore needs this to tell borrowed values from the paper's own, so the size is
    // checked too: a fifth entry would mean a field was recorded that had not been filled.
    auto ledger = query(db, "SELECT source_row, kept_paper_id, json_extract(record_json, '$.keptBefore') FROM import_duplicates");
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0][0], "2");
    EXPECT_EQ(ledger[0][1], pair["second"]["paperId"]);
    auto filled = parse_json(ledger[0][2]);
    ASSERT_TRUE(filled && filled->is_object()) << ledger[0][2];
    for (const char* field : {"publicationYear", "sourceTitle", "issn", "citationCount"}) EXPECT_TRUE(filled->contains(field)) << field;
    EXPECT_EQ(filled->size(), 4u) << ledger[0][2];

    // Taken back by its pair: both records exactly as they were.
    ASSERT_EQ(call("restore_confirmed_duplicate", args).kind, Reply::Kind::ok);
    // Equality over all selected columns shows two things at once: row 2 is back, and row 3 has
    // lost the year, journal, ISSN and citations it had borrowed.
    EXPECT_EQ(query(db, rows), before);

    // The reviewer keeps the earlier one: it takes the DOI.
    Json keep_first = args;
    // Reverses the choice on the same pair, which is open again after the restore. Row 2 now
    // survives, and the one value it lacked, the DOI, comes from row 3.
    keep_first["keepPaperId"] = pair["first"]["paperId"];
    ASSERT_EQ(call("confirm_duplicate", keep_first).kind, Reply::Kind::ok);
    kept = query(db, rows);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0], "2");
    EXPECT_EQ(kept[0][5], before[1][5]);
    ASSERT_EQ(call("restore_confirmed_duplicate", args).kind, Reply::Kind::ok);
    EXPECT_EQ(query(db, rows), before);

    // The pair was restored just above and is waiting again, so the refusal concerns the record to
    // keep and not a pair that cannot be found.
    Json stranger = args;
    stranger["keepPaperId"] = "another paper";
    EXPECT_EQ(call("confirm_duplicate", stranger).message, "Choose one of the two records of the pair to keep.");
}

TEST_F(Queue, DismissedPairNeverComesBack) {
    Json pair = list()[0];
    Reply dismissed = decide("dismiss_possible_duplicate", pair);
    ASSERT_EQ(dismissed.kind, Reply::Kind::ok) << dismissed.message;
    // One of the two pairs is left waiting.
    EXPECT_EQ(dismissed.value, 1);

    // Runs the search again over the same papers. It would match rows 3 and 5 once more, so a
    // count of 1 shows that the stored dismissal is respected.
    Reply found = call("find_possible_duplicates", {{"projectPath", project.string()}});
    ASSERT_EQ(found.kind, Reply::Kind::ok) << found.message;
    EXPECT_EQ(found.value, 1);
    Json left = list();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0]["second"]["paperId"], pair["second"]["paperId"]);
    // A dismissed pair is remembered, not deleted, so confirming it gets its own message instead
    // of "could not be found".
    EXPECT_EQ(decide("confirm_duplicate", pair).message, "That pair was already dismissed as not a duplicate.");
    // Dismissing says the records are different papers, so all five must still be there.
    EXPECT_EQ(query(db, "SELECT COUNT(*) FROM papers"), (std::vector<std::vector<std::string>>{{"5"}}));
}

TEST(QueueOpening, NoProjectIsRefusedInWords) {
    TempDir dir;
    Reply listed = call("list_possible_duplicates", {{"projectPath", (dir.path() / "none.vantrel").string()}});
    EXPECT_EQ(listed.kind, Reply::Kind::failure);
    EXPECT_EQ(listed.message, "Open a valid Vantrel project first.");
}

TEST_F(Queue, RestoringAConfirmedDuplicateGivesBackTheWholeRecord) {
    Json pair = list()[1];
    ASSERT_EQ(confirm_keeping_first(pair).kind, Reply::Kind::ok);
    // Taken while the paper is in the ledger and checked further down, so that the change made by
    // the restore is seen from both sides.
    const auto before = query(db, "SELECT record_count, duplicates_skipped FROM imports");

    Reply ledger = call("list_import_duplicates", {{"projectPath", project.string()}});
    ASSERT_EQ(ledger.kind, Reply::Kind::ok) << ledger.message;
    ASSERT_EQ(ledger.value.size(), 1u);
    EXPECT_EQ(ledger.value[0]["matchedOn"], "Confirmed by reviewer");
    EXPECT_EQ(ledger.value[0]["keptTitle"], "Platform work and its discontents");

    Reply restored = call("restore_duplicate", {{"projectPath", project.string()}, {"duplicateId", ledger.value[0]["id"]}});
    ASSERT_EQ(restored.kind, Reply::Kind::ok) << restored.message;
    // The DOI column holds the lower-case form while the original record keeps 10.1000/PW as it
    // was imported. Columns that were empty in the source come back in that record as empty
    // strings, and its keys are in alphabetical order.
    EXPECT_EQ(query(db, "SELECT source_row, title, authors_raw, doi, publication_year, t.abstract, t.original_record_json "
                        "FROM papers p JOIN paper_texts t ON t.paper_id = p.id WHERE source_row = 4"),
              (std::vector<std::vector<std::string>>{
                  {"4", "Platform Work and Its Discontents", "Smith, John", "10.1000/pw", "2020", "Second abstract",
                   R"({"Abstract":"Second abstract","Authors":"Smith, John","DOI":"10.1000/PW","Pages":"","Source title":"Work Studies","Title":"Platform Work and Its Discontents","Volume":"","Year":"2020"})"}}));
    EXPECT_EQ(before, (std::vector<std::vector<std::string>>{{"4", "1"}}));
    EXPECT_EQ(query(db, "SELECT record_count, duplicates_skipped FROM imports"),
              (std::vector<std::vector<std::string>>{{"5", "0"}}));
    // The paper is itself again, so its pair waits for a decision once more.
    Json pairs = list();
    ASSERT_EQ(pairs.size(), 2u);
    // The restored paper has the id it had before the confirmation, so references made to it
    // earlier still hold.
    EXPECT_EQ(pairs[1]["second"]["paperId"], pair["second"]["paperId"]);
}

// A confirmation is taken back by naming its pair: the paper returns and its pair waits again.
TEST_F(Queue, ConfirmationCanBeTakenBackByItsPair) {
    Json pair = list()[1];
    ASSERT_EQ(confirm_keeping_first(pair).kind, Reply::Kind::ok);
    Reply undone = decide("restore_confirmed_duplicate", pair);
    ASSERT_EQ(undone.kind, Reply::Kind::ok) << undone.message;
    // This restore answers with the number of ledger rows not yet restored, here none. It is not
    // the number of waiting pairs, which is back to two.
    EXPECT_EQ(undone.value, 0);
    EXPECT_EQ(list().size(), 2u);
    EXPECT_EQ(query(db, "SELECT record_count, duplicates_skipped FROM imports"),
              (std::vector<std::vector<std::string>>{{"5", "0"}}));
    // The ledger row stays after a restore, marked as used, so a second attempt is told so. The
    // other pair was not confirmed and has no ledger row, hence the different message.
    EXPECT_EQ(decide("restore_confirmed_duplicate", pair).message, "That record has already been restored.");
    EXPECT_EQ(decide("restore_confirmed_duplicate", list()[0]).message, "That duplicate record could not be found.");
}

// A paper confirmed as a duplicate takes its screening decisions with it: no
// decision names a paper that is gone, and the run counts only what is left.
// Its restore gives them back.
TEST_F(Queue, ConfirmedDuplicateLeavesNoScreeningDecisionBehind) {
    // The rule includes papers from 2010 on: rows 2, 4 and 6 are from 2020, rows 3 and 5 from
    // 2003, which gives 3 included and 2 excluded.
    Reply screened = call("apply_quality_screening",
                          {{"projectPath", project.string()}, {"label", "recent"}, {"rule", {{"yearFrom", 2010}}}});
    ASSERT_EQ(screened.kind, Reply::Kind::ok) << screened.message;
    const std::string counts = "SELECT included_count, excluded_count FROM screening_rules";
    ASSERT_EQ(query(db, counts), (std::vector<std::vector<std::string>>{{"3", "2"}}));
    // The left join leaves p.id null for a decision whose paper is gone, so the second figure
    // counts such orphans and has to stay 0.
    const std::string decisions = "SELECT COUNT(*), SUM(p.id IS NULL) FROM paper_screening s "
                                  "LEFT JOIN papers p ON p.id = s.paper_id";

    // Both pairs are taken from one listing, because after the first confirmation the positions in
    // a new list could differ. By default row 2 gives way to row 4 and row 5 to row 3, so each
    // group loses one paper: 3 and 2 become 2 and 1, with three decisions left.
    Json pairs = list();
    ASSERT_EQ(decide("confirm_duplicate", pairs[1]).kind, Reply::Kind::ok);  // included, 2020
    ASSERT_EQ(decide("confirm_duplicate", pairs[0]).kind, Reply::Kind::ok);  // excluded, 2003
    EXPECT_EQ(query(db, counts), (std::vector<std::vector<std::string>>{{"2", "1"}}));
    EXPECT_EQ(query(db, decisions), (std::vector<std::vector<std::string>>{{"3", "0"}}));
    Reply rules = call("list_screening_rules", {{"projectPath", project.string()}});
    ASSERT_EQ(rules.kind, Reply::Kind::ok) << rules.message;
    EXPECT_EQ(rules.value[0]["included"], 2);
    EXPECT_EQ(rules.value[0]["excluded"], 1);

    Reply ledger = call("list_import_duplicates", {{"projectPath", project.string()}});
    ASSERT_EQ(ledger.kind, Reply::Kind::ok) << ledger.message;
    for (const Json& row : ledger.value) {
        Reply restored = call("restore_duplicate", {{"projectPath", project.string()}, {"duplicateId", row["id"]}});
        ASSERT_EQ(restored.kind, Reply::Kind::ok) << restored.message;
    }
    EXPECT_EQ(query(db, counts), (std::vector<std::vector<std::string>>{{"3", "2"}}));
    EXPECT_EQ(query(db, decisions), (std::vector<std::vector<std::string>>{{"5", "0"}}));
    // Totals alone could hide swapped decisions, so two papers are checked by name of row: row 4
    // was kept throughout, and row 5 left and came back as excluded.
    EXPECT_EQ(query(db, "SELECT p.source_row, s.decision FROM paper_screening s JOIN papers p ON p.id = s.paper_id "
                        "WHERE p.source_row IN (4, 5) ORDER BY p.source_row"),
              (std::vector<std::vector<std::string>>{{"4", "included"}, {"5", "excluded"}}));
}

// A dismissal is taken back: the pair waits again, a new search keeps it open,
// and a pair that is open cannot be taken back.
TEST_F(Queue, DismissalCanBeTakenBack) {
    Json pair = list()[0];
    ASSERT_EQ(decide("dismiss_possible_duplicate", pair).kind, Reply::Kind::ok);
    Reply reopened = decide("restore_possible_duplicate", pair);
    ASSERT_EQ(reopened.kind, Reply::Kind::ok) << reopened.message;
    // Here the answer counts waiting pairs, and the reopened one makes it two again.
    EXPECT_EQ(reopened.value, 2);
    ASSERT_EQ(call("find_possible_duplicates", {{"projectPath", project.string()}}).value, 2);
    EXPECT_EQ(list()[0]["second"]["paperId"], pair["second"]["paperId"]);
    // Reopening clears the flag but keeps the time of the dismissal and adds its own, so the row
    // records both events.
    EXPECT_EQ(query(db, "SELECT dismissed, dismissed_at IS NOT NULL, reopened_at IS NOT NULL FROM possible_duplicates "
                        "WHERE second_paper_id = '" + pair["second"]["paperId"].get<std::string>() + "'"),
              (std::vector<std::vector<std::string>>{{"0", "1", "1"}}));
    EXPECT_EQ(decide("restore_possible_duplicate", pair).message, "That pair is already waiting for a decision.");
    // A reopened pair can be dismissed and reopened again. Listing it in between shows that the
    // dismissed list follows the current state.
    ASSERT_EQ(decide("dismiss_possible_duplicate", pair).kind, Reply::Kind::ok);
    Reply dismissed = call("list_dismissed_duplicates", {{"projectPath", project.string()}});
    ASSERT_EQ(dismissed.kind, Reply::Kind::ok) << dismissed.message;
    ASSERT_EQ(dismissed.value.size(), 1u);
    EXPECT_EQ(dismissed.value[0]["second"]["paperId"], pair["second"]["paperId"]);
    ASSERT_EQ(decide("restore_possible_duplicate", pair).kind, Reply::Kind::ok);
    // Changing one id of a real pair is enough for it not to be found, so both ids have to match.
    Json unknown = pair;
    unknown["second"]["paperId"] = "no such paper";
    EXPECT_EQ(decide("restore_possible_duplicate", unknown).message, "That possible duplicate could not be found.");
}

// The Overview's count of the queue comes with the commit and with every opening.
TEST_F(Queue, CommitAndOpeningCountTheQueue) {
    Reply opened = call("open_project", {{"projectPath", project.string()}});
    ASSERT_EQ(opened.kind, Reply::Kind::ok) << opened.message;
    EXPECT_EQ(opened.value["project"]["possibleDuplicates"], 2);
    ASSERT_EQ(decide("dismiss_possible_duplicate", list()[0]).kind, Reply::Kind::ok);
    EXPECT_EQ(call("open_project", {{"projectPath", project.string()}}).value["project"]["possibleDuplicates"], 1);

    // The same records go into a second project, whose commit must report its own two pairs,
    // unaffected by the dismissal in the first.
    auto source = dir.write("again.csv", kSource);
    Reply committed =
        call("commit_import", {{"sourcePath", source.string()}, {"projectPath", (dir.path() / "Again.vantrel").string()}});
    ASSERT_EQ(committed.kind, Reply::Kind::ok) << committed.message;
    EXPECT_EQ(committed.value["possibleDuplicates"], 2);
}

// A duplicate the automatic rule logged comes back whole as well, and the ledger names its kept paper.
TEST(QueueLedger, RuleDuplicatesKeepTheKeptPaperAndTheWholeRecord) {
    TITLE_MATCHING = 1;
    TempDir dir;
    // The two DOIs differ only in the case of the last letter, while title, author and year all
    // differ. The DOI is therefore the one thing that can make the second record a duplicate.
    auto source = dir.write("records.csv", "Title,Authors,Year,DOI,Notes\nKept,\"A, B.\",2020,10.1/x,first\n"
                                           "Again,\"C, D.\",2021,10.1/X,second\n");
    auto project = dir.path() / "Rule.vantrel";
    ASSERT_EQ(call("commit_import", {{"sourcePath", source.string()}, {"projectPath", project.string()}}).kind,
              Reply::Kind::ok);
    auto db = project / "dataset.db";
    EXPECT_EQ(query(db, "SELECT d.matched_on, p.title FROM import_duplicates d JOIN papers p ON p.id = d.kept_paper_id"),
              (std::vector<std::vector<std::string>>{{"Same DOI", "Kept"}}));
    // Names the ledger entry by file and row instead of by id. The header is row 1, so the second
    // record is row 3.
    Reply restored = call("restore_duplicate", {{"projectPath", project.string()}, {"fileName", "records.csv"}, {"sourceRow", 3}});
    ASSERT_EQ(restored.kind, Reply::Kind::ok) << restored.message;
    // The Notes value is read back from the original record, which shows that the ledger kept the
    // source's columns whole.
    EXPECT_EQ(query(db, "SELECT authors_raw, publication_year, t.original_record_json FROM papers p "
                        "JOIN paper_texts t ON t.paper_id = p.id WHERE source_row = 3"),
              (std::vector<std::vector<std::string>>{
                  {"C, D.", "2021", R"({"Authors":"C, D.","DOI":"10.1/X","Notes":"second","Title":"Again","Year":"2021"})"}}));
}
