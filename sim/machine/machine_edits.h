#pragma once
// Changes to the bench's USB machine: a locked load-change-save, drives joining and leaving
// ports, devices placed on and removed from ports. Each edit returns false with a message in
// `error` and leaves the machine as it was when the change cannot be made.
#include <filesystem>
#include <functional>
#include <string>

#include "sim/machine/machine_model.h"

namespace sim::machine {

// The port path of a drive on no USB bus at all.
inline constexpr char kNoUsb[] = "none";

// Runs `change` on the locked machine of `bench` and saves it with a new generation when it
// succeeds.
bool ModifyMachine(const std::filesystem::path& bench, std::string& error,
                   const std::function<bool(Machine&, std::string&)>& change);
// Stores how the bench keeps time. Not a device change: the generation stays.
bool SetTiming(const std::filesystem::path& bench, const TimingMode& timing, std::string& error);

// Puts `letter` on the machine: on `portPath`, on no USB with kNoUsb, or (empty path) as a
// further logical unit of the device with `serial`, else on the first free port (a controller is
// added when every port is taken).
bool AttachLetter(Machine& m, char letter, const std::string& portPath, const std::string& serial,
                  std::string& error);

// Plugs an unplugged drive back in, with every logical unit of its device, on `portPath` or, when
// that is empty, where it was pulled from.
bool PlugLetter(Machine& m, char letter, const std::string& portPath, std::string& error);
// Pulls the whole device that shows `letter` out of its port, remembering where it was.
bool UnplugLetter(Machine& m, char letter, std::string& error);

// Places a device on an empty port.
bool PlaceDevice(Machine& m, const std::string& path, Device device, std::string& error);
// Removes the device (not a drive) from a port.
bool RemoveDevice(Machine& m, const std::string& path, std::string& error);
// Puts `count` bridge nodes between a drive's USB device and its disks.
bool SetLevels(Machine& m, char letter, int count, std::string& error);

}  // namespace sim::machine
