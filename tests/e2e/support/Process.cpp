#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace {

// The processes the test started itself (TChild), as opposed to those that came back to it when
// their parent ended.
std::set<pid_t> &StartedByTheTest() {
    static std::set<pid_t> started;
    return started;
}

// The programs by their marks, the mark being the index here.
constexpr const char *ChildMark = "VORBIK_TEST_CHILD=";
std::vector<std::string> &MarkedPrograms() {
    static std::vector<std::string> programs;
    return programs;
}

} // namespace

bool WaitFor(const std::function<bool()> &condition, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TOutputFile::TOutputFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorbik-e2e-XXXXXX").string();
    fd = mkstemp(pattern.data());
    if (fd >= 0)
        unlink(pattern.c_str());
}

TOutputFile::TOutputFile(const std::filesystem::path &kept)
    : fd(open(kept.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {}

TOutputFile::~TOutputFile() {
    if (fd >= 0)
        close(fd);
}

std::string TOutputFile::Text() const {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

TFolder::TFolder(const std::string &name) {
    std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
    if (mkdtemp(pattern.data()))
        root = pattern;
}

TFolder::~TFolder() {
    std::error_code ignored;
    if (!root.empty() && !kept)
        std::filesystem::remove_all(root, ignored);
}

TChild::TChild(const std::vector<std::string> &arguments,
               const std::vector<std::string> &environment, int out, int err, int keepOpen) {
    std::vector<char *> argv, envp;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string &variable : environment)
        envp.push_back(const_cast<char *>(variable.c_str()));
    const std::string mark = ChildMark + std::to_string(MarkedPrograms().size());
    MarkedPrograms().push_back(arguments.at(0));
    envp.push_back(const_cast<char *>(mark.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepOpen)
                close(fd);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid > 0)
        StartedByTheTest().insert(pid);
}

std::optional<int> TChild::Ended() {
    if (status)
        return status;
    int raw = 0;
    if (pid > 0 && waitpid(pid, &raw, WNOHANG) == pid) {
        status = raw;
        StartedByTheTest().erase(pid);
    }
    return status;
}

void TChild::Stop() {
    if (pid <= 0 || Ended())
        return;
    kill(pid, SIGTERM);
    if (!WaitFor([this] { return Ended().has_value(); }, 3s)) {
        kill(pid, SIGKILL);
        int raw = 0;
        waitpid(pid, &raw, 0);
        status = raw;
        StartedByTheTest().erase(pid);
    }
}

std::string Describe(int status) {
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

std::vector<TOrphan> Orphans() {
    std::vector<TOrphan> orphans;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (pid <= 0 || StartedByTheTest().count(pid) || !std::getline(stat, line) ||
            line.rfind(')') == std::string::npos)
            continue;
        // After the name in parentheses: the state, then the parent's id.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        if (!(rest >> state >> parent) || parent != getpid())
            continue;
        if (state == "Z") {
            waitpid(pid, nullptr, WNOHANG);
            continue;
        }
        TOrphan orphan{pid, {}, {}};
        std::ifstream cmdline(entry.path() / "cmdline");
        std::getline(cmdline, orphan.command, '\0');
        std::ifstream environment(entry.path() / "environ");
        for (std::string variable; std::getline(environment, variable, '\0');)
            if (variable.rfind(ChildMark, 0) == 0) {
                const std::size_t index = std::stoul(variable.substr(std::strlen(ChildMark)));
                if (index < MarkedPrograms().size())
                    orphan.startedBy = MarkedPrograms()[index];
            }
        orphans.push_back(orphan);
    }
    return orphans;
}

std::vector<TOrphan> OrphansOf(const std::string &program) {
    std::vector<TOrphan> left = Orphans();
    std::erase_if(left, [&](const TOrphan &orphan) {
        return std::filesystem::path(orphan.startedBy).filename() !=
               std::filesystem::path(program).filename();
    });
    return left;
}

void EndOrphans() {
    for (const TOrphan &orphan : Orphans())
        kill(orphan.pid, SIGKILL);
    WaitFor([] { return Orphans().empty(); }, StepTimeout);
}

std::string ReadyLine(int fd) {
    std::string line;
    pollfd wait{fd, POLLIN, 0};
    const auto deadline = Clock::now() + StartTimeout;
    while (line.find('\n') == std::string::npos && Clock::now() < deadline &&
           poll(&wait, 1, 100) >= 0) {
        char c = 0;
        if ((wait.revents & (POLLIN | POLLHUP)) && read(fd, &c, 1) == 1)
            line += c;
        else if (wait.revents & POLLHUP)
            break;
    }
    if (line.find('\n') == std::string::npos)
        return {};
    return line.substr(0, line.find('\n'));
}

bool OnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}
