// Prints the working set and handle count of running processes, found by process id or by
// executable name, one line each: "pid=... name=... working_set=... peak_working_set=...
// handles=... handle_source=...". Used by the soak run to watch the program from outside, under
// the same Wine prefix. Wine answers GetProcessHandleCount with 0 for every process; the count then
// comes from the system's handle table (NtQuerySystemInformation), which Wine's server fills, and
// handle_source says which one was used. Exit code 0 when every matching process was read, 1 when
// none matched, 2 when one could not be read, 3 on bad usage. Windows-only.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

struct ProcessEntry {
    DWORD id;
    std::wstring name;
};

std::vector<ProcessEntry> ListProcesses()
{
    std::vector<ProcessEntry> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.push_back({entry.th32ProcessID, entry.szExeFile});
    CloseHandle(snapshot);
    return processes;
}

bool SameNameIgnoringCase(const std::wstring& a, const wchar_t* b)
{
    if (a.size() != std::wcslen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

// The system handle table as NtQuerySystemInformation(SystemHandleInformation) returns it; the
// SDK headers of every compiler do not all declare it.
struct SystemHandleEntry {
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT handleValue;
    PVOID object;
    ULONG grantedAccess;
};
struct SystemHandleTable {
    ULONG count;
    SystemHandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
constexpr ULONG SystemHandleInformationClass = 16;
constexpr LONG InfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr ULONG LargestTableBytes = 256u << 20;

// Handles owned by the process in the system handle table; false when the table is unavailable.
bool CountHandlesInSystemTable(DWORD processId, DWORD& handles)
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto query = ntdll ? reinterpret_cast<QuerySystemInformation>(
                             reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
                       : nullptr;
    if (query == nullptr) return false;
    std::vector<unsigned char> buffer(1u << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(SystemHandleInformationClass, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == InfoLengthMismatch && buffer.size() < LargestTableBytes) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, needed));
            continue;
        }
        if (status < 0) return false;
        break;
    }
    const auto* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
    const size_t room = (buffer.size() - offsetof(SystemHandleTable, entries)) / sizeof(SystemHandleEntry);
    const size_t count = std::min<size_t>(table->count, room);
    handles = 0;
    for (size_t i = 0; i < count; ++i)
        if (table->entries[i].ownerProcessId == processId) ++handles;
    return true;
}

std::string ToUtf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

// True when the process was read and its line printed.
bool PrintProcessStats(const ProcessEntry& process)
{
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process.id);
    if (handle == nullptr) {
        std::fprintf(stderr, "pid=%lu: OpenProcess failed (%lu)\n", process.id, GetLastError());
        return false;
    }
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    DWORD handles = 0;
    const bool memoryRead = GetProcessMemoryInfo(handle, &counters, sizeof counters) != FALSE;
    const DWORD memoryError = memoryRead ? 0 : GetLastError();
    const bool handlesRead = GetProcessHandleCount(handle, &handles) != FALSE;
    const DWORD handlesError = handlesRead ? 0 : GetLastError();
    CloseHandle(handle);
    // Every running process holds some handles: a count of 0 means the call is not implemented.
    const char* handleSource = "process";
    if (!handlesRead || handles == 0) {
        DWORD tableCount = 0;
        if (CountHandlesInSystemTable(process.id, tableCount) && tableCount > 0) {
            handles = tableCount;
            handleSource = "system_table";
        }
    }
    if (!memoryRead || !handlesRead) {
        std::fprintf(stderr, "pid=%lu: memory %s (%lu), handles %s (%lu)\n", process.id,
                     memoryRead ? "read" : "not read", memoryError, handlesRead ? "read" : "not read",
                     handlesError);
        return false;
    }
    std::printf("pid=%lu name=%s working_set=%llu peak_working_set=%llu handles=%lu handle_source=%s\n",
                process.id, ToUtf8(process.name).c_str(),
                static_cast<unsigned long long>(counters.WorkingSetSize),
                static_cast<unsigned long long>(counters.PeakWorkingSetSize), handles, handleSource);
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 || argv[1][0] == L'\0') {
        std::fputs("usage: process_stats PID|EXECUTABLE-NAME\n", stderr);
        return 3;
    }
    wchar_t* end = nullptr;
    const unsigned long id = std::wcstoul(argv[1], &end, 10);
    const bool byId = *end == L'\0';

    bool anyMatched = false, allRead = true;
    for (const ProcessEntry& process : ListProcesses()) {
        if (byId ? process.id != id : !SameNameIgnoringCase(process.name, argv[1])) continue;
        anyMatched = true;
        allRead = PrintProcessStats(process) && allRead;
    }
    std::fflush(stdout);
    if (!anyMatched) {
        std::fputs("no such process\n", stderr);
        return 1;
    }
    return allRead ? 0 : 2;
}
