#include "commands/abstract_screening/relevance_model.h"

#include <algorithm>
#include <cmath>

namespace {

// The cost of a margin error, before the class balancing; smaller trusts the
// few first decisions less.
constexpr double kCost = 0.1;
// How much more the includes weigh than the excludes once both classes are
// balanced: a missed include costs the reviewer far more than reading one more
// exclude, and the first includes are few.
constexpr double kIncludeWeight = 3.0;
// What closeness to the includes' mean adds to a paper's score. The margin
// alone, taught by few includes among many excludes, leans on the handful of
// terms that split the two; the mean keeps every term the includes share in
// play, which most helps where includes are many and alike.
constexpr float kIncludeMeanWeight = 2.0f;
// What closeness to the nearest include adds to a paper's score: a paper much
// like one particular include (another study of the same drug, say) is
// brought forward too.
constexpr float kNearestIncludeWeight = 0.5f;
// Passes over the taught papers per training, and the projected gradient at
// which the solution counts as reached. A warm start usually stops after two.
constexpr int kMaxPasses = 20;
constexpr double kTolerance = 0.1;

}  // namespace

RelevanceModel::RelevanceModel(const FeatureMatrix& features)
    : features_(features),
      weights_(features.column_count + 1, 0.0f),
      alpha_(features.row_count(), 0.0),
      label_(features.row_count(), 0),
      nearest_include_(features.row_count(), 0.0f),
      nearest_row_(features.row_count(), 0),
      include_weights_(features.column_count, 0.0f),
      include_sum_(features.column_count, 0.0f),
      scoring_weights_(features.column_count, 0.0f),
      squared_length_with_bias_(features.row_count()),
      similarity_scratch_(features.row_count(), 0.0f),
      shuffle_(20261216) {
    index_columns();
    for (uint32_t row = 0; row < features.row_count(); ++row) {
        double squares = 1.0;  // the bias feature
        for (uint32_t i = features.row_start[row]; i < features.row_start[row + 1]; ++i) {
            squares += static_cast<double>(features.weight[i]) * features.weight[i];
        }
        squared_length_with_bias_[row] = squares;
    }
}

// One lookup per term: the margin's weights and the includes' mean direction
// are folded into one vector at the end of each training.
float RelevanceModel::score(uint32_t row) const {
    double sum = weights_.back();
    for (uint32_t i = features_.row_start[row]; i < features_.row_start[row + 1]; ++i) {
        sum += static_cast<double>(scoring_weights_[features_.column[i]]) * features_.weight[i];
    }
    return static_cast<float>(sum) + kNearestIncludeWeight * nearest_include_[row];
}

void RelevanceModel::fold_scoring_weights() {
    const double mean_scale = include_sum_length_ > 0 ? kIncludeMeanWeight / include_sum_length_ : 0.0;
    for (size_t column = 0; column < scoring_weights_.size(); ++column) {
        scoring_weights_[column] = static_cast<float>(weights_[column] + mean_scale * include_sum_[column]);
    }
}

float RelevanceModel::margin(uint32_t row) const {
    double sum = weights_.back();
    for (uint32_t i = features_.row_start[row]; i < features_.row_start[row + 1]; ++i) {
        sum += static_cast<double>(weights_[features_.column[i]]) * features_.weight[i];
    }
    return static_cast<float>(sum);
}

void RelevanceModel::add_to_include_sum(uint32_t row, float sign) {
    for (uint32_t i = features_.row_start[row]; i < features_.row_start[row + 1]; ++i) {
        include_sum_[features_.column[i]] += sign * features_.weight[i];
    }
    double squares = 0;
    if (includes_ > 0) {
        for (float weight : include_sum_) squares += static_cast<double>(weight) * weight;
    } else {
        std::fill(include_sum_.begin(), include_sum_.end(), 0.0f);  // no rounding left behind
    }
    include_sum_length_ = std::sqrt(squares);
}

std::vector<float> RelevanceModel::score_all() const {
    std::vector<float> scores(features_.row_count());
    for (uint32_t row = 0; row < scores.size(); ++row) scores[row] = score(row);
    return scores;
}

void RelevanceModel::set_label(uint32_t row, int8_t label) {
    int8_t old = label_[row];
    if (old == label) return;
    if (old != 0) {
        // The paper's share of the weights goes with its old answer.
        float change = static_cast<float>(-alpha_[row] * old);
        for (uint32_t i = features_.row_start[row]; i < features_.row_start[row + 1]; ++i) {
            weights_[features_.column[i]] += change * features_.weight[i];
        }
        weights_.back() += change;
        alpha_[row] = 0;
        (old > 0 ? includes_ : excludes_)--;
        std::erase(taught_, row);
    }
    label_[row] = label;
    if (label != 0) {
        (label > 0 ? includes_ : excludes_)++;
        taught_.push_back(row);
    }
    if (label > 0) {
        add_to_include_sum(row, 1.0f);
        bring_nearer(row);
    } else if (old > 0) {
        add_to_include_sum(row, -1.0f);
        forget_nearest(row);
    }
}

// Rows have length 1, so their dot product is their cosine similarity.
float RelevanceModel::similarity_to_spread_include(uint32_t row) const {
    float similarity = 0;
    for (uint32_t i = features_.row_start[row]; i < features_.row_start[row + 1]; ++i) {
        similarity += include_weights_[features_.column[i]] * features_.weight[i];
    }
    return similarity;
}

void RelevanceModel::spread_include(uint32_t include_row, bool spread) {
    for (uint32_t i = features_.row_start[include_row]; i < features_.row_start[include_row + 1]; ++i) {
        include_weights_[features_.column[i]] = spread ? features_.weight[i] : 0.0f;
    }
}

// Only the papers sharing a term with the new include can come nearer to it,
// so its similarities are added up term by term down each term's papers.
void RelevanceModel::bring_nearer(uint32_t include_row) {
    std::vector<uint32_t> touched;
    for (uint32_t i = features_.row_start[include_row]; i < features_.row_start[include_row + 1]; ++i) {
        const uint32_t column = features_.column[i];
        for (uint32_t p = column_start_[column]; p < column_start_[column + 1]; ++p) {
            const uint32_t row = column_row_[p];
            // Weights are positive, so a sum still at zero is a paper not yet touched.
            if (similarity_scratch_[row] == 0) touched.push_back(row);
            similarity_scratch_[row] += features_.weight[i] * column_weight_[p];
        }
    }
    for (uint32_t row : touched) {
        if (similarity_scratch_[row] > nearest_include_[row]) {
            nearest_include_[row] = similarity_scratch_[row];
            nearest_row_[row] = include_row;
        }
        similarity_scratch_[row] = 0;
    }
}

void RelevanceModel::index_columns() {
    column_start_.assign(features_.column_count + 1, 0);
    for (uint32_t column : features_.column) ++column_start_[column + 1];
    for (size_t column = 0; column < features_.column_count; ++column) column_start_[column + 1] += column_start_[column];
    column_row_.resize(features_.column.size());
    column_weight_.resize(features_.column.size());
    std::vector<uint32_t> next(column_start_.begin(), column_start_.end() - 1);
    for (uint32_t row = 0; row < features_.row_count(); ++row) {
        for (uint32_t i = features_.row_start[row]; i < features_.row_start[row + 1]; ++i) {
            const uint32_t slot = next[features_.column[i]]++;
            column_row_[slot] = row;
            column_weight_[slot] = features_.weight[i];
        }
    }
}

// Only the papers whose nearest include was the one taken back need a new
// nearest, found among the includes left.
void RelevanceModel::forget_nearest(uint32_t include_row) {
    std::vector<uint32_t> orphans;
    for (uint32_t row = 0; row < nearest_row_.size(); ++row) {
        if (nearest_include_[row] > 0 && nearest_row_[row] == include_row) {
            orphans.push_back(row);
            nearest_include_[row] = 0;
        }
    }
    for (uint32_t taught : taught_) {
        if (label_[taught] <= 0) continue;
        spread_include(taught, true);
        for (uint32_t row : orphans) {
            float similarity = similarity_to_spread_include(row);
            if (similarity > nearest_include_[row]) {
                nearest_include_[row] = similarity;
                nearest_row_[row] = taught;
            }
        }
        spread_include(taught, false);
    }
}

void RelevanceModel::train() {
    if (includes_ == 0 || excludes_ == 0) {
        fold_scoring_weights();
        return;
    }
    const double taught = static_cast<double>(taught_.size());
    // Each class gets half of the cost whatever its size, then the includes' half is weighed up.
    const double include_diagonal = 0.5 / (kIncludeWeight * kCost * taught / (2.0 * includes_));
    const double exclude_diagonal = 0.5 / (kCost * taught / (2.0 * excludes_));
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        std::shuffle(taught_.begin(), taught_.end(), shuffle_);
        double largest_gradient = 0;
        for (uint32_t row : taught_) {
            const double y = label_[row];
            const double diagonal = y > 0 ? include_diagonal : exclude_diagonal;
            const uint32_t begin = features_.row_start[row];
            const uint32_t end = features_.row_start[row + 1];
            const double gradient = y * margin(row) - 1.0 + diagonal * alpha_[row];
            const double projected = alpha_[row] > 0 ? gradient : std::min(gradient, 0.0);
            largest_gradient = std::max(largest_gradient, std::abs(projected));
            if (projected == 0) continue;
            const double updated = std::max(alpha_[row] - gradient / (squared_length_with_bias_[row] + diagonal), 0.0);
            const float change = static_cast<float>((updated - alpha_[row]) * y);
            alpha_[row] = updated;
            for (uint32_t i = begin; i < end; ++i) weights_[features_.column[i]] += change * features_.weight[i];
            weights_.back() += change;
        }
        if (largest_gradient < kTolerance) break;
    }
    fold_scoring_weights();
}
