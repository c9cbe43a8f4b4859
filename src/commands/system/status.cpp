/*
 * Writes a status out as JSON and supplies one with its default values, without a failing path.
 */
#include "commands/system/status.h"

Json to_json(const SystemStatus& status) {
    Json out = Json::object();
    out["appVersion"] = status.app_version;
    out["storageMode"] = status.storage_mode;
    out["processingMode"] = status.processing_mode;
    return out;
}

Result<SystemStatus> get_system_status() { return SystemStatus{}; }
