// Everything outside the process, behind one interface.
//
// The program reaches the clock, sounds, the desktop, outside programs,
// printers, the network, other instances of itself, its own memory figures
// and the screen only through host::services(). Tests swap in a
// FakeServices (fake_services.h) with ScopedServices; the default is the
// real implementation, created on first use.
//
// Nothing here may stop the program: a missing player, browser or printer
// system yields false or an empty answer, never an exception.
//
// Texts: paths and addresses handed in are runtime texts (Windows-1252,
// Windows-style paths); program arguments (startProgram) are host strings.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct DateTime {
  int year = 0, month = 0, day = 0;  // 1-based month and day
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int weekday = 0;  // 1 Sunday .. 7 Saturday
};

struct MemoryUse {
  std::uint64_t inUse = 0;  // resident bytes now
  std::uint64_t peak = 0;   // most resident bytes so far
};

struct ScreenSize {
  int width = 1024;
  int height = 768;
};

enum class InstanceClaim {
  First,           // this process is the program's instance on this machine
  AlreadyRunning,  // another process holds the claim
  Failed,          // the claim could not be tried (no runtime folder)
};

// Settings of the services, filled by the shell from its configuration.
struct ServicesConfig {
  // Outside programs by name ("calculadora", "editor", "ayuda"): the
  // argument vector, its first element an absolute path or a bare name
  // looked up in toolFolders only.
  std::map<std::string, std::vector<std::string>> programs;
  // Folders searched for helper tools (players, xdg-open, lpstat).
  std::vector<std::filesystem::path> toolFolders{"/usr/local/bin", "/usr/bin", "/bin"};
  // Internet check target; an empty host turns the check off (false,
  // without any network traffic).
  std::string internetHost;
  int internetPort = 443;
  std::chrono::milliseconds internetTimeout{3000};
  // The printer port for raw text printing: a device file (a host path
  // such as /dev/usb/lp0) or, when printerCommand is set, a program that
  // receives the bytes on its standard input (argv; its first element
  // found as the programs above are). Neither: raw printing fails.
  std::filesystem::path printerDevice;
  std::vector<std::string> printerCommand;
};

class Services {
 public:
  virtual ~Services() = default;

  const ServicesConfig& config() const { return config_; }
  void setConfig(ServicesConfig config) { config_ = std::move(config); }

  // Clock.
  virtual std::chrono::system_clock::time_point now() = 0;
  virtual DateTime localNow() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;

  // Sounds: a wave file (Windows-style path), played without waiting, and
  // a tone, played to its end. False when nothing could play.
  virtual bool playWave(std::string_view windowsPath) = 0;
  virtual bool playTone(int frequencyHz, int durationMs) = 0;

  // Opens a web address (http, https, mailto) or an existing document
  // (Windows-style path) with the desktop's default application.
  virtual bool openDocument(std::string_view addressOrPath) = 0;
  // Starts a configured program with extra arguments; false when the
  // name is not configured or the program cannot be started.
  virtual bool startProgram(std::string_view name, const std::vector<std::string>& extraArguments = {}) = 0;

  // Sends bytes unchanged to the printer port (ServicesConfig); false when
  // no port is set or it could not take them.
  virtual bool printRaw(std::string_view bytes) = 0;

  // Printer names (Windows-1252) and the default one ("" when none).
  virtual std::vector<std::string> printers() = 0;
  virtual std::string defaultPrinter() = 0;

  // A short TCP connect to the configured host; false when off.
  virtual bool internetAvailable() = 0;

  // One instance per program folder on this machine. The claim lasts
  // until releaseInstance() or the end of the process. The first instance
  // learns of a second one's request through onComeForward, called from
  // processInstanceRequests() when instanceWakeHandle() is readable (the
  // GUI watches that descriptor).
  virtual InstanceClaim claimInstance(std::function<void()> onComeForward) = 0;
  virtual bool askFirstInstanceToComeForward() = 0;
  virtual int instanceWakeHandle() const = 0;
  virtual void processInstanceRequests() = 0;
  virtual void releaseInstance() = 0;

  virtual MemoryUse memoryUse() = 0;

  // The desktop's size, stored by the GUI layer at start-up.
  virtual ScreenSize screenSize() = 0;
  virtual void setScreenSize(ScreenSize size) = 0;

 private:
  ServicesConfig config_;
};

// The services in force (the real ones unless a test swapped them).
Services& services();
// nullptr puts the real services back.
void setServices(Services* services);

// Swaps the services for one scope.
class ScopedServices {
 public:
  explicit ScopedServices(Services& replacement);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services* saved_;
};

// The real implementation, for the program and for tests of it.
std::unique_ptr<Services> makeRealServices();

}  // namespace host
