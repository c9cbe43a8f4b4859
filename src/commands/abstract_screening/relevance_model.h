#pragma once
// A linear model of "the reviewer includes this paper", taught by the
// decisions so far and asked for every unread paper's relevance.
//
// It is a linear support vector machine with squared hinge loss, trained in
// its dual by coordinate descent. The includes as a class weigh three times as
// much as the excludes, however few they are. The dual variables of each
// taught paper are kept between decisions, so learning one more decision
// starts from the last solution and needs only a few passes.
//
// A paper's score adds to the linear margin its closeness to the includes'
// mean and to the nearest include. The nearest include is kept up to date as
// includes are taught (through the papers that share a term with the new
// include; taking an include back looks again only at the papers it was
// nearest to).
#include <cstdint>
#include <random>
#include <vector>

#include "commands/abstract_screening/text_features.h"

class RelevanceModel {
public:
    explicit RelevanceModel(const FeatureMatrix& features);

    // Teaches the reviewer's answer for one paper: +1 include, -1 exclude,
    // 0 forgets it (a Maybe, or a decision taken back).
    void set_label(uint32_t row, int8_t label);

    // Brings the weights to the optimum for the labels set so far.
    void train();

    // The model's score of one paper as of the last train(): higher is more
    // likely an include.
    float score(uint32_t row) const;

    // Scores of every paper.
    std::vector<float> score_all() const;

    // Cosine similarity of one paper to the taught include nearest to it.
    float nearest_include_similarity(uint32_t row) const { return nearest_include_[row]; }

    size_t include_count() const { return includes_; }
    size_t exclude_count() const { return excludes_; }

private:
    float margin(uint32_t row) const;
    void bring_nearer(uint32_t include_row);
    void forget_nearest(uint32_t include_row);
    void index_columns();
    void spread_include(uint32_t include_row, bool spread);
    float similarity_to_spread_include(uint32_t row) const;
    void fold_scoring_weights();
    void add_to_include_sum(uint32_t row, float sign);

    const FeatureMatrix& features_;
    std::vector<float> weights_;  // one per column, then the bias
    std::vector<double> alpha_;   // dual variable of each paper
    std::vector<int8_t> label_;
    std::vector<float> nearest_include_;  // cosine similarity of each paper to its nearest include
    std::vector<uint32_t> nearest_row_;   // which include that is, where the similarity is above 0
    std::vector<float> include_weights_;  // one include's row spread over every column, zero between uses
    std::vector<float> include_sum_;      // the taught includes' rows added up
    double include_sum_length_ = 0;
    std::vector<float> scoring_weights_;  // the weights plus the includes' mean direction, as score() reads them
    std::vector<double> squared_length_with_bias_;  // of each paper's row, the bias feature counted
    // The feature matrix by column: the papers holding each term, with its weight in them.
    std::vector<uint32_t> column_start_;
    std::vector<uint32_t> column_row_;
    std::vector<float> column_weight_;
    std::vector<float> similarity_scratch_;  // one per paper, zero between uses
    std::vector<uint32_t> taught_;  // rows with a label
    size_t includes_ = 0;
    size_t excludes_ = 0;
    std::mt19937 shuffle_;
};
