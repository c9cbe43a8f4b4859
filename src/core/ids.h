#pragma once
#include <string>

// A random version-4 UUID: 36 lower-case characters with hyphens.
std::string new_uuid_v4();
