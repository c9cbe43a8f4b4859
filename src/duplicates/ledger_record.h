#pragma once
// The whole record a ledger row keeps, so that a restore gives back what was
// read: every mapped field as a paper stores it and the original row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "duplicates/paper_decisions.h"

struct LedgerRecord {
    std::string title;
    std::string authors_raw;
    std::optional<int32_t> publication_year;
    std::string source_title;
    std::string doi;   // normalised
    std::string issn;  // normalised
    std::optional<uint32_t> citation_count;
    std::string original_record_json;  // the original row as a JSON object
    std::string document_type;
    std::string language;
    // A paper a reviewer confirmed as a duplicate comes back under its own id
    // and with the screening decisions it had; both are empty for a record the
    // import never kept.
    std::string paper_id;
    std::vector<PaperDecision> screening;
    // The kept paper's earlier values of the fields that were filled from this
    // record when it was confirmed, by field name; empty when none was.
    Json kept_before = Json::object();
};

// One compact JSON object; the original row is kept as an object inside it.
Result<std::string> ledger_record_json(const LedgerRecord& record);

// Nothing when the text is not a record written by `ledger_record_json`.
std::optional<LedgerRecord> read_ledger_record(std::string_view json);
