#pragma once
// A linear model of "the reviewer includes this paper", taught by the
// decisions so far and asked for every unread paper's relevance.
//
// It is a linear support vector machine with squared hinge loss, trained in
// its dual by coordinate descent. Each class weighs as much as the other
// however few includes there are. The dual variables of each taught paper are
// kept between decisions, so learning one more decision starts from the last
// solution and needs only a few passes.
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

    // The model's score of one paper: above 0 leans to include.
    float score(uint32_t row) const;

    // Scores of every paper.
    std::vector<float> score_all() const;

    size_t include_count() const { return includes_; }
    size_t exclude_count() const { return excludes_; }

private:
    const FeatureMatrix& features_;
    std::vector<float> weights_;  // one per column, then the bias
    std::vector<double> alpha_;   // dual variable of each paper
    std::vector<int8_t> label_;
    std::vector<uint32_t> taught_;  // rows with a label
    size_t includes_ = 0;
    size_t excludes_ = 0;
    std::mt19937 shuffle_;
};
