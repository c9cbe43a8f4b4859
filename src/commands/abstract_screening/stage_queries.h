#pragma once
// Reads shared by the stage's commands.
#include <optional>
#include <string>

#include "core/result.h"
#include "core/sqlite.h"

// The papers of the scope: a FROM clause naming the papers `p`, with ?1 bound
// to the scope's run id (NULL: every paper of the dataset).
inline constexpr std::string_view kScopePapers = R"sql(papers p
    WHERE ?1 IS NULL OR EXISTS (SELECT 1 FROM paper_screening ps
                                WHERE ps.paper_id = p.id AND ps.rule_id = ?1 AND ps.decision = 'included'))sql";

/// The journal-quality run the scope is limited to, or nothing for every paper.
Result<std::optional<std::string>> read_scope_rule(Database& database);
