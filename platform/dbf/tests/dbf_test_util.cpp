#include "dbf_test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace dbftest {

namespace {

struct FailingFile : dbf::detail::File {
  FailingFile(std::unique_ptr<dbf::detail::File> f, FailingEnv* e) : f_(std::move(f)), e_(e) {}
  dbf::Status read(uint64_t o, void* b, size_t n, size_t* g) override { return f_->read(o, b, n, g); }
  dbf::Status write(uint64_t o, const void* b, size_t n) override {
    if (e_->writeDelayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(e_->writeDelayUs));
    uint64_t size = 0;
    if (e_->onlyGrowth_ && f_->size(&size).ok() && o + n <= size) return f_->write(o, b, n);
    if (e_->exitAtNth && --e_->left_ == 0) _exit(FailingEnv::kStoppedAtWrite);
    if (e_->exitAtNth || (e_->onlyNth && e_->left_ <= 0)) return f_->write(o, b, n);
    if (--e_->left_ <= 0) {
      dbf::Status s = dbf::Status::make(dbf::Errc::io, f_->path(), "write", "No space left on device");
      s.osError = 28;
      return s;
    }
    return f_->write(o, b, n);
  }
  dbf::Status size(uint64_t* o) override { return f_->size(o); }
  dbf::Status truncate(uint64_t l) override { return f_->truncate(l); }
  dbf::Status sync() override { return f_->sync(); }
  dbf::Status lock(uint64_t o, uint64_t l, bool x, bool w) override {
    if (e_->beforeLock) e_->beforeLock(f_->path());
    return f_->lock(o, l, x, w);
  }
  dbf::Status unlock(uint64_t o, uint64_t l) override { return f_->unlock(o, l); }
  const std::string& path() const override { return f_->path(); }
  std::unique_ptr<dbf::detail::File> f_;
  FailingEnv* e_;
};

}  // namespace

dbf::Status FailingEnv::open(const std::string& path, dbf::detail::Access a, dbf::detail::Share s, bool create,
                             std::unique_ptr<dbf::detail::File>* out) {
  std::unique_ptr<dbf::detail::File> inner;
  dbf::detail::setEnv(nullptr);
  dbf::Status st = dbf::detail::env().open(path, a, s, create, &inner);
  dbf::detail::setEnv(this);
  if (st) *out = std::make_unique<FailingFile>(std::move(inner), this);
  return st;
}
bool FailingEnv::exists(const std::string& p) { return std::filesystem::exists(p); }
dbf::Status FailingEnv::erase(const std::string& p) {
  return std::filesystem::remove(p) ? dbf::Status{} : dbf::Status::make(dbf::Errc::io, p, "erase");
}
dbf::Status FailingEnv::rename(const std::string& a, const std::string& b) {
  std::filesystem::rename(a, b);
  return {};
}

pid_t spawn(const std::function<int()>& fn) {
  pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = fn();
    } catch (...) {
    }
    _exit(rc);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
}

std::string fixture(const std::string& name) { return std::string(DRN_FIXTURES_DIR) + "/xbase/" + name; }

std::vector<std::vector<std::string>> readTsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::string unquote(const std::string& cell) {
  if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"') return cell;
  std::string out;
  for (size_t i = 1; i + 1 < cell.size(); ++i) {
    if (cell[i] == '\\' && i + 3 < cell.size() && cell[i + 1] == 'x') {
      out.push_back(char(std::stoi(cell.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(cell[i]);
    }
  }
  return out;
}

std::string quote(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(char(c));
    }
  }
  return out + "\"";
}

ScratchDir::ScratchDir() {
  static std::atomic<int> seq{0};
  dir_ =
      std::filesystem::temp_directory_path() / ("dbftest-" + std::to_string(::getpid()) + "-" + std::to_string(seq++));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string run(const std::string& command, int* rc) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    *rc = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = ::pclose(p);
  *rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::unique_ptr<dbf::Table> openTable(const std::string& path, bool exclusive) {
  std::unique_ptr<dbf::Table> t;
  dbf::OpenOptions o;
  o.exclusive = exclusive;
  dbf::Status s = dbf::Table::open(path, o, &t);
  EXPECT_TRUE(s.ok()) << s.message();
  return t;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace dbftest
