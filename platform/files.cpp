// The parts of the file services that are the same on every platform: the
// kind of a path, and making folders along a path made absolute with "." and
// ".." resolved. The system's parts are in files_linux.cpp and files_windows.cpp.
#include "platform/files.h"

#include <string_view>
#include <vector>

namespace {

// The root of the absolute form of the path ("/" separators, ending in "/")
// and its pieces, with "." and ".." resolved and empty pieces dropped; false
// when a relative path meets a current directory that cannot be named.
bool AbsolutePieces(const std::string& path, std::string& root, std::vector<std::string>& pieces) {
    std::size_t start = 0;
    const std::string full = AbsolutePath(path, start);
    if (full.empty()) return false;
    const std::string_view separators = PATH_SEPARATORS;
    root = full.substr(0, start);
    for (char& c : root) c = separators.find(c) == std::string_view::npos ? c : '/';
    if (root.back() != '/') root += '/';
    while (start <= full.size()) {
        std::size_t separator = full.find_first_of(separators, start);
        if (separator == std::string::npos) separator = full.size();
        std::string piece = full.substr(start, separator - start);
        if (piece == "..") {
            if (!pieces.empty()) pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = separator + 1;
    }
    return true;
}

// The root (which ends in "/") followed by the pieces, "/" between them.
std::string JoinedPieces(const std::string& root, const std::vector<std::string>& pieces) {
    std::string path = root;
    for (std::size_t i = 0; i < pieces.size(); ++i) path += (i == 0 ? "" : "/") + pieces[i];
    return path;
}

}  // namespace

int PathKind(const std::string& path) {
    return PathFacts(path).kind;
}

bool MakeFolder(const std::string& path, bool recursive) {
    std::string walked;
    std::vector<std::string> pieces;
    if (!AbsolutePieces(path, walked, pieces)) return false;
    // A folder at the whole path has a folder at every component above it.
    if (PathKind(JoinedPieces(walked, pieces)) == 2) return true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        walked += pieces[i];
        bool last = i + 1 == pieces.size();
        if (!recursive && !last) {
            if (PathKind(walked) != 2) return false;
        } else if (!EnsureFolder(walked)) {
            return false;
        }
        walked += "/";
    }
    return true;
}
