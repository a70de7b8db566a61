// Programs run to their end or watched in the background, on CreateProcessW
// with a command line quoted by the Windows rules; the programs of the Linux
// side through the host runner's spool folder (TARN_HOST_SPOOL).
#include "tests/support/run_program.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <windows.h>

#include "frontend/launcher.h"
#include "platform/handle_windows.h"
#include "platform/wide_windows.h"
#include "tests/support/temp_folder.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

constexpr auto POLL = milliseconds(5);

std::string CommandLine(const std::vector<std::string>& argv) {
    std::string line = "\"" + argv.at(0) + "\"";
    for (std::size_t i = 1; i < argv.size(); ++i) line += QuotedArgument(argv[i]);
    return line;
}

// Appends what waits in the pipe; false once the pipe has ended and is empty.
bool ReadWaiting(HANDLE pipe, std::string& into) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return false;
    if (waiting == 0) return true;
    std::string bytes(waiting, '\0');
    DWORD count = 0;
    if (!ReadFile(pipe, bytes.data(), waiting, &count, nullptr)) return false;
    into.append(bytes, 0, count);
    return true;
}

// The host runner's spool folder as this side reaches it, on drive Z:.
std::string Spool() {
    const char* spool = std::getenv("TARN_HOST_SPOOL");
    if (!spool || !*spool) throw std::runtime_error("no host runner: run the test through tests/fixtures/run_under_wine.sh");
    return std::string("Z:") + spool;
}

std::string UnixForm(const std::string& argument) {
    bool onZ = argument.size() >= 3 && (argument[0] == 'Z' || argument[0] == 'z') && argument[1] == ':' &&
               (argument[2] == '/' || argument[2] == '\\');
    return onZ ? argument.substr(2) : argument;
}

// The name of a request of this process in the spool.
std::string RequestName(int request) {
    return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(request);
}

// Hands a request to the host runner; gives its number.
int RequestHostProgram(const std::vector<std::string>& argv, const char* how) {
    static std::atomic<int> requests{0};
    const int request = requests++;
    const std::string name = RequestName(request);
    std::string fields = std::string(how) + '\0';
    for (const std::string& argument : argv) fields += UnixForm(argument) + '\0';
    const std::string path = Spool() + "/" + name + ".argv";
    WriteFileBytes(path + ".new", fields);
    std::filesystem::rename(path + ".new", path);
    return request;
}

// The runner's status file for the request, once there.
int AwaitHostStatus(const std::string& name) {
    const std::string path = Spool() + "/" + name + ".status";
    while (!Exists(path)) std::this_thread::sleep_for(POLL);
    return std::stoi(ReadFileBytes(path));
}

}  // namespace

TRunningProgram::TRunningProgram(const std::vector<std::string>& argv, const std::string& folder) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    THandle outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(outRead.Out(), outWrite.Out(), &inheritable, 0) ||
        !CreatePipe(errRead.Out(), errWrite.Out(), &inheritable, 0)) {
        throw std::runtime_error("pipe failed");
    }
    SetHandleInformation(outRead.Get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.Get(), HANDLE_FLAG_INHERIT, 0);
    THandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                              0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = outWrite.Get();
    startup.hStdError = errWrite.Get();
    std::wstring line = WideFromString(CommandLine(argv));
    std::wstring current = WideFromString(folder);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        folder.empty() ? nullptr : current.c_str(), &startup, &started)) {
        throw std::runtime_error("cannot start " + argv.at(0));
    }
    CloseHandle(started.hThread);
    child = DescriptorOfHandle(started.hProcess);
    out = DescriptorOfHandle(outRead.Release());
    err = DescriptorOfHandle(errRead.Release());
}

TRunningProgram::~TRunningProgram() {
    if (child >= 0) {
        TerminateProcess(HandleOfDescriptor(child), 137);
        WaitForSingleObject(HandleOfDescriptor(child), INFINITE);
        CloseHandle(HandleOfDescriptor(child));
    }
    if (out >= 0) CloseHandle(HandleOfDescriptor(out));
    if (err >= 0) CloseHandle(HandleOfDescriptor(err));
}

// Polls both pipes until something came or the time ran out; false once both have ended.
bool TRunningProgram::ReadSome(milliseconds timeout) {
    auto deadline = steady_clock::now() + timeout;
    int* descriptors[2] = {&out, &err};
    std::string* into[2] = {&result.output, &result.error};
    while (out >= 0 || err >= 0) {
        std::size_t before = result.output.size() + result.error.size();
        for (int i = 0; i < 2; ++i) {
            if (*descriptors[i] < 0 || ReadWaiting(HandleOfDescriptor(*descriptors[i]), *into[i])) continue;
            CloseHandle(HandleOfDescriptor(*descriptors[i]));
            *descriptors[i] = -1;
        }
        if (result.output.size() + result.error.size() > before || steady_clock::now() >= deadline) return true;
        std::this_thread::sleep_for(POLL);
    }
    return false;
}

// Reads until the program has ended and then what still waits: the streams
// themselves may stay open for long, held by a process that inherited them
// from the program (its game, with all the launcher's inheritable handles).
TProgramResult TRunningProgram::Finish(milliseconds timeout) {
    auto deadline = steady_clock::now() + timeout;
    bool ended = false;
    while ((out >= 0 || err >= 0) && !ended) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) break;
        ended = WaitForSingleObject(HandleOfDescriptor(child), 0) == WAIT_OBJECT_0;
        ReadSome(std::min(left, milliseconds(50)));
    }
    auto left = std::chrono::duration_cast<milliseconds>(deadline - steady_clock::now());
    HANDLE process = HandleOfDescriptor(child);
    DWORD code = 0;
    if (left.count() > 0 && WaitForSingleObject(process, static_cast<DWORD>(left.count())) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process, &code)) {
        CloseHandle(process);
        child = -1;
        result.status = static_cast<int>(code & 0xFF);
        return result;
    }
    result.status = -1;
    return result;
}

TTestPipe::TTestPipe() {
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) throw std::runtime_error("pipe failed");
    read = DescriptorOfHandle(readEnd);
    write = DescriptorOfHandle(writeEnd);
}

TTestPipe::~TTestPipe() {
    if (read >= 0) CloseHandle(HandleOfDescriptor(read));
    CloseWriteEnd();
}

void TTestPipe::Write(const std::string& bytes) {
    DWORD written = 0;
    if (!WriteFile(HandleOfDescriptor(write), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        throw std::runtime_error("cannot write into the pipe");
    }
}

void TTestPipe::CloseWriteEnd() {
    if (write >= 0) CloseHandle(HandleOfDescriptor(write));
    write = -1;
}

TProgramResult RunHostProgram(const std::vector<std::string>& argv) {
    const std::string name = RequestName(RequestHostProgram(argv, "wait"));
    TProgramResult result;
    result.status = AwaitHostStatus(name);
    const std::string base = Spool() + "/" + name;
    result.output = ReadFileBytes(base + ".out");
    result.error = ReadFileBytes(base + ".err");
    return result;
}

THostServer::THostServer(const std::vector<std::string>& argv) {
    server = RequestHostProgram(argv, "background");
}

THostServer::~THostServer() {
    const std::string name = RequestName(server);
    WriteFileBytes(Spool() + "/" + name + ".kill", "");
    AwaitHostStatus(name);
}
