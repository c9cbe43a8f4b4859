#include <gtest/gtest.h>

#include <cmath>

#include "commands/abstract_screening/relevance_model.h"
#include "commands/abstract_screening/text_features.h"

namespace {

double squared_length(const FeatureMatrix& features, uint32_t row, uint32_t begin_offset = 0,
                      uint32_t end_offset = 0) {
    double squares = 0;
    for (uint32_t i = features.row_start[row] + begin_offset; i < features.row_start[row + 1] - end_offset; ++i) {
        squares += static_cast<double>(features.weight[i]) * features.weight[i];
    }
    return squares;
}

}  // namespace

TEST(RelevanceFeatures, TextAndKeywordsWeighAsTwoEqualGroups) {
    // Terms need a second paper to count, so every paper has a twin.
    std::vector<PaperText> papers = {
        {"Methylphenidate in children", "A long abstract about methylphenidate dosing trials in children", ""},
        {"Methylphenidate in children", "A long abstract about methylphenidate dosing trials in children", ""},
        {"", "", "Child; Methylphenidate"},
        {"", "", "Child; Methylphenidate"},
        {"Methylphenidate in children", "A long abstract about methylphenidate dosing trials in children",
         "Double-Blind Method"},
        {"Placebo", "", "Double-Blind Method"},
    };
    FeatureMatrix features = build_text_features(papers);
    for (uint32_t row = 0; row < papers.size(); ++row) EXPECT_NEAR(squared_length(features, row), 1.0, 1e-5) << row;

    // Row 4's keyword group is its last two terms ("double-blind method" whole,
    // and "double" with "blind" and "method" as keyword words: all shared with row 5).
    const uint32_t text_terms = features.row_start[5] - features.row_start[4] - 4;
    EXPECT_NEAR(squared_length(features, 4, text_terms, 0), 0.5, 1e-5);
}

TEST(RelevanceModel, TakingBackAnIncludeTakesAwayItsPull) {
    std::vector<PaperText> papers = {
        {"Stimulant trial in hyperactive children", "", ""},        // 0: taught include, later taken back
        {"Stimulant trial in hyperactive children again", "", ""},  // 1: its near copy
        {"Hip fracture surgery outcomes", "", ""},                  // 2: taught exclude
        {"Hip fracture surgery outcomes review", "", ""},           // 3
        {"Antihistamine dosing for allergic rhinitis in children", "", ""},  // 4: stays; shares "children" with 1
        {"Antihistamine dosing for allergic rhinitis update", "", ""},       // 5: its near copy
    };
    FeatureMatrix features = build_text_features(papers);
    RelevanceModel model(features);
    model.set_label(0, 1);
    model.set_label(2, -1);
    model.set_label(4, 1);
    model.train();
    EXPECT_GT(model.score(1), model.score(3));

    model.set_label(0, 0);
    model.train();
    EXPECT_GT(model.score(5), model.score(1));
    EXPECT_EQ(model.include_count(), 1u);

    RelevanceModel fresh(features);
    fresh.set_label(2, -1);
    fresh.set_label(4, 1);
    fresh.train();
    EXPECT_NEAR(model.score(1), fresh.score(1), 0.05);
}
