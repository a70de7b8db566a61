// The registry of data compiled into the program, keyed by exact name. Names
// are added once at start-up on the main thread and only read afterwards.
#pragma once

#include <cstdint>
#include <string>

// Adds a record; adding a name that is present changes nothing.
void AddEmbeddedFile(const std::string& name, const unsigned char* data, std::int64_t size);

// The bytes and the length registered under the name; nullptr and 0 when absent.
const unsigned char* EmbeddedFileData(const std::string& name);
std::int64_t EmbeddedFileSize(const std::string& name);
