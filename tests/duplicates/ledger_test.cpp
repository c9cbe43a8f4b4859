/*
 * Checks the ledger of skipped duplicates: how each entry is matched to the paper kept in its
 * place, and what a restore changes. Entries and papers are inserted by SQL, which allows states
 * an import would not readily give, such as two imports with the same file name. Listing and
 * restoring then go through the commands, or through the functions themselves where a single
 * result or error is wanted. Both depend on the title matching level, a shared setting that tests
 * relying on it fix first.
 */
#include <gtest/gtest.h>

#include "commands/duplicates/ledger.h"
#include "host/command_table.h"
#include "journals/matching.h"
#include "support/project_fixture.h"
#include "support/scoped_state.h"

namespace {

Reply call(const std::string& name, const Json& args) { return command_table().dispatch(name, args); }

// Logs a duplicate of `import_id`; `values` lists title, publication_year,
// source_title, doi, matched_on as SQL literals.
void add_duplicate(const std::filesystem::path& project, const std::string& id, const std::string& import_id,
                   int source_row, const std::string& values) {
    // The insert gives no kept_paper_id, so the listing has to work out the kept record from the
    // DOI or from title and year.
    run_sql(project, "INSERT INTO import_duplicates(id, import_id, source_row, title, publication_year, source_title, doi, "
                     "matched_on) VALUES ('" + id + "', '" + import_id + "', " + std::to_string(source_row) + ", " + values + ")");
}

Json ledger_of(const std::filesystem::path& project) {
    Reply reply = call("list_import_duplicates", {{"projectPath", project.string()}});
    EXPECT_EQ(reply.kind, Reply::Kind::ok) << reply.message;
    return reply.value;
}

// "id: kept title / kept file" for every listed row, in order.
std::vector<std::string> kept_records(const Json& ledger) {
    // A null becomes "-", so an entry with no kept record can still be compared as plain text.
    std::vector<std::string> kept;
    for (const auto& row : ledger) {
        kept.push_back(row["id"].get<std::string>() + ": " +
                       (row["keptTitle"].is_null() ? "-" : row["keptTitle"].get<std::string>()) + " / " +
                       (row["keptFile"].is_null() ? "-" : row["keptFile"].get<std::string>()));
    }
    return kept;
}

}  // namespace

TEST(Ledger, ListsEachDuplicateWithItsKeptRecord) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = make_project(dir);
    // This import has the same file name as i1, so one.csv and row 4 together do not identify a
    // single duplicate.
    run_sql(project, "INSERT INTO imports(id, source_file_name, source_sha256, source_format, imported_at, record_count) "
                     "VALUES ('i3', 'one.csv', '', 'CSV', '2026-01-01T00:00:00+00:00', 0)");
    // title, authors, year, journal, doi, issn, citations
    add_paper(project, "'Has a DOI', NULL, 2020, NULL, '10.1/x', NULL, NULL");
    add_paper(project, "'Same title', NULL, NULL, NULL, '10.1/other', NULL, NULL");  // owns no title key
    // This paper has no year and an empty DOI, and the next has the same title with 2021. The
    // entries d-title, without a year, and d-year, with 2021, must each find their own one of the
    // two.
    add_paper(project, "'SAME TITLE', NULL, NULL, NULL, '', NULL, NULL", "'{}'", "i2");
    add_paper(project, "'Same title', NULL, 2021, NULL, NULL, NULL, NULL");
    add_duplicate(project, "d-doi", "i2", 7, "'Has a DOI again', 2020, 'J', '10.1/x', 'Same DOI'");
    // Matches "SAME TITLE" once the leading "The", the case and the exclamation mark are ignored.
    add_duplicate(project, "d-title", "i1", 9, "'The same title!', NULL, NULL, '', 'Same title and year'");
    add_duplicate(project, "d-none", "i2", 2, "'Nothing like it', 2020, NULL, NULL, 'Same title and year'");
    add_duplicate(project, "d-twin-b", "i3", 4, "'Twin', 2020, NULL, '10.1/twin', 'Same DOI'");
    add_duplicate(project, "d-twin-a", "i1", 4, "'Twin', 2020, NULL, '10.1/twin', 'Same DOI'");
    add_duplicate(project, "d-year", "i2", 1, "'Same title', 2021, NULL, '', 'Same title and year'");

    const Json ledger = ledger_of(project);
    // Comparing the text pins the order of the fields as well. A missing journal is listed as an
    // empty string, whereas a kept record that was not found is null.
    EXPECT_EQ(dump_json(ledger[0]),
              R"({"fileName":"one.csv","sourceRow":4,"title":"Twin","year":2020,"journal":"","doi":"10.1/twin",)"
              R"("matchedOn":"Same DOI","keptTitle":null,"keptFile":null,"id":"d-twin-b"})");
    EXPECT_EQ(kept_records(ledger), (std::vector<std::string>{
                                        "d-twin-b: - / -",  // same name and row: the order they were logged in
                                        "d-twin-a: - / -",
                                        "d-title: SAME TITLE / two.csv",
                                        "d-year: Same title / one.csv",
                                        "d-none: - / -",
                                        "d-doi: Has a DOI / one.csv",
                                    }));
    // At the exact level a leading "The" counts, and the title duplicate finds no kept record.
    ScopedTitleMatching exact(0);
    // Index 2 is still d-title, because the level affects what is found and not the order of file
    // name, row and logging.
    EXPECT_EQ(kept_records(ledger_of(project))[2], "d-title: - / -");
}

TEST(Ledger, RestoreAddsThePaperOnceAndCorrectsTheCounts) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = make_project(dir);
    // Starting i1 at 5 and 2 lets both of its counts be seen to move.
    run_sql(project, "INSERT INTO imports(id, source_file_name, source_sha256, source_format, imported_at, record_count) "
                     "VALUES ('i3', 'one.csv', '', 'CSV', '2026-01-01T00:00:00+00:00', 0);"
                     "UPDATE imports SET record_count = 5, duplicates_skipped = 2 WHERE id = 'i1'");
    add_duplicate(project, "d-twin-a", "i1", 4, "'Twin', 2020, 'Journal', '10.1/twin', 'Same DOI'");
    add_duplicate(project, "d-twin-b", "i3", 4, "'Twin', 2020, 'Journal', '10.1/twin', 'Same DOI'");
    add_duplicate(project, "d-other", "i2", 8, "'Other', NULL, NULL, NULL, 'Same title and year'");
    const std::string path = project.string();

    // On success the answer is the number of entries not yet restored, so three entries give 2, 1
    // and 0. The steps share one project and their order matters: the failures expect the restores
    // before them to have happened.
    struct Step { Json args; Reply::Kind kind; Json answer; std::string message; };
    const std::vector<Step> steps = {
        // The old arguments take the first row not yet restored, so both twins can be restored.
        {{{"fileName", "one.csv"}, {"sourceRow", 4}}, Reply::Kind::ok, 2, ""},
        {{{"fileName", "one.csv"}, {"sourceRow", 4}}, Reply::Kind::ok, 1, ""},
        {{{"fileName", "one.csv"}, {"sourceRow", 4}}, Reply::Kind::failure, nullptr, "That record has already been restored."},
        {{{"fileName", "one.csv"}, {"sourceRow", 5}}, Reply::Kind::failure, nullptr, "That duplicate record could not be found."},
        {{{"duplicateId", "d-twin-a"}}, Reply::Kind::failure, nullptr, "That record has already been restored."},
        {{{"duplicateId", "nothing"}}, Reply::Kind::failure, nullptr, "That duplicate record could not be found."},
        {{{"fileName", "two.csv"}}, Reply::Kind::bad_arguments, nullptr, "invalid args `sourceRow` for command `restore_duplicate`: missing required key sourceRow"},
        {{{"duplicateId", "d-other"}}, Reply::Kind::ok, 0, ""},
    };
    for (const auto& step : steps) {
        // The steps are constant, so each is copied before the project path, common to all of
        // them, is added.
        Json args = step.args;
        args["projectPath"] = path;
        Reply reply = call("restore_duplicate", args);
        EXPECT_EQ(reply.kind, step.kind) << args;
        EXPECT_EQ(reply.value, step.answer) << args;
        EXPECT_EQ(reply.message, step.message) << args;
    }
    EXPECT_EQ(ledger_of(project), Json::array());
    // One restore per import: i1 goes from 5 and 2 to 6 and 1, and i3 gains its first record. The
    // skipped counts of i2 and i3 end at zero, not below it.
    EXPECT_EQ(query_rows(project, "SELECT id, record_count, duplicates_skipped FROM imports ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"i1", "6", "1"}, {"i2", "1", "0"}, {"i3", "1", "0"}}));
    // Ordering by rowid shows the papers as they were added: the twin of i1 came first because it
    // was logged first. COALESCE spells out a null, which tells it from the empty authors and
    // ISSN. These entries hold no full record, so the papers get just the ledger's own columns and
    // "{}" as their original record.
    EXPECT_EQ(query_rows(project, "SELECT i.id, p.source_row, p.title, COALESCE(p.publication_year, 'NULL'), "
                                  "COALESCE(p.source_title, 'NULL'), COALESCE(p.doi, 'NULL'), p.authors_raw, p.issn, "
                                  "COALESCE(p.citation_count, 'NULL'), t.original_record_json "
                                  "FROM papers p JOIN imports i ON i.id = p.import_id "
                                  "JOIN paper_texts t ON t.paper_id = p.id ORDER BY p.rowid"),
              (std::vector<std::vector<std::string>>{{"i1", "4", "Twin", "2020", "Journal", "10.1/twin", "", "", "NULL", "{}"},
                                                     {"i3", "4", "Twin", "2020", "Journal", "10.1/twin", "", "", "NULL", "{}"},
                                                     {"i2", "8", "Other", "NULL", "NULL", "NULL", "", "", "NULL", "{}"}}));
    // Restored entries have left the listing but remain in the table, marked and stamped. The last
    // six characters of a stamp are its offset, which must be UTC.
    auto stamps = query_rows(project, "SELECT restored, restored_at FROM import_duplicates");
    for (const auto& row : stamps) {
        EXPECT_EQ(row[0], "1");
        EXPECT_EQ(row[1].substr(row[1].size() - 6), "+00:00");
    }
}

TEST(Ledger, AfterARestoreTheRestoredPaperIsTheKeptRecordOfItsDoi) {
    ScopedTitleMatching standard(1);
    TempDir dir;
    auto project = make_project(dir);
    add_duplicate(project, "d-1", "i2", 1, "'First copy', 2020, NULL, '10.1/y', 'Same DOI'");
    add_duplicate(project, "d-2", "i2", 2, "'Second copy', 2020, NULL, '10.1/y', 'Same DOI'");
    EXPECT_EQ(kept_records(ledger_of(project)), (std::vector<std::string>{"d-1: - / -", "d-2: - / -"}));
    // Before this neither entry has a kept paper. Restoring d-1 turns it into a paper with the DOI
    // 10.1/y, so d-2 now points to it, and the 1 returned is d-2 still waiting.
    ASSERT_EQ(restore_duplicate_by_id(project.string(), "d-1"), 1u);
    EXPECT_EQ(kept_records(ledger_of(project)), std::vector<std::string>{"d-2: First copy / two.csv"});
}

TEST(Ledger, Failures) {
    TempDir dir;
    auto project = make_project(dir);
    // A source row of -3 cannot be real, and this one entry makes the whole listing fail instead
    // of being left out.
    run_sql(project, "INSERT INTO import_duplicates(id, import_id, source_row, title, matched_on) VALUES ('d', 'i1', -3, 't', 'Same DOI')");
    EXPECT_EQ(list_import_duplicates(project.string()).error().sentence, "A duplicate record is damaged.");
    // The first folder exists without being a project and the second does not exist at all. Both
    // must be refused with the same sentence, for listing and for restoring.
    for (const auto& folder : {dir.path(), dir.path() / "none.vantrel"}) {
        EXPECT_EQ(list_import_duplicates(folder.string()).error().sentence, "Open a valid Vantrel project first.");
        EXPECT_EQ(restore_duplicate_by_id(folder.string(), "d").error().sentence, "Open a valid Vantrel project first.");
    }
}
