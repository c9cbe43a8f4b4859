#pragma once
// The project's list of exclusion reasons for title and abstract screening,
// in the order the reviewer gave them (keys 1-9 pick the first nine).
#include <cstdint>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"

struct ExclusionReason {
    int64_t reason_id = 0;
    std::string label;
};
Json to_json(const ExclusionReason& reason);

Result<std::vector<ExclusionReason>> list_exclusion_reasons(const std::string& project_path);

/// Adds a reason at the end of the list.
Result<std::vector<ExclusionReason>> add_exclusion_reason(const std::string& project_path, const std::string& label);

/// Renames a reason; decisions that carry it show the new name.
Result<std::vector<ExclusionReason>> rename_exclusion_reason(const std::string& project_path, int64_t reason_id,
                                                             const std::string& label);

/// Moves a reason to `position` (1 = first), the others keeping their order.
Result<std::vector<ExclusionReason>> move_exclusion_reason(const std::string& project_path, int64_t reason_id,
                                                           uint32_t position);
