/*
 * Builds a throwaway network out of Linux network namespaces: one for a computer and one for each
 * device subnet, joined by veth pairs and set up through the ip command. Isolate first gives the
 * process a private /run/netns and network, and Create lays out the lab inside it. Programs then
 * start through Spawn, which records them in children_ until Stop or the destructor ends them.
 * Isolate and Create report failure through whyNot, while the later operations throw.
 */
#include "tools/lab/NetLab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace dorix::lab {
namespace {

// Reads errno when called, so no other system call may come between the failure and this.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// The text sits in the stream's buffer until close, so a refusal by the kernel shows only
// afterwards; that is why the state is tested last. It also lets a short text reach /proc in a
// single write, as the id maps require.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
  f.close();
  return static_cast<bool>(f);
}

// The pointers lead into args, which must outlive the result and stay unchanged. The closing null
// is what execvp stops at.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Folders of labs whose process ended without tearing down (killed, or stopped by a sanitizer).
// Their namespaces went with the process; only the folder is left.
void RemoveStaleDirs() {
  DIR* tmp = ::opendir("/tmp");
  if (!tmp) return;
  const std::string prefix = "dorix-lab-";
  while (const dirent* e = ::readdir(tmp)) {
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    // The number ends at the next dash: "dorix-lab-1234-AbCdEf" gives 1234. A name without digits
    // gives 0, which is skipped below, since kill would take it for a process group.
    const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    // Signal 0 only asks whether the process exists. Just ESRCH counts as gone; EPERM means it
    // lives under another user, and its folder stays.
    if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) Run({"rm", "-rf", "/tmp/" + name});
  }
  ::closedir(tmp);
}

}  // namespace

// Runs a program found through PATH and waits for it, with its standard output and error gathered
// in one text. True only for exit status 0; a program that cannot be started exits with 127 and so
// gives false.
bool Run(const std::vector<std::string>& argv, std::string* output) {
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the program; the copies dup2 makes on 1
  // and 2 do not carry the flag and stay open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    auto args = Argv(argv);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // Read to the end before waiting: a child with more output than the pipe holds would otherwise
  // block in its write while the parent waits for it.
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (output) *output = out;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Isolate(std::string& whyNot) {
  // Taken before unshare, because in a new user namespace these calls no longer give the outer ids
  // until the maps are written.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  int flags = CLONE_NEWNS | CLONE_NEWNET;
  // Root may make the other namespaces directly. Anyone else needs a user namespace with them,
  // which the kernel grants only to a process with a single thread, so call this before starting
  // threads.
  if (uid != 0) flags |= CLONE_NEWUSER;
  if (::unshare(flags) != 0) {
    whyNot = Errno(uid != 0 ? "unprivileged user and network namespaces are not allowed here (unshare)"
                            : "cannot make private namespaces (unshare)");
    return false;
  }
  if (uid != 0) {
    // The kernel accepts a gid_map from an unprivileged process only after setgroups is denied.
    // The maps then give one id each: "0 1000 1" makes user 1000 outside root inside.
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      whyNot = "cannot map the user into its namespace";
      return false;
    }
  }
  // Where the mount tree is shared, the tmpfs mounted below would otherwise spread to the rest of
  // the machine.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    whyNot = Errno("cannot make the mounts private");
    return false;
  }
  // Named namespaces live in /run/netns; a private one keeps them off the machine's list and
  // lets them go when this process ends.
  if (!Exists("/run/netns")) ::mkdir("/run/netns", 0755);
  // An ordinary user cannot create the folder in the real /run. The tmpfs then covers /run as a
  // whole, and the folder is made inside it afterwards.
  const char* where = Exists("/run/netns") ? "/run/netns" : "/run";
  if (::mount("dorix-lab", where, "tmpfs", 0, "mode=0755") != 0) {
    whyNot = Errno(std::string("cannot mount a private ") + where);
    return false;
  }
  if (!Exists("/run/netns") && ::mkdir("/run/netns", 0755) != 0) {
    whyNot = Errno("cannot make /run/netns");
    return false;
  }
  std::string out;
  // A new network namespace starts with its loopback down.
  if (!Run({"ip", "link", "set", "lo", "up"}, &out)) {
    whyNot = "ip link set lo up: " + out;
    return false;
  }
  return true;
}

std::string NetLab::ComputerIp(int subnet) { return "10.77." + std::to_string(subnet + 1) + ".1"; }
std::string NetLab::DeviceIp(int subnet) { return "10.77." + std::to_string(subnet + 1) + ".2"; }

namespace {

// The environment variable wins and is not checked. Failing that and the build folder, the bare
// name is left for execvp to find through PATH.
std::string BuiltProgram(const char* variable, const std::string& inBuild, const std::string& name) {
  if (const char* p = std::getenv(variable)) return p;
  // The running binary sits somewhere below the build folder (tests/, bench/, tools/lab/).
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  // The first round strips the file name, the others a folder each: /b/tools/lab/x tries
  // /b/tools/lab, /b/tools and /b. If readlink failed, dir is empty and the loop does not run.
  for (int up = 0; up < 3 && dir.rfind('/') != std::string::npos; ++up) {
    dir = dir.substr(0, dir.rfind('/'));
    const std::string candidate = dir + "/" + inBuild;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

}  // namespace

std::string NetLab::DevsimPath() { return BuiltProgram("DORIX_DEVSIM", "tools/devsim/dorix-devsim", "dorix-devsim"); }
std::string NetLab::SearchPath() { return BuiltProgram("DORIX_SEARCH", "app/dorix-search", "dorix-search"); }
std::string NetLab::ConsolePath() { return BuiltProgram("DORIX_CLI", "console/dorix", "dorix"); }

// On failure returns null with the reason in whyNot; the destructor of the half-built lab then
// removes what had been made.
std::unique_ptr<NetLab> NetLab::Create(int subnets, std::string& whyNot) {
  std::unique_ptr<NetLab> lab(new NetLab);
  // Names carry the process id, so labs of different processes stay apart; a second lab alive in
  // the same process would clash on them.
  lab->prefix_ = "dxlab" + std::to_string(::getpid());
  lab->computer_ = lab->prefix_ + "-pc";
  RemoveStaleDirs();
  // RemoveStaleDirs reads the owner from this name, so the process id must stay right behind the
  // prefix. mkdtemp replaces the X's in place.
  std::string dirTemplate = "/tmp/dorix-lab-" + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(dirTemplate.data())) {
    whyNot = Errno("mkdtemp");
    return nullptr;
  }
  lab->dir_ = dirTemplate;
  // The way back for Leave. It is the thread's own entry, because setns moves a single thread and
  // not the process.
  lab->homeNs_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);

  std::string out;
  auto ip = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "ip");
    if (!Run(args, &out)) {
      std::string cmd;
      for (const auto& a : args) cmd += a + " ";
      whyNot = cmd + ": " + out;
      return false;
    }
    return true;
  };
  if (!ip({"netns", "add", lab->computer_})) return nullptr;
  if (!ip({"-n", lab->computer_, "link", "set", "lo", "up"})) return nullptr;
  for (int s = 0; s < subnets; ++s) {
    const std::string dev = lab->prefix_ + "-d" + std::to_string(s);
    const std::string pcIf = "pc" + std::to_string(s);
    const std::string devIf = "dev" + std::to_string(s);
    if (!ip({"netns", "add", dev})) return nullptr;
    // Recorded before the links are made, so that a failure below still gets this namespace
    // deleted.
    lab->devices_.push_back(dev);
    // Both ends are made directly inside their namespaces: nothing appears on the machine.
    if (!ip({"link", "add", pcIf, "netns", lab->computer_, "type", "veth", "peer", "name", devIf, "netns", dev}) ||
        !ip({"-n", lab->computer_, "addr", "add", ComputerIp(s) + "/24", "dev", pcIf}) ||
        !ip({"-n", lab->computer_, "link", "set", pcIf, "up"}) ||
        !ip({"-n", dev, "addr", "add", DeviceIp(s) + "/24", "dev", devIf}) ||
        !ip({"-n", dev, "link", "set", devIf, "up"}) || !ip({"-n", dev, "link", "set", "lo", "up"})) {
      return nullptr;
    }
  }
  return lab;
}

NetLab::~NetLab() {
  // Each child leads its own process group: what it started goes with it.
  for (const pid_t pid : children_) {
    ::kill(-pid, SIGTERM);
  }
  // All were signalled above, so they shut down side by side. Each is polled 100 times at 10 ms,
  // about a second, before its group is killed; a nonzero waitpid means it was reaped or is no
  // longer a child.
  for (const pid_t pid : children_) {
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (i == 99) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  }
  // A namespace lives on while a thread is in it, even after its name is deleted, so this thread
  // steps out first.
  Leave();
  for (const auto& d : devices_) Run({"ip", "netns", "del", d});
  if (!computer_.empty()) Run({"ip", "netns", "del", computer_});
  if (homeNs_ >= 0) ::close(homeNs_);
  if (!dir_.empty()) Run({"rm", "-rf", dir_});
}

// Local routes make the device's namespace take these addresses as its own, so one emulator can
// stand for many devices. Each block starts at its own size: /31 at 2 holds .2 and .3, /30 at 4
// holds .4 to .7. A second call for the same subnet throws, as the routes exist already.
void NetLab::AcceptWholeSubnet(int subnet) {
  const std::string net = "10.77." + std::to_string(subnet + 1) + ".";
  // .2/31, .4/30 ... .128/25: everything but the computer's .1.
  for (int prefix = 31, start = 2; prefix >= 25; --prefix, start *= 2) {
    std::string out;
    if (!Run({"ip", "-n", devices_.at(static_cast<std::size_t>(subnet)), "route", "add", "local",
              net + std::to_string(start) + "/" + std::to_string(prefix), "dev", "lo"},
             &out)) {
      throw std::runtime_error("ip route add local: " + out);
    }
  }
}

void NetLab::AddDeviceAddress(int subnet, const std::string& cidr) {
  std::string out;
  const std::string dev = "dev" + std::to_string(subnet);
  if (!Run({"ip", "-n", devices_.at(static_cast<std::size_t>(subnet)), "addr", "add", cidr, "dev", dev}, &out)) {
    throw std::runtime_error("ip addr add " + cidr + ": " + out);
  }
}

void NetLab::ComputerIpCommand(const std::vector<std::string>& args) { IpCommand(-1, args); }

void NetLab::DeviceIpCommand(int subnet, const std::vector<std::string>& args) { IpCommand(subnet, args); }

// A negative subnet means the computer, as in NsPath; an unknown one makes at() throw.
void NetLab::IpCommand(int subnet, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ip", "-n", subnet < 0 ? computer_ : devices_.at(static_cast<std::size_t>(subnet))};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (!Run(argv, &out)) {
    std::string cmd;
    for (const auto& a : argv) cmd += a + " ";
    throw std::runtime_error(cmd + ": " + out);
  }
}

std::string NetLab::NsPath(int subnet) const {
  return "/run/netns/" + (subnet < 0 ? computer_ : devices_.at(static_cast<std::size_t>(subnet)));
}

// Moves the calling thread and the threads it starts from then on. Sockets opened earlier stay in
// the namespace they were made in.
void NetLab::EnterComputer() {
  const int fd = ::open(NsPath(-1).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) throw std::runtime_error(Errno("enter the computer namespace"));
  ::close(fd);
}

void NetLab::Leave() {
  if (homeNs_ >= 0) ::setns(homeNs_, CLONE_NEWNET);
}

pid_t NetLab::Spawn(int subnet, const std::vector<std::string>& argv, const std::string& outputFile,
                    const std::string& errorFile) {
  // Opened before the fork, where a failure can still be thrown; the child can report only through
  // its exit status.
  const int nsFd = ::open(NsPath(subnet).c_str(), O_RDONLY | O_CLOEXEC);
  if (nsFd < 0) throw std::runtime_error(Errno("open " + NsPath(subnet)));
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(Errno("fork"));
  if (pid == 0) {
    // Ends with the lab's owner, whatever happens to it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setpgid(0, 0);
    // The death signal covers only a parent that ends after prctl; a changed parent id shows that
    // it was already gone. The signal follows the thread that forked, so spawn from one that
    // outlives the child.
    if (::getppid() != parent) ::_exit(1);
    if (::setns(nsFd, CLONE_NEWNET) != 0) ::_exit(126);
    if (!outputFile.empty()) {
      const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
    }
    // Comes second so that it takes standard error away from outputFile, which receives both
    // streams when given alone.
    if (!errorFile.empty()) {
      const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (err >= 0) ::dup2(err, 2);
    }
    auto args = Argv(argv);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(nsFd);
  children_.push_back(pid);
  return pid;
}

NetLab::Emulator NetLab::StartEmulator(int subnet, const std::vector<std::string>& options) {
  static int serial = 0;
  const std::string base = dir_ + "/devsim" + std::to_string(subnet) + "-" + std::to_string(++serial);
  Emulator e;
  e.log = base + ".log";
  const std::string ready = base + ".ready";
  // The caller's options follow these, and the emulator keeps the last value given, so a test can
  // set its own --max-seconds.
  std::vector<std::string> argv = {DevsimPath(), "--log", e.log, "--ready-file", ready, "--max-seconds", "900"};
  argv.insert(argv.end(), options.begin(), options.end());
  e.pid = Spawn(subnet, argv, base + ".out");
  // Waits up to 500 times 10 ms, five seconds, for the file written once the port is bound, and
  // gives up early if the emulator has ended.
  for (int i = 0; i < 500 && !Exists(ready); ++i) {
    if (::waitpid(e.pid, nullptr, WNOHANG) == e.pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Exists(ready)) {
    std::ifstream out(base + ".out");
    std::stringstream text;
    text << out.rdbuf();
    throw std::runtime_error("dorix-devsim did not start: " + text.str());
  }
  return e;
}

void NetLab::Stop(pid_t pid) {
  ::kill(-pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  // Once reaped, the process id may be given to another process, so the destructor must no longer
  // signal it.
  std::erase(children_, pid);
}

}  // namespace dorix::lab
