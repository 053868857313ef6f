#include "host/services.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "host/confine.h"
#include "host/detail/service_helpers.h"
#include "host/fake_services.h"
#include "scratch.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using namespace std::chrono_literals;

TEST(HostFakeServices, RecordsCallsAndAnswersAsScripted) {
  FakeServices fake;
  {
    ScopedServices swap(fake);
    ASSERT_EQ(&services(), &fake);
    ServicesConfig config;
    config.programs["editor"] = {"/usr/bin/editor"};
    services().setConfig(config);
    fake.printerNames = {"HP", "Epson"};
    fake.soundResult = false;

    EXPECT_FALSE(services().playWave("DING.WAV"));
    EXPECT_FALSE(services().playTone(440, 200));
    EXPECT_TRUE(services().startProgram("editor", {"a.txt"}));
    EXPECT_FALSE(services().startProgram("calculadora"));  // not configured
    EXPECT_EQ(services().printers(), fake.printerNames);
    EXPECT_FALSE(services().internetAvailable());
    services().sleep(500ms);
    EXPECT_TRUE(services().printRaw("AB\x0c"));
    {
      ScopedConfinement scope(std::filesystem::temp_directory_path());
      EXPECT_FALSE(services().startProgram("editor", {"b.txt"}));
      EXPECT_FALSE(services().openDocument("https://example.com"));
    }
  }
  EXPECT_NE(&services(), &fake);
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"wave DING.WAV", "tone 440 200", "start editor a.txt",
                                                    "start calculadora", "printers", "internet", "sleep 500", "raw 3",
                                                    "refused start editor b.txt", "refused open https://example.com"}));
  EXPECT_EQ(fake.rawPrinted, "AB\x0c");
}

TEST(HostFakeServices, ClockStandsStillUntilMovedAndInstanceCallbackFires) {
  FakeServices fake;
  fake.setLocalNow(DateTime{2011, 12, 31, 23, 59, 59, 500, 0});
  DateTime t = fake.localNow();
  EXPECT_EQ(t.year, 2011);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.weekday, 7);  // a Saturday
  EXPECT_EQ(fake.localNow().millisecond, 500);
  fake.sleep(600ms);
  t = fake.localNow();
  EXPECT_EQ(t.year, 2012);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.millisecond, 100);

  int forwarded = 0;
  EXPECT_EQ(fake.claimInstance([&] { ++forwarded; }), InstanceClaim::First);
  fake.simulateComeForward();
  EXPECT_EQ(forwarded, 1);
}

TEST(HostServiceParts, ToneWaveIsAValidPcmFile) {
  const std::string w = detail::makeToneWave(1000, 100, 8000);
  ASSERT_EQ(w.size(), 44u + 800u * 2);
  auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(w[at]) | static_cast<unsigned char>(w[at + 1]) << 8 |
                                      static_cast<unsigned char>(w[at + 2]) << 16 |
                                      static_cast<unsigned char>(w[at + 3]) << 24);
  };
  auto le16 = [&](std::size_t at) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(w[at]) | static_cast<unsigned char>(w[at + 1]) << 8);
  };
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(4), w.size() - 8);
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le16(20), 1);       // PCM
  EXPECT_EQ(le16(22), 1);       // mono
  EXPECT_EQ(le32(24), 8000u);   // sample rate
  EXPECT_EQ(le32(28), 16000u);  // bytes per second
  EXPECT_EQ(le16(34), 16);      // bits
  EXPECT_EQ(w.substr(36, 4), "data");
  EXPECT_EQ(le32(40), 1600u);
  EXPECT_EQ(le16(44), 0);              // sin(0)
  EXPECT_EQ(le16(44 + 2 * 2), 12000);  // a quarter period at 1000 Hz / 8000
  EXPECT_EQ(le16(44 + 6 * 2), -12000);
}

TEST(HostServiceParts, ParsesToolOutput) {
  const MemoryUse m = detail::parseProcStatus(
      "Name:\tprog\nVmPeak:\t  900 kB\nVmHWM:\t    2048 kB\nVmRSS:\t    1024 kB\nRssAnon:\t 1 kB\n");
  EXPECT_EQ(m.inUse, 1024u * 1024);
  EXPECT_EQ(m.peak, 2048u * 1024);
  EXPECT_EQ(detail::parseProcStatus("").inUse, 0u);

  EXPECT_EQ(detail::parsePrinterList("HP_LaserJet\r\n\nEpson_FX\n"),
            (std::vector<std::string>{"HP_LaserJet", "Epson_FX"}));
  EXPECT_EQ(detail::parsePrinterList("Impresi\xC3\xB3n\n"), std::vector<std::string>{"Impresi\xF3n"});
  EXPECT_EQ(detail::parseDefaultPrinter("system default destination: Epson_FX\n"), "Epson_FX");
  EXPECT_EQ(detail::parseDefaultPrinter("no system default destination\n"), "");
}

// The real services with tool folders holding small scripts that write
// what they were given into files of the scratch folder.
class HostRealServices : public ::testing::Test {
 protected:
  HostRealServices()
      : paths_(PathConfig{scratch_.path() / "prog", scratch_.path(), std::nullopt}), real_(makeRealServices()) {
    fs::create_directories(scratch_.path() / "prog");
    fs::create_directories(scratch_.path() / "bin");
    ServicesConfig config;
    config.toolFolders = {scratch_.path() / "bin"};
    real_->setConfig(config);
  }

  // A tool that lists its arguments, one per line, in <name>.args and
  // copies its standard input to <name>.in.
  void addRecordingTool(const std::string& name, const std::string& extra = "") {
    const fs::path out = scratch_.path() / name;
    scratch_.write("bin/" + name, "#!/bin/sh\n" + extra + "cat > '" + out.string() + ".in'\nprintf '%s\\n' \"$@\" > '" +
                                      out.string() + ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() +
                                      ".args'\n");
    fs::permissions(scratch_.path() / "bin" / name, fs::perms::owner_all);
  }

  // What a tool started without waiting was given, once it has run.
  std::string argsOf(const std::string& name) {
    const fs::path p = scratch_.path() / (name + ".args");
    for (int i = 0; i < 500 && !fs::exists(p); ++i) std::this_thread::sleep_for(10ms);
    return testing::readAll(p);
  }

  ScratchDir scratch_;
  PathScope paths_;
  std::unique_ptr<Services> real_;
};

TEST_F(HostRealServices, WithoutToolsEverythingQuietlyFails) {
  scratch_.write("prog/DING.WAV", "RIFF");
  EXPECT_FALSE(real_->playWave("DING.WAV"));
  EXPECT_FALSE(real_->playTone(440, 10));
  EXPECT_FALSE(real_->openDocument("https://example.com/"));
  EXPECT_TRUE(real_->printers().empty());
  EXPECT_EQ(real_->defaultPrinter(), "");
  EXPECT_FALSE(real_->startProgram("calculadora"));
  EXPECT_FALSE(real_->internetAvailable());  // not configured: no traffic at all
}

TEST_F(HostRealServices, OpensAddressesAndDocumentsWithArgumentsIntact) {
  addRecordingTool("xdg-open");
  EXPECT_TRUE(real_->openDocument("https://example.com/a b;$(touch x)"));
  EXPECT_EQ(argsOf("xdg-open"), "https://example.com/a b;$(touch x)\n");
  fs::remove(scratch_.path() / "xdg-open.args");

  scratch_.write("prog/JPG/Ayuda Uno.rtf", "{\\rtf}");
  EXPECT_TRUE(real_->openDocument("jpg\\AYUDA UNO.RTF"));
  EXPECT_EQ(argsOf("xdg-open"), (scratch_.path() / "prog/JPG/Ayuda Uno.rtf").string() + "\n");
  fs::remove(scratch_.path() / "xdg-open.args");

  for (const char* refused : {"JPG\\nada.rtf", "javascript:alert(1)", "file:///etc/passwd", "-h"})
    EXPECT_FALSE(real_->openDocument(refused)) << refused;
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(scratch_.path() / "xdg-open.args"));
}

TEST_F(HostRealServices, StartsOnlyConfiguredPrograms) {
  addRecordingTool("editor-tool");
  ServicesConfig config = real_->config();
  config.programs["Editor"] = {"editor-tool", "--nuevo"};
  config.programs["relativo"] = {"bin/editor-tool"};
  config.programs["ausente"] = {"no-such-tool"};
  config.programs["vacio"] = {};
  real_->setConfig(config);

  EXPECT_TRUE(real_->startProgram("editor", {"a b.txt"}));
  EXPECT_EQ(argsOf("editor-tool"), "--nuevo\na b.txt\n");
  for (const char* name : {"relativo", "ausente", "vacio", "calculadora"})
    EXPECT_FALSE(real_->startProgram(name)) << name;

  config.programs["absoluto"] = {(scratch_.path() / "bin/editor-tool").string()};
  real_->setConfig(config);
  fs::remove(scratch_.path() / "editor-tool.args");
  EXPECT_TRUE(real_->startProgram("absoluto"));
  EXPECT_EQ(argsOf("editor-tool"), "\n");  // printf with no arguments
}

TEST_F(HostRealServices, RawPrintingGoesToTheDeviceOrThroughTheCommand) {
  const std::string bytes = std::string("\x1b@ L\xCDnea\r\n\x0c", 11);
  EXPECT_FALSE(real_->printRaw(bytes));  // no port set

  ServicesConfig config = real_->config();
  config.printerDevice = scratch_.path() / "lp0";
  real_->setConfig(config);
  EXPECT_TRUE(real_->printRaw(bytes));
  EXPECT_EQ(testing::readAll(scratch_.path() / "lp0"), bytes);

  addRecordingTool("lp");
  config.printerCommand = {"lp", "-o", "raw"};
  real_->setConfig(config);
  EXPECT_TRUE(real_->printRaw(bytes));  // the command wins over the device
  EXPECT_EQ(testing::readAll(scratch_.path() / "lp.in"), bytes);
  EXPECT_EQ(testing::readAll(scratch_.path() / "lp.args"), "-o\nraw\n");

  config.printerCommand = {"no-such-spooler"};
  real_->setConfig(config);
  EXPECT_FALSE(real_->printRaw(bytes));
  config.printerCommand.clear();
  config.printerDevice = scratch_.path() / "no" / "such" / "port";
  real_->setConfig(config);
  EXPECT_FALSE(real_->printRaw(bytes));
}

TEST_F(HostRealServices, ConfinedCodeStartsNothing) {
  addRecordingTool("editor-tool");
  addRecordingTool("xdg-open");
  ServicesConfig config = real_->config();
  config.programs["editor"] = {"editor-tool"};
  real_->setConfig(config);
  {
    ScopedConfinement scope(scratch_.path() / "prog");
    EXPECT_FALSE(real_->startProgram("editor"));
    EXPECT_FALSE(real_->openDocument("https://example.com/"));
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(fs::exists(scratch_.path() / "editor-tool.args"));
  EXPECT_FALSE(fs::exists(scratch_.path() / "xdg-open.args"));
  EXPECT_TRUE(real_->startProgram("editor"));  // the scope has ended
  EXPECT_EQ(argsOf("editor-tool"), "\n");
}

TEST_F(HostRealServices, SoundsGoToThePlayer) {
  addRecordingTool("aplay");
  EXPECT_TRUE(real_->playTone(880, 50));  // waits for the player
  const std::string wave = testing::readAll(scratch_.path() / "aplay.in");
  EXPECT_EQ(wave, detail::makeToneWave(880, 50));
  EXPECT_EQ(testing::readAll(scratch_.path() / "aplay.args"), "-q\n");
  fs::remove(scratch_.path() / "aplay.args");

  scratch_.write("prog/DING.WAV", "RIFF");
  EXPECT_TRUE(real_->playWave("ding.wav"));
  EXPECT_EQ(argsOf("aplay"), "-q\n" + (scratch_.path() / "prog/DING.WAV").string() + "\n");
  EXPECT_FALSE(real_->playWave("LASER.WAV"));  // missing file
}

TEST_F(HostRealServices, PrintersFromLpstat) {
  scratch_.write("bin/lpstat",
                 "#!/bin/sh\ncase \"$1\" in\n-e) printf 'HP_LaserJet\\nImpresi\\303\\263n\\n' ;;\n"
                 "-d) echo 'system default destination: HP_LaserJet' ;;\nesac\n");
  fs::permissions(scratch_.path() / "bin/lpstat", fs::perms::owner_all);
  EXPECT_EQ(real_->printers(), (std::vector<std::string>{"HP_LaserJet", "Impresi\xF3n"}));
  EXPECT_EQ(real_->defaultPrinter(), "HP_LaserJet");
}

TEST_F(HostRealServices, InternetCheckConnectsToTheConfiguredPort) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

  ServicesConfig config = real_->config();
  config.internetHost = "127.0.0.1";
  config.internetPort = ntohs(addr.sin_port);
  config.internetTimeout = 2000ms;
  real_->setConfig(config);
  EXPECT_TRUE(real_->internetAvailable());
  ::close(listener);
  EXPECT_FALSE(real_->internetAvailable());  // refused
}

TEST_F(HostRealServices, OneInstancePerProgramFolder) {
  std::unique_ptr<Services> second = makeRealServices();
  int forwarded = 0;
  ASSERT_EQ(real_->claimInstance([&] { ++forwarded; }), InstanceClaim::First);
  EXPECT_GE(real_->instanceWakeHandle(), 0);
  EXPECT_EQ(second->claimInstance([] {}), InstanceClaim::AlreadyRunning);
  EXPECT_TRUE(second->askFirstInstanceToComeForward());
  real_->processInstanceRequests();
  EXPECT_EQ(forwarded, 1);
  real_->processInstanceRequests();  // nothing more pending
  EXPECT_EQ(forwarded, 1);

  {
    // Another installation folder is another program.
    PathScope other(PathConfig{scratch_.path() / "otro", scratch_.path(), std::nullopt});
    fs::create_directories(scratch_.path() / "otro");
    std::unique_ptr<Services> third = makeRealServices();
    EXPECT_EQ(third->claimInstance([] {}), InstanceClaim::First);
    fs::remove(detail::instanceLockPath(scratch_.path() / "otro"));
  }

  real_->releaseInstance();
  EXPECT_FALSE(second->askFirstInstanceToComeForward());
  EXPECT_EQ(second->claimInstance([] {}), InstanceClaim::First);
  second->releaseInstance();
  fs::remove(detail::instanceLockPath(scratch_.path() / "prog"));
}

TEST_F(HostRealServices, InstanceClaimEndsWithItsProcess) {
  testing::ChildHolder child([](File&) {
    static std::unique_ptr<Services> s = makeRealServices();
    return s->claimInstance([] {}) == InstanceClaim::First ? Status::ok()
                                                           : Status::error(win::kSharingViolation, 0, "", "");
  });
  ASSERT_EQ(child.code(), 0);
  EXPECT_EQ(real_->claimInstance([] {}), InstanceClaim::AlreadyRunning);
  EXPECT_TRUE(real_->askFirstInstanceToComeForward());
  child.release();
  EXPECT_EQ(real_->claimInstance([] {}), InstanceClaim::First);
  real_->releaseInstance();
  fs::remove(detail::instanceLockPath(scratch_.path() / "prog"));
}

TEST(HostRealServicesPlain, MemoryClockAndScreen) {
  std::unique_ptr<Services> real = makeRealServices();
  const MemoryUse m = real->memoryUse();
  EXPECT_GT(m.inUse, 0u);
  EXPECT_GE(m.peak, m.inUse);

  const DateTime t = real->localNow();
  EXPECT_GE(t.year, 2020);
  EXPECT_TRUE(t.weekday >= 1 && t.weekday <= 7);

  EXPECT_EQ(real->screenSize().width, 1024);
  EXPECT_EQ(real->screenSize().height, 768);
  real->setScreenSize({1920, 1080});
  EXPECT_EQ(real->screenSize().width, 1920);
}

}  // namespace
}  // namespace host
