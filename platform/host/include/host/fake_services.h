// A scriptable services double for tests: set the answers, run the code,
// then read what it asked for in calls(), one line per call:
//
//   "sleep 500"  "wave DING.WAV"  "tone 440 200"  "open http://x"
//   "start editor a.txt"  "printers"  "internet"  "forward"  "raw 120"
//
// While a confinement scope is active (host/confine.h) starts and opens are
// refused as the real services refuse them, and recorded as "refused start
// editor a.txt" / "refused open http://x".
//
// The clock stands still until set or advanced; sleep() advances it.
#pragma once

#include <string>
#include <vector>

#include "host/services.h"

namespace host {

class FakeServices : public Services {
 public:
  FakeServices();

  // Answers.
  bool soundResult = true;
  bool openResult = true;
  bool startResult = true;  // for configured programs
  std::vector<std::string> printerNames;
  std::string defaultPrinterName;
  bool internet = false;
  InstanceClaim claimResult = InstanceClaim::First;
  bool forwardResult = true;
  bool rawResult = true;
  std::string rawPrinted;  // every byte printRaw received
  MemoryUse memory{64u << 20, 80u << 20};

  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  void setNow(std::chrono::system_clock::time_point t) { now_ = t; }
  // Local time as given (the fake knows no time zone).
  void setLocalNow(const DateTime& t);
  // Fires the callback given to claimInstance, as a second instance would.
  void simulateComeForward();

  std::chrono::system_clock::time_point now() override;
  DateTime localNow() override;
  void sleep(std::chrono::milliseconds duration) override;
  bool playWave(std::string_view windowsPath) override;
  bool playTone(int frequencyHz, int durationMs) override;
  bool openDocument(std::string_view addressOrPath) override;
  bool startProgram(std::string_view name, const std::vector<std::string>& extraArguments) override;
  bool printRaw(std::string_view bytes) override;
  std::vector<std::string> printers() override;
  std::string defaultPrinter() override;
  bool internetAvailable() override;
  InstanceClaim claimInstance(std::function<void()> onComeForward) override;
  bool askFirstInstanceToComeForward() override;
  int instanceWakeHandle() const override { return -1; }
  void processInstanceRequests() override {}
  void releaseInstance() override;
  MemoryUse memoryUse() override { return memory; }
  ScreenSize screenSize() override { return screen_; }
  void setScreenSize(ScreenSize size) override { screen_ = size; }

 private:
  std::vector<std::string> calls_;
  std::chrono::system_clock::time_point now_;
  std::function<void()> onComeForward_;
  ScreenSize screen_;
};

}  // namespace host
