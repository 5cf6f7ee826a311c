// Emulated DORIX devices: what they answer to the program's requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "protocol/Datagram.h"
#include "protocol/Messages.h"

namespace dorix::devsim {

struct EmulatedDevice {
  DeviceRecord record;
  bool refuse = false;     // answers every address change with a refusal
  bool silent = false;     // applies an address change without answering it
  bool broadcast = false;  // answers to 255.255.255.255 at the request's port, as a device
                           // outside the requester's network must
  int repeat = 1;          // sends each answer to a search this many times
  // After a change it applies, the device restarts: silent for this many milliseconds (0: at
  // once back; a very long time: it never answers again).
  std::int64_t restartMs = 0;
  bool ignore = false;  // accepts every change and keeps its settings
  // Applies a change with this address instead of the one sent, as a device with a fault would.
  std::optional<Ipv4Address> appliesAddress;
  // Answers the first search after a change it applied with its settings from before it, as a
  // device still applying does.
  bool lag = false;
  std::optional<DeviceRecord> lagging;  // what it answers with until then
  // Until when it is restarting, on the emulator's clock.
  std::int64_t silentUntilMs = 0;
};

// "mac=00:0E:0C:0A:FF:01,model=DORIX-100,ip=10.0.0.5,mask=255.255.255.0,gw=10.0.0.1,
//  web=80,sport=5051,sip=10.0.0.200,tid=7,refuse,silent,broadcast,repeat=3,restart=2000,
//  ignore,applies=10.0.0.99". Missing keys keep their defaults; the MAC is required. On a
// fault, error says which.
std::optional<EmulatedDevice> ParseDevice(const std::string& description, std::string& error);

// count devices with MACs <prefix>:00:00:01 upwards and addresses from first upwards.
std::vector<EmulatedDevice> GenerateDevices(int count, Ipv4Address first,
                                            std::array<std::uint8_t, 3> macPrefix = {0x02, 0x00, 0x00});

// One datagram to send back: to the request's source, or by broadcast to its port from the
// device's own address where the emulator's host has that address.
struct Answer {
  std::vector<std::uint8_t> bytes;
  bool broadcast = false;
  Ipv4Address from;
};

class Emulator {
 public:
  explicit Emulator(std::vector<EmulatedDevice> devices) : devices_(std::move(devices)) {}

  // Records go one per datagram, or two per 1024-byte datagram when paired.
  void SetPaired(bool paired) { paired_ = paired; }
  // A lossy network, as Wi-Fi bridges and busy switches make it: each device misses a request,
  // and each answer is lost, with this probability (0 to 1), drawn from a generator seeded
  // here so that a run repeats.
  void SetLoss(double probability, std::uint32_t seed) {
    loss_ = probability;
    random_.seed(seed);
  }

  // Milliseconds of a steady clock: the restarts are timed on it. The system's by default.
  void SetClock(std::function<std::int64_t()> nowMs) { nowMs_ = std::move(nowMs); }
  // The datagrams to send back; none for what is not understood, nor from a device restarting.
  std::vector<Answer> Handle(const std::vector<std::uint8_t>& request);

  const std::vector<EmulatedDevice>& Devices() const { return devices_; }

 private:
  std::vector<Answer> AnswerSearch();
  std::vector<Answer> AnswerAlter(const AlterContent& change);
  std::vector<Answer> AnswerAlter(EmulatedDevice& device, const AlterContent& change);
  bool Lost();
  bool Restarting(const EmulatedDevice& d) const { return d.silentUntilMs > nowMs_(); }

  std::vector<EmulatedDevice> devices_;
  std::function<std::int64_t()> nowMs_ = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  bool paired_ = false;
  double loss_ = 0;
  std::mt19937 random_;
};

std::string Hex(const std::uint8_t* data, std::size_t size);

// Junk of the given length for flood tests: pseudo-random bytes that no rule of the program
// takes for a record. Record-sized junk (512 bytes, or 1024 and more) carries an answer's
// command byte instead, so the program sorts it out as an answer and stores nothing of it.
std::vector<std::uint8_t> Junk(std::size_t length, std::uint32_t seed);

}  // namespace dorix::devsim
