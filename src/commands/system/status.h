/*
 * Defines the application's version and identifier, and a status record whose member defaults are
 * the very values that get reported.
 */
#pragma once
#include "core/json.h"
#include "core/result.h"

inline constexpr const char* kAppVersion = "0.3.0-beta.1";
// Names the per-user data folder.
inline constexpr const char* kAppIdentifier = "com.vantrel.studio";

struct SystemStatus {
    std::string app_version = kAppVersion;
    std::string storage_mode = "local";
    std::string processing_mode = "on-device";
};

Json to_json(const SystemStatus& status);

Result<SystemStatus> get_system_status();
