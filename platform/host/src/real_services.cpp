// The real services on Linux: helper tools started with posix_spawn and an
// argument vector (never through a shell), found only in the configured
// tool folders; the single-instance claim as an OFD lock on a private lock
// file, and an abstract local socket for "come forward" requests.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <numbers>
#include <thread>

#include "host/codepage.h"
#include "host/confine.h"
#include "host/detail/service_helpers.h"
#include "host/paths.h"
#include "host/services.h"

extern char** environ;

namespace fs = std::filesystem;

namespace host {
namespace detail {
namespace {

void putLe16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

void putLe32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::string instanceKey(const fs::path& programFolder) {
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(programFolder, ec);
  if (ec) canonical = programFolder;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(canonical.string())));
  return std::string("drn-") + hex + "-" + std::to_string(::getuid());
}

std::mutex& childrenMutex() {
  static std::mutex m;
  return m;
}

std::vector<pid_t>& pendingChildren() {
  static std::vector<pid_t> v;
  return v;
}

std::string trimLine(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return std::string(s);
}

}  // namespace

std::string makeToneWave(int frequencyHz, int durationMs, int sampleRate) {
  const std::uint32_t samples = static_cast<std::uint32_t>(static_cast<std::uint64_t>(sampleRate) *
                                                           static_cast<std::uint64_t>(std::max(durationMs, 0)) / 1000);
  const std::uint32_t dataBytes = samples * 2;
  // RIFF header, "fmt " chunk (PCM, mono, 16 bits), "data" chunk.
  std::string w;
  w.reserve(44 + dataBytes);
  w += "RIFF";
  putLe32(w, 36 + dataBytes);
  w += "WAVEfmt ";
  putLe32(w, 16);
  putLe16(w, 1);  // PCM
  putLe16(w, 1);  // channels
  putLe32(w, static_cast<std::uint32_t>(sampleRate));
  putLe32(w, static_cast<std::uint32_t>(sampleRate) * 2);
  putLe16(w, 2);   // block align
  putLe16(w, 16);  // bits per sample
  w += "data";
  putLe32(w, dataBytes);
  const double step = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
  for (std::uint32_t i = 0; i < samples; ++i) {
    const auto v = static_cast<std::int16_t>(std::lround(std::sin(step * i) * 12000.0));
    putLe16(w, static_cast<std::uint16_t>(v));
  }
  return w;
}

MemoryUse parseProcStatus(std::string_view text) {
  MemoryUse m;
  auto field = [&](std::string_view name) -> std::uint64_t {
    std::size_t pos = 0;
    while ((pos = text.find(name, pos)) != std::string_view::npos) {
      if (pos == 0 || text[pos - 1] == '\n') {
        std::size_t i = pos + name.size();
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::uint64_t kb = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') kb = kb * 10 + (text[i++] - '0');
        return kb * 1024;
      }
      pos += name.size();
    }
    return 0;
  };
  m.inUse = field("VmRSS:");
  m.peak = std::max(field("VmHWM:"), m.inUse);
  return m;
}

std::vector<std::string> parsePrinterList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string line = trimLine(text.substr(pos, nl - pos));
    if (!line.empty()) out.push_back(fromUtf8(line));
    pos = nl + 1;
  }
  return out;
}

std::string parseDefaultPrinter(std::string_view text) {
  const std::string_view marker = "system default destination:";
  const std::size_t pos = text.find(marker);
  if (pos == std::string_view::npos) return {};
  std::string_view rest = text.substr(pos + marker.size());
  rest = rest.substr(0, rest.find('\n'));
  return fromUtf8(trimLine(rest));
}

std::optional<fs::path> findTool(std::string_view name, const std::vector<fs::path>& folders) {
  if (name.empty()) return std::nullopt;
  const fs::path p{std::string(name)};
  if (p.is_absolute()) {
    if (::access(p.c_str(), X_OK) == 0) return p;
    return std::nullopt;
  }
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  for (const fs::path& folder : folders) {
    if (!folder.is_absolute()) continue;
    const fs::path candidate = folder / p;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

void reapFinishedChildren() {
  std::lock_guard<std::mutex> lock(childrenMutex());
  auto& pending = pendingChildren();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](pid_t pid) {
                                 int status;
                                 const pid_t r = ::waitpid(pid, &status, WNOHANG);
                                 return r == pid || (r < 0 && errno == ECHILD);
                               }),
                pending.end());
}

bool spawnProgram(const std::vector<std::string>& argv, const SpawnOptions& options) {
  reapFinishedChildren();
  if (argv.empty()) return false;
  int inPair[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  if (options.stdinData && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inPair) != 0) return false;
  if (options.capture && ::pipe2(outPipe, O_CLOEXEC) != 0) {
    if (inPair[0] >= 0) ::close(inPair[0]), ::close(inPair[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.stdinData) {
    posix_spawn_file_actions_adddup2(&actions, inPair[1], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (options.capture) {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  // Tools answer in the C locale so their output can be read.
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
  env.emplace_back("LC_ALL=C");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  std::vector<std::string> copy(argv);
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, copy[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (inPair[1] >= 0) ::close(inPair[1]);
  if (outPipe[1] >= 0) ::close(outPipe[1]);
  if (rc != 0) {
    if (inPair[0] >= 0) ::close(inPair[0]);
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    return false;
  }
  if (options.stdinData) {
    const std::string& data = *options.stdinData;
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::send(inPair[0], data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the child stopped reading
      done += static_cast<std::size_t>(n);
    }
    ::close(inPair[0]);
  }
  if (options.capture) {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(outPipe[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      options.capture->append(buf, static_cast<std::size_t>(n));
    }
    ::close(outPipe[0]);
  }
  if (!options.wait) {
    std::lock_guard<std::mutex> lock(childrenMutex());
    pendingChildren().push_back(pid);
    return true;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

fs::path instanceLockPath(const fs::path& programFolder) {
  fs::path dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    if (fs::is_directory(runtime, ec)) dir = runtime;
  }
  if (dir.empty()) {
    std::error_code ec;
    dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
  }
  return dir / (instanceKey(programFolder) + ".lock");
}

std::string instanceSocketName(const fs::path& programFolder) { return instanceKey(programFolder) + ".sock"; }

}  // namespace detail

namespace {

using detail::SpawnOptions;

bool isWebAddress(std::string_view s) {
  const std::size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;  // "C:\..." is a path
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = s[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
          c == '.'))
      return false;
  }
  return true;
}

bool isAllowedScheme(std::string_view s) {
  const std::string scheme = lower1252(s.substr(0, s.find(':')));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

sockaddr_un abstractAddress(const std::string& name, socklen_t& length) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);  // leading NUL: abstract namespace
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

class RealServices final : public Services {
 public:
  ~RealServices() override { releaseInstance(); }

  std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }

  DateTime localNow() override {
    const auto t = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    return {tm.tm_year + 1900,           tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<int>(ms % 1000), tm.tm_wday + 1};
  }

  void sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }

  bool playWave(std::string_view windowsPath) override {
    Result<fs::path> p = resolve(windowsPath);
    std::error_code ec;
    if (!p || !fs::is_regular_file(*p, ec)) return false;
    if (auto aplay = tool("aplay")) return detail::spawnProgram({aplay->string(), "-q", p->string()}, {});
    if (auto paplay = tool("paplay")) return detail::spawnProgram({paplay->string(), p->string()}, {});
    return false;
  }

  bool playTone(int frequencyHz, int durationMs) override {
    // The range Windows accepts for a beep.
    frequencyHz = std::clamp(frequencyHz, 37, 32767);
    durationMs = std::clamp(durationMs, 1, 10000);
    const std::string wave = detail::makeToneWave(frequencyHz, durationMs);
    SpawnOptions o;
    o.wait = true;
    o.stdinData = &wave;
    if (auto aplay = tool("aplay")) return detail::spawnProgram({aplay->string(), "-q"}, o);
    if (auto paplay = tool("paplay")) return detail::spawnProgram({paplay->string()}, o);
    return false;
  }

  bool openDocument(std::string_view target) override {
    if (!outsideProgramsAllowed()) return false;
    std::string argument;
    if (isWebAddress(target)) {
      if (!isAllowedScheme(target)) return false;
      argument = toUtf8(target);
    } else {
      Result<fs::path> p = resolve(target);
      std::error_code ec;
      if (!p || !fs::exists(*p, ec)) return false;
      argument = p->string();  // absolute, so never taken for an option
    }
    auto opener = tool("xdg-open");
    return opener && detail::spawnProgram({opener->string(), argument}, {});
  }

  bool startProgram(std::string_view name, const std::vector<std::string>& extra) override {
    if (!outsideProgramsAllowed()) return false;
    const std::vector<std::string>* command = nullptr;
    for (const auto& [key, argv] : config().programs)
      if (equalNoCase1252(key, name)) command = &argv;
    if (!command || command->empty()) return false;
    auto exe = tool((*command)[0]);
    if (!exe) return false;
    std::vector<std::string> argv = *command;
    argv[0] = exe->string();
    argv.insert(argv.end(), extra.begin(), extra.end());
    return detail::spawnProgram(argv, {});
  }

  bool printRaw(std::string_view bytes) override {
    const ServicesConfig& c = config();
    if (!c.printerCommand.empty()) {
      auto exe = tool(c.printerCommand[0]);
      if (!exe) return false;
      std::vector<std::string> argv = c.printerCommand;
      argv[0] = exe->string();
      const std::string data(bytes);
      SpawnOptions o;
      o.wait = true;
      o.stdinData = &data;
      return detail::spawnProgram(argv, o);
    }
    if (c.printerDevice.empty()) return false;
    // A port takes what it is given: no share lock, nothing read back.
    int fd;
    do {
      fd = ::open(c.printerDevice.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    return done == bytes.size() && closed;
  }

  std::vector<std::string> printers() override {
    std::string out;
    if (!runLpstat("-e", out)) return {};
    return detail::parsePrinterList(out);
  }

  std::string defaultPrinter() override {
    std::string out;
    if (!runLpstat("-d", out)) return {};
    return detail::parseDefaultPrinter(out);
  }

  bool internetAvailable() override {
    const ServicesConfig& c = config();
    if (c.internetHost.empty() || c.internetPort <= 0) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(c.internetHost.c_str(), std::to_string(c.internetPort).c_str(), &hints, &list) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + c.internetTimeout;
    bool reached = false;
    for (addrinfo* a = list; a && !reached; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        reached = true;
      } else if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) == 1) {
          int err = 0;
          socklen_t len = sizeof err;
          reached = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
      }
      ::close(fd);
    }
    ::freeaddrinfo(list);
    return reached;
  }

  InstanceClaim claimInstance(std::function<void()> onComeForward) override {
    releaseInstance();
    const fs::path folder = programFolder();
    const fs::path lockPath = detail::instanceLockPath(folder);
    // A private file: never follow a link planted in a shared temp folder.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return InstanceClaim::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return InstanceClaim::Failed;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      const int e = errno;
      ::close(fd);
      return e == EAGAIN || e == EACCES ? InstanceClaim::AlreadyRunning : InstanceClaim::Failed;
    }
    lockFd_ = fd;
    onComeForward_ = std::move(onComeForward);

    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    socklen_t len = 0;
    const sockaddr_un addr = abstractAddress(detail::instanceSocketName(folder), len);
    if (s >= 0 && ::bind(s, reinterpret_cast<const sockaddr*>(&addr), len) == 0 && ::listen(s, 4) == 0) {
      listenFd_ = s;
    } else if (s >= 0) {
      ::close(s);  // still the first instance, only unreachable
    }
    return InstanceClaim::First;
  }

  bool askFirstInstanceToComeForward() override {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    socklen_t len = 0;
    const sockaddr_un addr = abstractAddress(detail::instanceSocketName(programFolder()), len);
    bool sent = false;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
      static const char kMessage[] = "forward\n";
      sent = ::send(s, kMessage, sizeof kMessage - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kMessage - 1);
    }
    ::close(s);
    return sent;
  }

  int instanceWakeHandle() const override { return listenFd_; }

  void processInstanceRequests() override {
    if (listenFd_ < 0) return;
    for (;;) {
      const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR) continue;
        return;  // no more pending requests
      }
      // Only another instance of the same user may bring us forward.
      ucred cred{};
      socklen_t credLen = sizeof cred;
      bool ours = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) == 0 && cred.uid == ::getuid();
      char buf[16] = {};
      std::size_t got = 0;
      pollfd p{c, POLLIN, 0};
      while (ours && got < sizeof buf - 1 && ::poll(&p, 1, 200) == 1) {
        const ssize_t n = ::read(c, buf + got, sizeof buf - 1 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      ::close(c);
      if (ours && std::string_view(buf, got) == "forward\n" && onComeForward_) onComeForward_();
    }
  }

  void releaseInstance() override {
    if (listenFd_ >= 0) ::close(listenFd_);
    if (lockFd_ >= 0) ::close(lockFd_);
    listenFd_ = lockFd_ = -1;
    onComeForward_ = nullptr;
  }

  MemoryUse memoryUse() override {
    std::ifstream in("/proc/self/status");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return detail::parseProcStatus(text);
  }

  ScreenSize screenSize() override { return screen_; }
  void setScreenSize(ScreenSize size) override { screen_ = size; }

 private:
  std::optional<fs::path> tool(std::string_view name) const { return detail::findTool(name, config().toolFolders); }

  bool runLpstat(const char* option, std::string& out) {
    auto lpstat = tool("lpstat");
    if (!lpstat) return false;
    SpawnOptions o;
    o.wait = true;
    o.capture = &out;
    // lpstat -d fails without a default destination but still says so.
    detail::spawnProgram({lpstat->string(), option}, o);
    return true;
  }

  int lockFd_ = -1;
  int listenFd_ = -1;
  std::function<void()> onComeForward_;
  ScreenSize screen_;
};

}  // namespace

std::unique_ptr<Services> makeRealServices() { return std::make_unique<RealServices>(); }

}  // namespace host
