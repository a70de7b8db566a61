// The start program of the sample release for Windows, as the Linux sample's
// shell script does it: it greets, prints its arguments (read from the wide
// command line, written as UTF-8) and a line on each of its two streams, and
// ends. Built by scripts/run-sample.sh --windows; it uses none of the
// launcher's code.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(size - 1));
    return bytes;
}

// One line with the Windows line end, written through at once.
void WriteLine(DWORD stream, const std::string& text) {
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    WriteLine(STD_OUTPUT_HANDLE, "Project Tarn is running (sample build for Windows).");
    WriteLine(STD_OUTPUT_HANDLE, "Arguments given: " + std::to_string(count > 0 ? count - 1 : 0));
    for (int i = 1; i < count; ++i) WriteLine(STD_OUTPUT_HANDLE, "  [" + Utf8(arguments[i]) + "]");
    LocalFree(arguments);
    WriteLine(STD_ERROR_HANDLE, "The game writes this line to its standard error.");
    WriteLine(STD_OUTPUT_HANDLE, "Goodbye.");
    return 0;
}
