// Evaluator throughput: a compiled index key over 200,000 records (an
// in-memory area, then a real table whose tag is built through the engine's
// hook), Str and Transform calls, and macro lines. Prints evaluations per
// second.
//
//   xbase_bench [records] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "dbf/table.h"
#include "dbf/workarea.h"
#include "xb/lib.h"
#include "xb/lib_areas.h"
#include "xb/runtime.h"

using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The rate is count divided by wall seconds.
void report(const char* what, double count, double secs) {
  std::printf("%-52s %9.0f in %7.3f s  %11.0f /s\n", what, count, secs, count / secs);
}

// Records held in memory: the evaluator's side of key evaluation alone.
class MemoryArea : public xb::WorkAreas {
 public:
  // Each row is a DOC_NUM value and a one-character DIGV; recno is a zero-based index into rows,
  // which the loops in main set before each evaluation.
  std::vector<std::pair<double, std::string>> rows;  // DOC_NUM N(11,0), DIGV C(1)
  std::size_t recno = 0;

  // There is a single area 1; any alias maps to 0 and selecting does nothing.
  int currentArea() const override { return 1; }
  int areaOfAlias(std::string_view) const override { return 0; }
  void selectArea(int) override {}
  // The name is upper-cased first, so "doc_num" finds position 1; any other name gives 0.
  int fieldPos(int, std::string_view name) const override {
    std::string n = xb::upperName(name);
    return n == "DOC_NUM" ? 1 : n == "DIGV" ? 2 : 0;
  }
  // Any position other than 1 is described as C(1).
  xb::FieldInfo fieldInfo(int, int pos) const override {
    return pos == 1 ? xb::FieldInfo{'N', 11, 0} : xb::FieldInfo{'C', 1, 0};
  }
  // Reads the row at recno, so recno must stay below rows.size().
  xb::Value fieldGet(xb::Runtime&, int, int pos) override {
    const auto& r = rows[recno];
    return pos == 1 ? xb::Value::number(r.first, 11, 0) : xb::Value::text(r.second);
  }
  // Writes are dropped, since the bench only evaluates.
  void fieldPut(xb::Runtime&, int, int, const xb::Value&) override {}
  std::uint64_t layoutVersion() const override { return 1; }
};

void check(const dbf::Status& s, const char* what) {
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", what, s.message().c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 200000;
  namespace fs = std::filesystem;
  fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "xbase_bench";
  fs::create_directories(folder);

  // Seed 42 repeats the data on every run; doc draws from 100,000 to 999,999,999, at most nine
  // digits, which Str pads to 11.
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> doc(100000, 999999999);

  // 1. A compiled key over records in memory.
  {
    xb::Runtime rt;
    xb::registerLibrary(rt);
    MemoryArea mem;
    // DIGV cycles through '0' to '9' by row index.
    for (int i = 0; i < records; ++i) mem.rows.emplace_back(doc(rng), std::string(1, char('0' + i % 10)));
    // The runtime reads fields through mem until it is set back to nullptr at the end of the
    // block, before mem goes out of scope.
    rt.setWorkAreas(&mem);
    // Compiled once here and evaluated once per record below.
    xb::ExprRef key = rt.compile("Str(DOC_NUM,11,0)+DIGV");
    std::size_t bytes = 0;
    auto t0 = Clock::now();
    for (mem.recno = 0; mem.recno < mem.rows.size(); ++mem.recno) bytes += rt.eval(key).asText().size();
    report("key Str(DOC_NUM,11,0)+DIGV, memory area", records, seconds(t0));
    // Str gives 11 characters and DIGV one, so 12 per record: 200,000 records give 2,400,000. A
    // mismatch is only reported.
    if (bytes != std::size_t(records) * 12) std::fprintf(stderr, "unexpected key width\n");
    xb::ExprRef plain = rt.compile("DIGV + DIGV");
    t0 = Clock::now();
    for (mem.recno = 0; mem.recno < mem.rows.size(); ++mem.recno) rt.eval(plain);
    report("key DIGV + DIGV, memory area", records, seconds(t0));
    rt.setWorkAreas(nullptr);
  }

  // 2. The same key as a tag built by the engine over a real table.
  {
    xb::Runtime rt;
    xb::registerLibrary(rt);
    xb::DbfAreas areas(rt);
    fs::path table = folder / "XBBENCH.DBF";
    // Removes the old table and index so create starts fresh; removing a file that does not exist
    // just returns false.
    fs::remove(table);
    fs::remove(folder / "XBBENCH.CDX");
    check(dbf::Table::create(table.string(), {{"DOC_NUM", 'N', 11, 0}, {"DIGV", 'C', 1, 0}}), "create");
    dbf::UseOptions opt;
    opt.exclusive = true;
    int n = 0;
    // n receives the number of the area the table opened in, used to fetch that area below.
    check(areas.workspace().use(table.string(), opt, &n), "use");
    areas.layoutChanged();
    dbf::WorkArea& a = *areas.workspace().area(n);
    // Appends are outside the timing; only the tag build is timed.
    for (int i = 0; i < records; ++i) {
      check(a.appendBlank(), "append");
      check(a.putNumber(0, doc(rng)), "put");
      check(a.putString(1, std::string(1, char('0' + i % 10))), "put");
    }
    check(a.commit(), "commit");
    dbf::TagOptions tag;
    tag.name = "DOCUMENTO";
    tag.keyText = "Str(DOC_NUM,11,0)+DIGV";
    tag.forText = "!Deleted()";
    auto t0 = Clock::now();
    check(a.createTag(std::move(tag)), "create tag");
    report("tag Str(DOC_NUM,11,0)+DIGV built through the hook", records, seconds(t0));
  }

  // 3. Str and Transform, and a macro line.
  {
    xb::Runtime rt;
    xb::registerLibrary(rt);
    const int calls = 1000000;
    // One value for all calls, so every evaluation formats the same number.
    rt.declarePublic("nValor", xb::Value::number(1234567.891, 0, 3));
    xb::ExprRef str = rt.compile("Str(nValor, 15, 2)");
    auto t0 = Clock::now();
    // Results are discarded; only evaluation time counts.
    for (int i = 0; i < calls; ++i) rt.eval(str);
    report("Str(nValor, 15, 2)", calls, seconds(t0));
    xb::ExprRef tr = rt.compile("Transform(nValor, \"999,999,999,999\")");
    t0 = Clock::now();
    for (int i = 0; i < calls; ++i) rt.eval(tr);
    report("Transform(nValor, \"999,999,999,999\")", calls, seconds(t0));
    t0 = Clock::now();
    // The text is passed on every call, unlike str and tr, which were compiled once above.
    for (int i = 0; i < calls; ++i) rt.evalText("Str(nValor) + \" pesos\"");
    report("macro line Str(nValor) + \" pesos\" (cached)", calls, seconds(t0));
  }
  return 0;
}
