/*
 * Sends the child's stdout and stderr to two temporary files, polls until it ends or its time is
 * up, then reads both files back and removes them. Because the output goes to files and not pipes,
 * a child that prints a lot cannot block while the parent merely waits. A failed spawn skips the
 * wait but still reaches the reading and clean-up, leaving exitStatus at -1.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env, int timeoutSeconds) {
    ProcessResult result;
    char outPath[] = "/tmp/pinwork-child-out-XXXXXX";
    char errPath[] = "/tmp/pinwork-child-err-XXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    if (outFd < 0 || errFd < 0) {
        return result;
    }

    // An entry of `env` replaces the variable of the same name: the first of two would win.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The '=' stays in the name so that only whole names match: "HOME=/x" in `env` displaces
        // an inherited "HOME=/root" but leaves "HOMEDIR=/y" alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(),
                         [&name](const std::string& v) { return v.rfind(name, 0) == 0; })) {
            environment.push_back(entry);
        }
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    // These pointers lead into the strings of `environment`, which must not change from here until
    // the spawn.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    // The child gets stdin, stdout and stderr and nothing else of the test process.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);

    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // Reaps the killed child so that no zombie stays behind; -1 then overwrites its
                // status to mark the timeout.
                waitpid(pid, &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A child ended by a signal fails WIFEXITED and so keeps -1 as well.
        if (status != -1 && WIFEXITED(status)) {
            result.exitStatus = WEXITSTATUS(status);
        }
    }
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    unlink(outPath);
    unlink(errPath);
    return result;
}
