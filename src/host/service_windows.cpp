/*
 * Installs, removes and runs the watcher as a Windows service, and warns about drive letters a
 * service may not see. Installing checks the paths, registers a command line that starts this
 * program again, and prepares the log folder. When the service manager starts that command,
 * runService fills the shared `running` record before it hands its thread to the dispatcher;
 * serviceMain then runs the watcher on another thread while onControl passes on stop requests.
 * Functions that return an int give an exit status: 0 for success, 1 for a system failure, 2 for
 * input that was refused.
 */
#include "host/service_windows.h"

#include <windows.h>

#include <aclapi.h>

#include <mutex>
#include <set>

#include "base/ascii.h"
#include "base/windows_file_name.h"
#include "host/change_watching_windows.h"
#include "host/oem_text_windows.h"
#include "host/process.h"

namespace nodalyx {

namespace {

// System messages usually end in a full stop and a line break. Both are stripped so that callers
// can carry on the sentence: "Access is denied.\r\n" becomes "Access is denied". A code with no
// message gives its number instead.
std::string reasonOf(DWORD error) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason =
        n > 0 ? oemFromWide(std::wstring_view(text, n)) : "system error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

// Returns the exit status 1, so a caller can report and leave in one statement.
int failed(const std::string& what, DWORD error) {
    writeStandardError("nodalyx-watch: " + what + ": " + reasonOf(error) + "\n");
    return 1;
}

/// Owns a handle of the service manager and closes it.
class ServiceHandle {
public:
    explicit ServiceHandle(SC_HANDLE h) : h_(h) {}
    // A copy would close the same handle twice.
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle() {
        if (h_ != nullptr) CloseServiceHandle(h_);
    }
    SC_HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    SC_HANDLE h_;
};

/// One argument as the system's start-up code splits command lines: quoted when it holds a
/// blank or a quote, backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument is quoted too; bare, it would vanish from the command line and shift those
    // after it.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean. Before a quote,
        // n of them become 2n+1, the last one escaping the quote: `a\"b` turns into `"a\\\"b"`.
        // Before anything else they stay as they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Backslashes at the end would escape the closing quote, so they are doubled: `C:\My Dir\`
    // becomes `"C:\My Dir\\"`.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// "C:WHO.CFG" and "\SF\WHO.CFG" are both refused, since they depend on a current folder or drive,
// and a service does not share those with the user who installs it.
bool isFullPath(const std::string& path) {
    bool drive = path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' &&
                 (path[2] == '\\' || path[2] == '/');
    bool network = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
                   (path[1] == '\\' || path[1] == '/');
    return drive || network;
}

std::wstring thisProgram() {
    // 32768 characters is the longest path Windows handles, so the name is not cut short at
    // MAX_PATH.
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

std::wstring programData() {
    wchar_t folder[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH);
    // An unset variable gives 0, and a value too long for the buffer gives the size needed; both
    // fall back to the usual folder.
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : L"C:\\ProgramData";
}

/// Lets LocalService write in `folder` and what is made in it; false when the system refused.
bool giveToLocalService(const std::wstring& folder) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    if (!CreateWellKnownSid(WinLocalServiceSid, nullptr, sid, &sidSize)) return false;
    // `old` will point into `descriptor`, so the descriptor must stay allocated until the new list
    // has been built from it.
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &old, nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    EXPLICIT_ACCESSW access{};
    // DELETE is added because the generic read and write rights do not include it, and renaming or
    // deleting a file needs it.
    access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;
    // GRANT_ACCESS adds to the entries already in the list, so the access others have to the
    // folder is kept.
    access.grfAccessMode = GRANT_ACCESS;
    // Files and folders made inside later inherit the entry, so a log created afterwards is
    // covered.
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<wchar_t*>(sid);
    PACL updated = nullptr;
    bool given = SetEntriesInAclW(1, &access, old, &updated) == ERROR_SUCCESS &&
                 SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION, nullptr, nullptr, updated,
                                       nullptr) == ERROR_SUCCESS;
    LocalFree(updated);
    LocalFree(descriptor);
    return given;
}

/// The folder a log file is in.
std::wstring folderOf(const std::wstring& path) {
    std::size_t cut = path.find_last_of(L"\\/");
    // "C:\LOGS\A.log" gives "C:\LOGS"; a bare file name gives the current folder.
    return cut == std::wstring::npos ? L"." : path.substr(0, cut);
}

// ---- running under the service manager ------------------------------------------------------

/// The service this process runs as: what the service manager's threads share.
struct ServiceRun {
    std::wstring name;
    std::function<int()> watch;
    SERVICE_STATUS_HANDLE handle = nullptr;
    std::mutex reporting;
    DWORD checkPoint = 0;
    // Starts as a failure, so runService returns 1 if serviceMain leaves before the watcher has
    // run.
    int status = 1;
};

/// One service a process: the service manager's threads find it here.
ServiceRun running;

// Called from the service's thread and from the control handler, so the lock keeps check points
// and the reports that carry them in the same order.
void report(DWORD state, int status = 0) {
    std::lock_guard<std::mutex> lock(running.reporting);
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    // Stop and shutdown are accepted while running and in no other state, so no stop request comes
    // before the watcher's start or during a stop.
    s.dwControlsAccepted =
        state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    // The watcher's own status goes in the service-specific field, which the manager reads only
    // when the main code says so. Status 2 is sent as ERROR_SERVICE_SPECIFIC_ERROR with 2 beside
    // it.
    s.dwWin32ExitCode = status == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    s.dwServiceSpecificExitCode = static_cast<DWORD>(status);
    bool pending = state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING;
    // The manager takes a rising check point as progress during a pending state. The counter is
    // not reset: the start reports 1 and a later stop 2. The hint below is in milliseconds, so 10
    // seconds.
    s.dwCheckPoint = pending ? ++running.checkPoint : 0;
    s.dwWaitHint = pending ? 10000 : 0;
    SetServiceStatus(running.handle, &s);
}

DWORD WINAPI onControl(DWORD control, DWORD, void*, void*) {
    switch (control) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            // The pending state is reported before the watcher is asked to stop; the other way
            // round, serviceMain could report STOPPED first and this report would then overwrite
            // it. The handler returns without waiting for the watcher to end.
            report(SERVICE_STOP_PENDING);
            requestWatcherStop();
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            // The manager already holds the last status sent, so there is nothing to add.
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

/// The service's own thread: the watcher runs here until it is asked to stop.
void WINAPI serviceMain(DWORD, wchar_t**) {
    running.handle = RegisterServiceCtrlHandlerExW(running.name.c_str(), onControl, nullptr);
    if (running.handle == nullptr) return;
    report(SERVICE_START_PENDING);
    // Must come before watch(), which does not return until the service ends; the manager would
    // otherwise see it as still starting.
    report(SERVICE_RUNNING);
    running.status = running.watch();
    report(SERVICE_STOPPED, running.status);
}

// ---- drive letters a service cannot see ----------------------------------------------------

class DriveNoticingFileSystem : public FileSystem {
public:
    DriveNoticingFileSystem(std::unique_ptr<FileSystem> fs,
                            std::function<void(std::string_view)> notice)
        : fs_(std::move(fs)), notice_(std::move(notice)) {}

    bool findOrdinaryFile(std::string_view path, std::string* whyNot) override {
        look(path);
        return fs_->findOrdinaryFile(path, whyNot);
    }
    std::unique_ptr<TextFile> openTextFile(std::string_view path) override {
        look(path);
        return fs_->openTextFile(path);
    }
    std::unique_ptr<RecordFile> openRecordFile(std::string_view path) override {
        look(path);
        return fs_->openRecordFile(path);
    }
    void replaceFiles(std::span<const FileContents> files) override {
        // All the paths are looked at before the batch is handed over whole, so the inner file
        // system still gets it as one replacement.
        for (const FileContents& file : files)
            look(file.path);
        fs_->replaceFiles(files);
    }
    void replaceHostFiles(std::span<const FileContents> files) override {
        for (const FileContents& file : files)
            look(file.path);
        fs_->replaceHostFiles(files);
    }
    void removeStaleTemporaries(std::span<const std::string> dosPaths,
                                std::span<const std::string> hostPaths) override {
        fs_->removeStaleTemporaries(dosPaths, hostPaths);
    }
    void forgetListings() override { fs_->forgetListings(); }
    std::string hostPathOf(std::string_view path) override {
        look(path);
        return fs_->hostPathOf(path);
    }

private:
    void look(std::string_view path) {
        if (path.size() < 2 || path[1] != ':' || !isAsciiLetter(path[0])) return;
        // A letter is recorded before it is examined, so it is looked up once whether or not a
        // notice follows; "c:" and "C:" count as the same drive.
        if (!looked_.insert(asciiUpper(path[0])).second) return;
        std::string notice = serviceDriveNotice(path);
        // The callback gets a view of a local string and must copy the text if it keeps it.
        if (!notice.empty()) notice_(notice);
    }

    std::unique_ptr<FileSystem> fs_;
    std::function<void(std::string_view)> notice_;
    std::set<char> looked_;
};

}  // namespace

int refuseUnusableServiceName(const std::string& name) {
    const std::string log = name + ".log";
    std::string why = whyNoWindowsFileName(name);
    // The name can be acceptable by itself and still fail here, because ".log" adds four
    // characters.
    if (why.empty() && log.size() > longestWindowsFileName) {
        why = "with .log it is longer than the " + std::to_string(longestWindowsFileName) +
              " characters a file name may have";
    }
    if (why.empty()) return 0;
    writeStandardError("nodalyx-watch: --install-service " + name +
                       ": the service's log file is named after the service (%ProgramData%"
                       "\\NODALYX\\" +
                       log + "), and Windows cannot use the name for a file: " + why +
                       "; choose another name\n");
    return 2;
}

int installService(const std::string& name, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& fullPaths, const std::string& logPath) {
    // Paths are checked before the service manager is opened, so a refusal leaves the system
    // unchanged. Empty entries are skipped.
    for (const std::string& path : fullPaths) {
        if (path.empty() || isFullPath(path)) continue;
        writeStandardError("nodalyx-watch: " + path +
                           " is not a full path; a service starts in the system's folder, so "
                           "give every path with its drive and folders (C:\\SF\\WHO.CFG)\n");
        return 2;
    }
    // The manager stores one command line, not a list, so the program and each argument are quoted
    // to be split again in the same way at start-up.
    std::wstring command = quoted(thisProgram());
    for (const std::string& argument : arguments)
        command += L" " + quoted(wideFromOem(argument));

    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!manager) {
        return failed("opening the service manager (installing a service takes an administrator)",
                      GetLastError());
    }
    std::wstring wideName = wideFromOem(name);
    std::wstring display = L"NODALYX who's online (" + wideName + L")";
    ServiceHandle service(CreateServiceW(
        manager.get(), wideName.c_str(), display.c_str(), SERVICE_CHANGE_CONFIG,
        SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(),
        nullptr, nullptr, nullptr, L"NT AUTHORITY\\LocalService", L""));
    if (!service) return failed("installing the service " + name, GetLastError());
    std::wstring about =
        L"Keeps the who's-online display files of every node of the BBS fresh (nodalyx-watch).";
    SERVICE_DESCRIPTIONW description{about.data()};
    // The result is not looked at: the service is installed by now and works without a
    // description.
    ChangeServiceConfig2W(service.get(), SERVICE_CONFIG_DESCRIPTION, &description);

    // A failure here gives a warning and the installation still counts as done.
    makeLogFolder(logPath);
    std::string said = "nodalyx-watch: installed the service " + name +
                       ", started with the system as LocalService:\n  " + oemFromWide(command) +
                       "\nits log: " + logPath + "\nstart it now with: sc start " + name + "\n";
    for (const std::string& path : fullPaths) {
        std::string notice = path.empty() ? "" : serviceDriveNotice(path);
        if (!notice.empty()) said += "warning: " + notice + "\n";
    }
    writeStandardOutput(said);
    return 0;
}

int removeService(const std::string& name) {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) {
        return failed("opening the service manager (removing a service takes an administrator)",
                      GetLastError());
    }
    ServiceHandle service(OpenServiceW(manager.get(), wideFromOem(name).c_str(),
                                       SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) return failed("opening the service " + name, GetLastError());
    SERVICE_STATUS status{};
    if (QueryServiceStatus(service.get(), &status) && status.dwCurrentState != SERVICE_STOPPED) {
        ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
        // Waits for up to 200 times 100 ms, about 20 seconds. Deletion follows even if the service
        // has not stopped by then: Windows marks it and removes it once it has stopped and its
        // open handles are closed.
        for (int i = 0; i < 200 && status.dwCurrentState != SERVICE_STOPPED; ++i) {
            Sleep(100);
            if (!QueryServiceStatus(service.get(), &status)) break;
        }
    }
    if (!DeleteService(service.get()))
        return failed("removing the service " + name, GetLastError());
    writeStandardOutput("nodalyx-watch: removed the service " + name + "\n");
    return 0;
}

int runService(const std::string& name, std::function<int()> watch) {
    // Both fields must be set before the dispatcher starts, since serviceMain reads them on
    // another thread. The table below also points into running.name.
    running.name = wideFromOem(name);
    running.watch = std::move(watch);
    SERVICE_TABLE_ENTRYW table[] = {{running.name.data(), serviceMain}, {nullptr, nullptr}};
    // On success this blocks until the service has stopped, using this thread to deliver control
    // requests. It fails when the program was started by hand, which the message explains.
    if (!StartServiceCtrlDispatcherW(table)) {
        return failed("--service " + name +
                          " is how the service manager starts the installed service; start it "
                          "with: sc start " +
                          name,
                      GetLastError());
    }
    return running.status;
}

void makeLogFolder(const std::string& logPath) {
    std::wstring folder = folderOf(wideFromOem(logPath));
    // Makes just the last folder of the path; a missing parent is reported as a failure. Access is
    // given to a new folder only, so one that already exists keeps its permissions.
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
        if (giveToLocalService(folder)) return;
        writeStandardError("nodalyx-watch: warning: cannot let LocalService write in " +
                           oemFromWide(folder) +
                           "; the service may not be able to write its log\n");
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
        writeStandardError("nodalyx-watch: warning: cannot make " + oemFromWide(folder) + ": " +
                           reasonOf(GetLastError()) + "; the service cannot write its log\n");
    }
}

std::string defaultServiceLog(const std::string& name) {
    // With the usual folder, the name WHO gives C:\ProgramData\NODALYX\WHO.log.
    return oemFromWide(programData()) + "\\NODALYX\\" + name + ".log";
}

// The answer depends on who asks. During installation the user's own drives are visible, so the
// SUBST or network warning can apply; inside the service the same letter may not exist at all,
// which the first test catches. An empty result means there is nothing to warn about.
std::string serviceDriveNotice(std::string_view path) {
    if (path.size() < 2 || path[1] != ':' || !isAsciiLetter(path[0])) return {};
    char letter = asciiUpper(path[0]);
    std::string drive = std::string(1, letter) + ":";
    std::string where = "drive " + drive + " (in " + std::string(path) + ")";
    // GetDriveTypeW wants the root with its backslash, while QueryDosDeviceW further down wants
    // the letter and colon alone.
    wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    UINT type = GetDriveTypeW(root);
    if (type == DRIVE_NO_ROOT_DIR) {
        return where +
               " does not exist for this process: a service sees neither the drive letters "
               "made by SUBST nor the network drives mapped by a logged-in user; configure the "
               "folder's real path (C:\\BBS\\...) or its \\\\server\\share path instead";
    }
    // A SUBST drive's device is the folder it stands for: \??\C:\BBS.
    wchar_t device[] = {static_cast<wchar_t>(letter), L':', L'\0'};
    std::wstring target(4096, L'\0');
    if (QueryDosDeviceW(device, target.data(), static_cast<DWORD>(target.size())) != 0) {
        // The answer can hold several strings, each ended by a null; the first is the mapping now
        // in force.
        target.resize(wcslen(target.c_str()));
        if (target.size() > 6 && target.compare(0, 4, L"\\??\\") == 0 && target[5] == L':') {
            return where + " is made by SUBST for " + oemFromWide(target.substr(4)) +
                   ": a service sees it only when it is made for the whole system, never one "
                   "made in a user's logon; the real path is safer";
        }
    }
    if (type == DRIVE_REMOTE) {
        return where +
               " is a network drive: a service does not see the drives a logged-in user "
               "mapped; use its \\\\server\\share path, and --poll if changes are missed";
    }
    return {};
}

std::unique_ptr<FileSystem> noticingServiceDrives(std::unique_ptr<FileSystem> fs,
                                                  std::function<void(std::string_view)> notice) {
    // Takes over both the file system and the callback, so they live as long as the wrapper.
    return std::make_unique<DriveNoticingFileSystem>(std::move(fs), std::move(notice));
}

}  // namespace nodalyx
