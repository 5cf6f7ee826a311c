// A private network lab: a "computer" namespace with one interface per subnet, and behind each
// interface a "device" namespace where emulated devices run. Nothing in it reaches the
// machine's own networks.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace dorix::lab {

// Call at the very start of main(), before any thread exists. Moves the process into private
// mount and network namespaces (and a user namespace when not root), so that the namespaces
// made later, and everything sent from here, stay private and vanish with the process.
// Returns false with the reason when the kernel does not allow it.
bool Isolate(std::string& whyNot);

class NetLab {
 public:
  // subnet s (0-based) is 10.77.<s+1>.0/24: the computer is .1, the device namespace .2.
  static std::unique_ptr<NetLab> Create(int subnets, std::string& whyNot);
  ~NetLab();
  NetLab(const NetLab&) = delete;
  NetLab& operator=(const NetLab&) = delete;

  int Subnets() const { return static_cast<int>(devices_.size()); }
  static std::string ComputerIp(int subnet);
  static std::string DeviceIp(int subnet);

  // Lets the subnet's device namespace take every host address from .2 to .255, so that an
  // emulator there sees each request of a sweep.
  void AcceptWholeSubnet(int subnet);

  // Gives the subnet's device namespace one more address (e.g. "192.168.0.66/24"), so that an
  // emulated device there can answer from an address outside the computer's network.
  void AddDeviceAddress(int subnet, const std::string& cidr);

  // Runs "ip <args>" in the computer namespace (the computer's own interfaces and addresses),
  // or in a subnet's device namespace (its interface is "dev<subnet>").
  void ComputerIpCommand(const std::vector<std::string>& args);
  void DeviceIpCommand(int subnet, const std::vector<std::string>& args);

  // Moves the calling thread into the computer namespace, or back home. Threads the caller
  // starts afterwards, and sockets it makes, belong to the namespace it is in.
  void EnterComputer();
  void Leave();

  // Starts a program in the subnet's device namespace (-1: the computer's). Its standard output
  // and error go to outputFile, or its error to errorFile when one is named.
  pid_t Spawn(int subnet, const std::vector<std::string>& argv, const std::string& outputFile = {},
              const std::string& errorFile = {});

  // Starts dorix-devsim there with the given options and waits until it listens. Its log of
  // every datagram goes to the returned file.
  struct Emulator {
    pid_t pid = -1;
    std::string log;
  };
  Emulator StartEmulator(int subnet, const std::vector<std::string>& options);
  void Stop(pid_t pid);

  // The folder for logs and files of this lab.
  const std::string& Dir() const { return dir_; }
  // The emulator and the window: $DORIX_DEVSIM / $DORIX_SEARCH when set, else where the build
  // puts them beside the running binary's folder, else on the PATH.
  static std::string DevsimPath();
  static std::string SearchPath();
  // The command-line program: $DORIX_CLI when set, else the build's, else on the PATH.
  static std::string ConsolePath();

 private:
  NetLab() = default;
  std::string NsPath(int subnet) const;
  void IpCommand(int subnet, const std::vector<std::string>& args);

  std::string prefix_;
  std::string computer_;
  std::vector<std::string> devices_;
  std::vector<pid_t> children_;
  std::string dir_;
  int homeNs_ = -1;
};

// Runs a command and waits for it; false with its output on failure.
bool Run(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace dorix::lab
