// Damaged copies of the fixture tables: a bit flipped, a word overwritten or
// a file cut short, thousands of times from a fixed seed. Each copy is
// opened and walked in every order, forwards and backwards, with its key
// numbers and counts and every field and memo read. No walk may hang or
// crash; damage comes back as a corruption status.
//
// A watchdog ends the process if one case takes too long, naming the case.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>

#include "dbf/cdx.h"
#include "dbf/env.h"
#include "dbf/workarea.h"
#include "dbf_test_compiler.h"
#include "dbf_test_util.h"

using namespace dbf;

namespace {

// Files held in memory, shared by every open of a path.
class MemEnv final : public detail::Env {
 public:
  std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> files;

  Status open(const std::string& path, detail::Access, detail::Share, bool create,
              std::unique_ptr<detail::File>* out) override {
    auto it = files.find(path);
    if (it == files.end()) {
      if (!create) return Status::make(Errc::notFound, path, "open");
      it = files.emplace(path, std::make_shared<std::vector<uint8_t>>()).first;
    }
    *out = std::make_unique<Handle>(it->second, path);
    return {};
  }
  bool exists(const std::string& path) override { return files.count(path) > 0; }
  Status erase(const std::string& path) override {
    files.erase(path);
    return {};
  }
  Status rename(const std::string& from, const std::string& to) override {
    auto it = files.find(from);
    if (it == files.end()) return Status::make(Errc::notFound, from, "rename");
    files[to] = it->second;
    files.erase(from);
    return {};
  }

 private:
  struct Handle final : detail::File {
    Handle(std::shared_ptr<std::vector<uint8_t>> b, std::string p) : bytes(std::move(b)), name(std::move(p)) {}
    Status read(uint64_t off, void* buf, size_t n, size_t* got) override {
      *got = off < bytes->size() ? size_t(std::min<uint64_t>(n, bytes->size() - off)) : 0;
      if (*got) std::memcpy(buf, bytes->data() + off, *got);
      return {};
    }
    Status write(uint64_t off, const void* buf, size_t n) override {
      // Nothing the walk does should grow a file far; a damaged count or
      // pointer that tries is refused like a full disk.
      if (off + n > (uint64_t(16) << 20)) return Status::make(Errc::io, name, "write", "too large");
      if (bytes->size() < off + n) bytes->resize(off + n);
      std::memcpy(bytes->data() + off, buf, n);
      return {};
    }
    Status size(uint64_t* out) override {
      *out = bytes->size();
      return {};
    }
    Status truncate(uint64_t len) override {
      bytes->resize(len);
      return {};
    }
    Status sync() override { return {}; }
    Status lock(uint64_t, uint64_t, bool, bool) override { return {}; }
    Status unlock(uint64_t, uint64_t) override { return {}; }
    const std::string& path() const override { return name; }
    std::shared_ptr<std::vector<uint8_t>> bytes;
    std::string name;
  };
};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

char gCaseText[256];

void onAlarm(int) {
  const char* msg = "mutation case did not end: ";
  (void)!write(2, msg, std::strlen(msg));
  (void)!write(2, gCaseText, std::strlen(gCaseText));
  (void)!write(2, "\n", 1);
  _exit(3);
}

struct Outcome {
  bool ended = true;       // every walk ended inside its bound
  std::string unexpected;  // a status of a kind damage should not give
};

void note(Outcome& o, const Status& s) {
  if (s.ok() || !o.unexpected.empty()) return;
  switch (s.code) {
    case Errc::corrupt:
    case Errc::tagRefused:
    case Errc::notFound:  // a memo file cut to nothing is no memo file
      return;
    default:
      o.unexpected = s.message();
  }
}

// Opens the table and walks it; `bound` caps the moves of one walk.
Outcome walkEverything(const std::string& table, dbftest::TestCompiler& compiler, size_t bound) {
  Outcome out;
  Workspace ws(&compiler);
  Status s = ws.use(table, {});
  note(out, s);
  if (!s) return out;
  WorkArea& a = *ws.current();
  for (const Status& p : a.tagProblems()) note(out, p);
  for (int n = 0; n <= a.orderCount(); ++n) {
    if (s = a.setOrder(n); !s) {
      note(out, s);
      continue;
    }
    for (bool forward : {true, false}) {
      s = forward ? a.goTop() : a.goBottom();
      size_t moves = 0;
      while (s.ok() && !(forward ? a.eof() : a.bof()) && !a.eof()) {
        if (++moves > bound) {
          out.ended = false;
          return out;
        }
        if (n == 0) {
          for (int f = 0; f < a.fieldCount(); ++f) {
            std::string memo;
            (void)a.getString(f);
            if (a.field(f).type == 'M') note(out, a.getMemo(f, &memo));
          }
        }
        if (moves % 61 == 1) {
          uint64_t no = 0;
          std::optional<KeyValue> key;
          note(out, a.keyNo(&no));
          note(out, a.keyValue(&key));
        }
        s = a.skip(forward ? 1 : -1);
      }
      note(out, s);
    }
    uint64_t count = 0;
    note(out, a.keyCount(&count));
    if (count > 0) note(out, a.goKey(count / 2 + 1));
    if (n > 0) {
      KeyType t = a.tag(n)->keyType();
      note(out, a.seek(t == KeyType::Character ? KeyValue::character("M")
                       : t == KeyType::Date    ? KeyValue::dateValue(2451545)
                       : t == KeyType::Logical ? KeyValue::boolean(true)
                                               : KeyValue::numeric(1)));
    }
  }
  note(out, ws.closeAll());
  return out;
}

struct Fixture {
  const char* name;
  int cases;
  unsigned seed;
};

class DamagedCopies : public ::testing::TestWithParam<Fixture> {};

}  // namespace

TEST_P(DamagedCopies, NoWalkHangsOrCrashes) {
  signal(SIGALRM, onAlarm);
  dbftest::TestCompiler compiler;
  const Fixture fx = GetParam();
  std::mt19937 rng(fx.seed);
  {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> originals;
    for (const char* ext : {".DBF", ".CDX", ".FPT"}) {
      std::vector<uint8_t> bytes = readFile(dbftest::fixture(std::string(fx.name) + ext));
      if (!bytes.empty()) originals.push_back({std::string(fx.name) + ext, std::move(bytes)});
    }
    ASSERT_GE(originals.size(), 2u) << fx.name;
    size_t total = 0;
    for (auto& f : originals) total += f.second.size();
    for (int c = 0; c < fx.cases; ++c) {
      MemEnv env;
      for (auto& f : originals) env.files[f.first] = std::make_shared<std::vector<uint8_t>>(f.second);
      // One damage, of one of three kinds, in one file.
      auto& [victim, bytes] = *env.files.find(originals[rng() % originals.size()].first);
      std::vector<uint8_t>& b = *bytes;
      const char* kind = "";
      size_t at = 0;
      switch (rng() % 3) {
        case 0:
          kind = "bit flipped";
          at = rng() % b.size();
          b[at] ^= uint8_t(1u << (rng() % 8));
          break;
        case 1: {
          kind = "word overwritten";
          // Headers and page starts hold the counts and pointers; aim there
          // half of the time.
          at = rng() % 2 ? (rng() % std::min<size_t>(b.size(), 64)) & ~size_t(1)
                         : (rng() % (b.size() / 512 + 1)) * 512 + (rng() % 6) * 4;
          if (at + 4 > b.size()) at = b.size() - 4;
          const uint32_t page = uint32_t(rng() % (b.size() / 512 + 1)) * 512;
          const uint32_t values[] = {0,
                                     0xFFFFFFFFu,
                                     0x7FFFFFFFu,
                                     page,
                                     uint32_t(at & ~size_t(511)),
                                     uint32_t(rng() % 4096),
                                     uint32_t(b.size()),
                                     uint32_t(rng())};
          uint32_t v = values[rng() % std::size(values)];
          std::memcpy(&b[at], &v, 4);
          break;
        }
        default:
          kind = "cut short";
          at = rng() % b.size();
          b.resize(at);
          break;
      }
      std::snprintf(gCaseText, sizeof gCaseText, "%s case %d: %s %s at %zu", fx.name, c, victim.c_str(), kind, at);
      SCOPED_TRACE(gCaseText);
      detail::setEnv(&env);
      alarm(20);
      Outcome o = walkEverything(std::string(fx.name) + ".DBF", compiler, 2 * (total + 100));
      alarm(0);
      detail::setEnv(nullptr);
      EXPECT_TRUE(o.ended) << "a walk did not end";
      EXPECT_EQ(o.unexpected, "");
    }
  }
}

// The big table's walks are long, so it takes fewer cases.
INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedCopies,
                         ::testing::Values(Fixture{"DECL", 1000, 20111}, Fixture{"DECL0", 1500, 20112},
                                           Fixture{"BIG", 10, 20113}),
                         [](const ::testing::TestParamInfo<Fixture>& i) { return std::string(i.param.name); });
