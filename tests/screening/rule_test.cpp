/*
 * Checks what happens to a quality rule before any ranking list is consulted: decoding from
 * command arguments into its stored text, validation of its criteria, and the eligibility check
 * that compares a paper's year, document type and language with it. Each test walks a table whose
 * rows give an input and the exact text expected. The order of the checks is fixed as well,
 * because rows with several faults expect the sentence for the first one.
 */
#include <gtest/gtest.h>

#include "commands/screening/rule.h"
#include "host/arguments.h"

namespace {

// The stored form of a rule with only an ABDC criterion. All eight keys are written, with null,
// false or an empty array for the parts that are not set.
constexpr const char* kDefaultRuleText =
    R"({"abdc":{"edition":"2025","minGrade":"A"},"abs":null,"scopus":null,"ft50":false,"yearFrom":null,"yearTo":null,"documentTypes":[],"languages":[]})";

// Decodes the `rule` argument as the host does; the stored text of the rule, or the decoding error.
std::string decode(const std::string& args_text) {
    Json args = *parse_json(args_text);
    Arguments arguments(args, "apply_quality_screening");
    QualityRule rule = arguments.rule("rule");
    // A decoding failure surfaces here, as the message of this reply, and not from the rule() call
    // above.
    Reply reply = arguments.run([&] { return Result<std::string>(stored_rule_text(rule)); });
    return reply.kind == Reply::Kind::ok ? reply.value.get<std::string>() : reply.message;
}

}  // namespace

TEST(QualityRule, DecodingAndStoredText) {
    const std::string error = "invalid args `rule` for command `apply_quality_screening`: ";
    const std::string defaults =
        R"({"abdc":null,"abs":null,"scopus":null,"ft50":false,"yearFrom":null,"yearTo":null,"documentTypes":[],"languages":[]})";
    struct Case { const char* args; std::string expected; };
    // Null means "not set" for the three ranking lists and the two years, but is an error for ft50
    // and documentTypes. Years have to fit a 32-bit integer: 2147483647 is kept, while 2147483648
    // and 2015.5 are refused. Unknown keys such as other and note are dropped without an error.
    for (const auto& [args, expected] : std::vector<Case>{
             {R"({"rule":{}})", defaults},
             {R"({"rule":{"abdc":null,"abs":null,"scopus":null,"yearFrom":null,"yearTo":null,"other":[1]}})", defaults},
             {R"({"rule":{"abdc":{"edition":"2025","minGrade":"A","note":1}}})", kDefaultRuleText},
             // Keys are written in their fixed order whatever order they came in.
             {R"({"rule":{"languages":["English"],"documentTypes":["Article","Review"],"yearTo":2024,"yearFrom":-5,
                 "ft50":true,"scopus":{"minQuartile":"Q2"},"abs":{"minGrade":"4*"},"abdc":{"minGrade":"A*","edition":"2019"}}})",
              R"({"abdc":{"edition":"2019","minGrade":"A*"},"abs":{"minGrade":"4*"},"scopus":{"minQuartile":"Q2"},"ft50":true,"yearFrom":-5,"yearTo":2024,"documentTypes":["Article","Review"],"languages":["English"]})"},
             {R"({"rule":{"yearFrom":-2147483648,"yearTo":2147483647,"documentTypes":["Caf\u00e9 \"quoted\""]}})",
              R"({"abdc":null,"abs":null,"scopus":null,"ft50":false,"yearFrom":-2147483648,"yearTo":2147483647,"documentTypes":["Café \"quoted\""],"languages":[]})"},
             {R"({})", error + "missing required key rule"},
             {R"({"rule":null})", error + "expected a quality rule object"},
             {R"({"rule":[]})", error + "expected a quality rule object"},
             {R"({"rule":{"ft50":null}})", error + "expected true or false for `ft50`"},
             {R"({"rule":{"ft50":1}})", error + "expected true or false for `ft50`"},
             {R"({"rule":{"documentTypes":null}})", error + "expected an array of strings for `documentTypes`"},
             {R"({"rule":{"languages":["English",1]}})", error + "expected an array of strings for `languages`"},
             {R"({"rule":{"languages":"English"}})", error + "expected an array of strings for `languages`"},
             {R"({"rule":{"abdc":"2025"}})", error + "expected an object or null for `abdc`"},
             {R"({"rule":{"abdc":{"edition":"2025"}}})", error + "missing `minGrade` in `abdc`"},
             {R"({"rule":{"abdc":{"minGrade":"A"}}})", error + "missing `edition` in `abdc`"},
             {R"({"rule":{"abdc":{"edition":2025,"minGrade":"A"}}})", error + "expected text for `abdc.edition`"},
             {R"({"rule":{"abs":{}}})", error + "missing `minGrade` in `abs`"},
             {R"({"rule":{"scopus":{"minQuartile":null}}})", error + "expected text for `scopus.minQuartile`"},
             {R"({"rule":{"yearFrom":"2015"}})", error + "expected a 32-bit integer or null for `yearFrom`"},
             {R"({"rule":{"yearTo":2147483648}})", error + "expected a 32-bit integer or null for `yearTo`"},
             {R"({"rule":{"yearTo":2015.5}})", error + "expected a 32-bit integer or null for `yearTo`"},
             // The first bad key in order is the one reported.
             {R"({"rule":{"languages":null,"abs":{},"ft50":"yes"}})", error + "missing `minGrade` in `abs`"},
         }) {
        EXPECT_EQ(decode(args), expected) << args;
    }
}

// Validation reports one fault only: ABDC edition 2024 comes ahead of its grade Z and of ABS grade
// 9, and ABS grade 9 comes ahead of quartile Q9. Grades are compared exactly, so "a", "4 *" and "
// Q1" are refused. A window from 2020 to 2010 is accepted, and so is a language list that holds
// just an empty string.
TEST(QualityRule, ValidationInOrder) {
    const std::string none = "Set at least one criterion \u2014 a publication window, document type, language, or ranking list.";
    // Starts from an empty rule and applies one change to it, so a row spells out just the fields
    // that matter to it.
    auto with = [](auto change) {
        QualityRule rule;
        change(rule);
        return rule;
    };
    struct Case { QualityRule rule; std::string expected; };
    for (const auto& [rule, expected] : std::vector<Case>{
             {QualityRule{}, none},
             {with([](QualityRule& r) { r.ft50 = true; }), ""},
             {with([](QualityRule& r) { r.document_types = {"Article"}; }), ""},
             {with([](QualityRule& r) { r.languages = {""}; }), ""},
             {with([](QualityRule& r) { r.year_to = 2000; }), ""},
             {with([](QualityRule& r) { r.year_from = 2020; r.year_to = 2010; }), ""},
             {with([](QualityRule& r) { r.abdc = AbdcCriterion{"2024", "A"}; }), "ABDC edition 2024 is not available."},
             {with([](QualityRule& r) { r.abdc = AbdcCriterion{"2025", "a"}; }), "ABDC grade a is not recognized."},
             {with([](QualityRule& r) { r.abdc = AbdcCriterion{"2010", "A*"}; }), ""},
             {with([](QualityRule& r) { r.abs = AbsCriterion{"4 *"}; }), "ABS grade 4 * is not recognized."},
             {with([](QualityRule& r) { r.scopus = ScopusCriterion{"q1"}; }), "SJR quartile q1 is not recognized."},
             {with([](QualityRule& r) { r.scopus = ScopusCriterion{" Q1"}; }), "SJR quartile  Q1 is not recognized."},
             {with([](QualityRule& r) { r.abdc = AbdcCriterion{"2024", "Z"}; r.abs = AbsCriterion{"9"}; }),
              "ABDC edition 2024 is not available."},
             {with([](QualityRule& r) { r.abs = AbsCriterion{"9"}; r.scopus = ScopusCriterion{"Q9"}; }),
              "ABS grade 9 is not recognized."},
         }) {
        // An empty expected text means the rule is accepted; otherwise the sentence has to match
        // word for word.
        auto validated = validate_rule(rule);
        EXPECT_EQ(validated ? "" : validated.error().sentence, expected) << stored_rule_text(rule);
    }
}

// Year is checked first, then document type, then language. Under the rule everything, a Letter
// from 2014 gets the year reason, a Letter from 2016 the type reason, and an ARTICLE from 2016 in
// French the language reason.
TEST(QualityRule, EligibilityFirstFailingCheckWins) {
    QualityRule window;
    window.year_from = 2015;
    window.year_to = 2024;
    // One bound is enough to require a year, so a paper without one fails. A negative year such as
    // -3 is an ordinary number and passes.
    QualityRule upper_only;
    upper_only.year_to = 2000;
    // No year satisfies this window. The lower bound is tested first: 2015 breaks both bounds and
    // is reported as before 2020, while 2025 clears 2020 and is reported as after 2010.
    QualityRule inverted;
    inverted.year_from = 2020;
    inverted.year_to = 2010;
    QualityRule articles;
    articles.document_types = {"Article"};
    // A criterion matches when it occurs within the recorded text, and one match from the list is
    // enough: "Book Review" meets Review, "Editorial Note" meets Note, and "French; English" meets
    // English.
    QualityRule reviews_in_english;
    reviews_in_english.document_types = {"Review", "Note"};
    reviews_in_english.languages = {"English"};
    // An empty string occurs in any text, so Deutsch passes. A paper with no language still fails,
    // because a blank value is refused whatever the list holds.
    QualityRule any_language;
    any_language.languages = {""};
    // The criteria are written in a different case from the papers' values to show that case is
    // ignored on both sides.
    QualityRule everything = window;
    everything.document_types = {"article"};
    everything.languages = {"ENGLISH"};
    // Case is ignored beyond ASCII too, so the capital Ñ in the paper's value has to match the
    // small one here.
    QualityRule spanish;
    spanish.languages = {"Espa\u00f1ol"};

    // Rows share the rules built above through pointers. A null reason means the paper is
    // eligible.
    struct Case { const QualityRule* rule; std::optional<int32_t> year; const char* type; const char* language; const char* reason; };
    // Recorded values are trimmed before they are quoted, so " Conference Paper " appears in the
    // reason without its outer spaces. A type made up of spaces and a no-break space counts as not
    // recorded.
    for (const auto& [rule, year, type, language, reason] : std::vector<Case>{
             {&window, 2015, "", "", nullptr},
             {&window, 2024, "", "", nullptr},
             {&window, 2014, "", "", "Published 2014, before 2015"},
             {&window, 2025, "", "", "Published 2025, after 2024"},
             {&window, std::nullopt, "", "", "No publication year recorded"},
             {&upper_only, std::nullopt, "", "", "No publication year recorded"},
             {&upper_only, -3, "", "", nullptr},
             {&inverted, 2015, "", "", "Published 2015, before 2020"},
             {&inverted, 2025, "", "", "Published 2025, after 2010"},
             {&inverted, 2005, "", "", "Published 2005, before 2020"},
             {&articles, std::nullopt, "  ARTICLE \t", "", nullptr},
             {&articles, 1999, "Article; Early Access", "", nullptr},
             {&articles, 1999, "Review Article", "", nullptr},
             {&articles, 1999, " Conference Paper ", "", "Document type: Conference Paper"},
             {&articles, 1999, "", "", "No document type recorded"},
             {&articles, 1999, " \u00a0 ", "", "No document type recorded"},
             {&reviews_in_english, 1999, "Book Review", "english", nullptr},
             {&reviews_in_english, 1999, "Editorial Note", "French; English", nullptr},
             {&reviews_in_english, 1999, "Book Review", "French", "Language: French"},
             {&reviews_in_english, 1999, "Book Review", "  ", "No language recorded"},
             {&reviews_in_english, 1999, "Letter", "French", "Document type: Letter"},
             {&any_language, 1999, "", "Deutsch", nullptr},
             {&any_language, 1999, "", "", "No language recorded"},
             {&everything, 2014, "Letter", "", "Published 2014, before 2015"},
             {&everything, 2016, "Letter", "", "Document type: Letter"},
             {&everything, 2016, "ARTICLE", "French", "Language: French"},
             {&spanish, 1999, "", "ESPA\u00d1OL", nullptr},
             {&spanish, 1999, "", " Fran\u00c7ais ", "Language: Fran\u00c7ais"},
         }) {
        auto failure = rule->eligibility_failure(year, type, language);
        // The placeholder lets one comparison cover eligible and refused papers. In the failure
        // output a missing year prints as 0.
        EXPECT_EQ(failure.value_or("(eligible)"), reason ? reason : "(eligible)")
            << stored_rule_text(*rule) << " " << (year ? *year : 0) << " [" << type << "] [" << language << "]";
    }
}
