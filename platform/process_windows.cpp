// The process service on Windows: the command line goes to CreateProcessW as
// it is, with three anonymous pipes for the started program's standard
// streams, in a new process group without a console. The end of a process is
// told by its handle, whatever exit code it gave.
#include "platform/process.h"

#include <mutex>
#include <vector>

#include <windows.h>

#include "platform/handle_windows.h"
#include "platform/wide_windows.h"

namespace {

// No console, and a process group of its own: 0x208.
constexpr DWORD CREATION_FLAGS = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
static_assert(CREATION_FLAGS == 0x208 && sizeof(STARTUPINFOW) == 104);

// Processes started and not yet seen ended, by their handles' values.
std::mutex& ListLock() {
    static auto* lock = new std::mutex();
    return *lock;
}

std::vector<int>& Running() {
    static auto* running = new std::vector<int>();
    return *running;
}

void Forget(int handle) {
    std::vector<int>& running = Running();
    std::erase(running, handle);
}

// One anonymous pipe; both handles inheritable but for the launcher's end.
struct TPipe {
    THandle read;
    THandle write;
    bool Open(bool launcherReads) {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
        if (!CreatePipe(read.Out(), write.Out(), &attributes, 0)) return false;
        SetHandleInformation(launcherReads ? read.Get() : write.Get(), HANDLE_FLAG_INHERIT, 0);
        return true;
    }
};

std::unique_ptr<TPipeStream> LauncherEnd(THandle& end) {
    return std::make_unique<TPipeStream>(DescriptorOfHandle(end.Release()));
}

}  // namespace

TPipeStream::~TPipeStream() {
    if (descriptor >= 0) CloseHandle(HandleOfDescriptor(descriptor));
}

std::int64_t TPipeStream::ReadAvail() const {
    DWORD waiting = 0;
    if (descriptor < 0 || !PeekNamedPipe(HandleOfDescriptor(descriptor), nullptr, 0, nullptr, &waiting, nullptr)) {
        return 0;
    }
    return waiting;
}

std::string TPipeStream::ReadPipe() const {
    std::string bytes(static_cast<std::size_t>(ReadAvail()), '\0');
    if (bytes.empty()) return bytes;
    DWORD count = 0;
    if (!ReadFile(HandleOfDescriptor(descriptor), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr)) {
        count = 0;
    }
    bytes.resize(count);
    return bytes;
}

TProcess::~TProcess() = default;

std::shared_ptr<TProcess> TProcess::Create(const std::string& commandLine, [[maybe_unused]] int flags) {
    TPipe output, input, error;
    if (!output.Open(true) || !input.Open(false) || !error.Open(true)) return nullptr;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.read.Get();
    startup.hStdOutput = output.write.Get();
    startup.hStdError = error.write.Get();
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::wstring line = WideFromString(commandLine);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATION_FLAGS, nullptr, nullptr, &startup,
                        &started)) {
        return nullptr;
    }
    CloseHandle(started.hThread);
    output.write.Close();
    input.read.Close();
    error.write.Close();
    std::shared_ptr<TProcess> process(new TProcess());
    process->handle = DescriptorOfHandle(started.hProcess);
    process->id = static_cast<int>(started.dwProcessId);
    process->pipe = LauncherEnd(output.read);
    process->in = LauncherEnd(input.write);
    process->err = LauncherEnd(error.read);
    std::lock_guard<std::mutex> guard(ListLock());
    Running().push_back(process->handle);
    return process;
}

int TProcess::Status() {
    if (ended) return 0;
    std::lock_guard<std::mutex> guard(ListLock());
    HANDLE process = HandleOfDescriptor(handle);
    // The exit code cannot tell: 259 reads as running, also from a game that ended with it.
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) return 1;
    ended = true;
    Forget(handle);
    CloseHandle(process);
    handle = -1;
    return 0;
}

void TProcess::TerminateAll() {
    std::lock_guard<std::mutex> guard(ListLock());
    for (int handle : Running()) {
        HANDLE process = HandleOfDescriptor(handle);
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    }
}
