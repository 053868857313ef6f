#include "host/services.h"

#include <ctime>

#include "host/confine.h"
#include "host/fake_services.h"

namespace host {
namespace {

Services*& current() {
  static Services* s = nullptr;
  return s;
}

Services& realServices() {
  static std::unique_ptr<Services> real = makeRealServices();
  return *real;
}

DateTime fromUtc(std::chrono::system_clock::time_point t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  return {tm.tm_year + 1900,
          tm.tm_mon + 1,
          tm.tm_mday,
          tm.tm_hour,
          tm.tm_min,
          tm.tm_sec,
          static_cast<int>(((ms % 1000) + 1000) % 1000),
          tm.tm_wday + 1};
}

std::string joined(std::string head, const std::vector<std::string>& args) {
  for (const std::string& a : args) head += " " + a;
  return head;
}

}  // namespace

Services& services() {
  Services* s = current();
  return s ? *s : realServices();
}

void setServices(Services* s) { current() = s; }

ScopedServices::ScopedServices(Services& replacement) : saved_(current()) { current() = &replacement; }
ScopedServices::~ScopedServices() { current() = saved_; }

FakeServices::FakeServices() { setLocalNow(DateTime{2011, 3, 15, 9, 30, 0, 0, 0}); }

void FakeServices::setLocalNow(const DateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  now_ = std::chrono::system_clock::from_time_t(::timegm(&tm)) + std::chrono::milliseconds(t.millisecond);
}

void FakeServices::simulateComeForward() {
  if (onComeForward_) onComeForward_();
}

std::chrono::system_clock::time_point FakeServices::now() { return now_; }
DateTime FakeServices::localNow() { return fromUtc(now_); }

void FakeServices::sleep(std::chrono::milliseconds d) {
  calls_.push_back("sleep " + std::to_string(d.count()));
  now_ += d;
}

bool FakeServices::playWave(std::string_view path) {
  calls_.push_back("wave " + std::string(path));
  return soundResult;
}

bool FakeServices::playTone(int frequencyHz, int durationMs) {
  calls_.push_back("tone " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
  return soundResult;
}

bool FakeServices::openDocument(std::string_view target) {
  if (!outsideProgramsAllowed()) {
    calls_.push_back("refused open " + std::string(target));
    return false;
  }
  calls_.push_back("open " + std::string(target));
  return openResult;
}

bool FakeServices::startProgram(std::string_view name, const std::vector<std::string>& args) {
  if (!outsideProgramsAllowed()) {
    calls_.push_back(joined("refused start " + std::string(name), args));
    return false;
  }
  calls_.push_back(joined("start " + std::string(name), args));
  return startResult && config().programs.count(std::string(name)) > 0;
}

bool FakeServices::printRaw(std::string_view bytes) {
  calls_.push_back("raw " + std::to_string(bytes.size()));
  rawPrinted += bytes;
  return rawResult;
}

std::vector<std::string> FakeServices::printers() {
  calls_.push_back("printers");
  return printerNames;
}

std::string FakeServices::defaultPrinter() {
  calls_.push_back("default printer");
  return defaultPrinterName;
}

bool FakeServices::internetAvailable() {
  calls_.push_back("internet");
  return internet;
}

InstanceClaim FakeServices::claimInstance(std::function<void()> onComeForward) {
  calls_.push_back("claim");
  onComeForward_ = std::move(onComeForward);
  return claimResult;
}

bool FakeServices::askFirstInstanceToComeForward() {
  calls_.push_back("forward");
  return forwardResult;
}

void FakeServices::releaseInstance() {
  calls_.push_back("release");
  onComeForward_ = nullptr;
}

}  // namespace host
