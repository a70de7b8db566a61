// The registry of embedded files: written at start-up, read afterwards.
#include "platform/embedded_files.h"

#include <map>

namespace {

struct TEmbeddedFile {
    const unsigned char* data;
    std::int64_t size;
};

// Never destroyed, so a worker still running at process end can read it.
std::map<std::string, TEmbeddedFile>& Registry() {
    static auto* registry = new std::map<std::string, TEmbeddedFile>();
    return *registry;
}

const TEmbeddedFile* Find(const std::string& name) {
    auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : &found->second;
}

}  // namespace

void AddEmbeddedFile(const std::string& name, const unsigned char* data, std::int64_t size) {
    Registry().emplace(name, TEmbeddedFile{data, size});
}

const unsigned char* EmbeddedFileData(const std::string& name) {
    const TEmbeddedFile* file = Find(name);
    return file ? file->data : nullptr;
}

std::int64_t EmbeddedFileSize(const std::string& name) {
    const TEmbeddedFile* file = Find(name);
    return file ? file->size : 0;
}
