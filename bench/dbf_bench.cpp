// Table engine throughput: appends, tag builds, seeks, key updates with tags
// open, scans, exclusive and shared. Prints records (or operations) per
// second, with the wall and CPU time of each step.
//
//   dbf_bench [records] [folder] [build|exclusive] [shown]
// With "build" it stops after the tag build, with "exclusive" before the
// shared steps (for profiling).
// Every twentieth record is deleted after the appends; they are hidden
// (SET DELETED ON, the program's setting) unless "shown" is given.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/value.h"
#include "dbf/workarea.h"
#include "step_timer.h"

using namespace dbf;
using Clock = std::chrono::steady_clock;

namespace {

// An expression compiler that accepts only a key text naming one field of the area and refuses
// every condition text.
class BenchCompiler : public ExprCompiler {
 public:
  Status compileKey(std::string_view text, WorkArea& area, ExprOrigin, std::unique_ptr<CompiledKey>* out) override {
    // A negative index means no such field; the text goes into the error.
    int f = area.fieldIndex(text);
    if (f < 0) return Status::make(Errc::expression, "", "compile", std::string(text));
    // Numeric fields give numeric keys, so AMOUNT sorts by value; every other type is keyed by its
    // string.
    if (area.field(f).type == 'N') {
      *out = makeKey([f](WorkArea& a) { return KeyValue::numeric(a.getNumber(f)); });
    } else {
      *out = makeKey([f](WorkArea& a) { return KeyValue::character(a.getString(f)); });
    }
    return {};
  }
  Status compileCondition(std::string_view text, WorkArea&, ExprOrigin, std::unique_ptr<CompiledCondition>*) override {
    return Status::make(Errc::expression, "", "compile", std::string(text));
  }
};

using bench::Start;

// Labels are padded to 44 columns so the figures line up.
void report(const char* what, double count, const Start& t0) { bench::report(what, count, t0, 44); }

// Any failing engine call ends the bench with status 1, since a step that errored has measured
// nothing.
void check(const Status& s, const char* what) {
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", what, s.message().c_str());
    std::exit(1);
  }
}

std::string code(uint32_t i) {
  char b[16];
  // The unsigned product wraps modulo 2^32 and is then reduced below 10^9, scattering codes over
  // the tag. For i = 1: 2,654,435,761 mod 10^9 = 654,435,761, giving "C654435761", ten characters
  // to fit CODE C(10).
  std::snprintf(b, sizeof b, "C%09u", (i * 2654435761u) % 1000000000u);
  return b;
}

// The field values of records first .. first + count - 1, made before a
// step is timed: the appends time the engine, not the making of test data.
struct Row {
  std::string code, name, memo;
  double amount = 0;
  int32_t day = 0;
  bool ok = false;
};

std::vector<Row> rows(uint32_t first, uint32_t count, std::mt19937& rng) {
  std::vector<Row> out(count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t i = first + k;
    Row& r = out[k];
    r.code = code(i);
    r.name = "NAME " + std::to_string(rng() % 100000);
    // Amounts from 0.00 to 99,999.99.
    r.amount = double(rng() % 10000000) / 100.0;
    // Dates within the 9000 days from 1 January 2000.
    r.day = julianFromYmd(2000, 1, 1) + int32_t(rng() % 9000);
    r.ok = i % 2 == 0;
    // Only every tenth record gets a memo; the rest leave memo empty.
    if (i % 10 == 0) r.memo = "memo of record " + std::to_string(i);
  }
  return out;
}

// Field positions follow the creation order in main: CODE, NAME, AMOUNT, WHEN, OK, NOTES.
void fill(WorkArea& a, const Row& r) {
  check(a.putString(0, r.code), "put");
  check(a.putString(1, r.name), "put");
  check(a.putNumber(2, r.amount), "put");
  check(a.putDate(3, r.day), "put");
  check(a.putLogical(4, r.ok), "put");
  // An empty memo is not written, so nine records in ten put nothing into the memo field.
  if (!r.memo.empty()) check(a.putMemo(5, r.memo), "put");
}

// Runs the same steps on an open area; shared only changes the labels and whether each update
// takes a record lock.
void phases(WorkArea& a, uint32_t n, bool shared, std::mt19937& rng) {
  const char* mode = shared ? "shared" : "exclusive";
  char label[96];

  // Random seeks on the first tag.
  check(a.setOrder("CODE"), "order");
  const uint32_t seeks = 50000;
  Start t0;
  uint32_t hits = 0;
  for (uint32_t k = 0; k < seeks; ++k) {
    // Keys are drawn from records 1 to n; hits counts the seeks that found their key.
    check(a.seek(KeyValue::character(code(1 + rng() % n)), false, false), "seek");
    hits += a.found();
  }
  std::snprintf(label, sizeof label, "seek (%s, %u found)", mode, hits);
  report(label, seeks, t0);

  // A key field of every record, three tags open.
  check(a.setOrder(0), "order");
  t0 = Start{};
  // recCount counts deleted records too, so the rate is per record number visited.
  uint32_t count = a.recCount();
  for (uint32_t r = 1; r <= count; ++r) {
    check(a.goTo(r), "goto");
    // In shared mode each record is locked before the write and unlocked right after it.
    if (shared) check(a.lockRecord(r), "lock");
    check(a.putString(1, "UPD " + std::to_string(rng() % 100000)), "put");
    if (shared) check(a.unlock(), "unlock");
  }
  check(a.commit(), "commit");
  std::snprintf(label, sizeof label, "update key field, 3 tags (%s)", mode);
  report(label, count, t0);

  // Scans.
  t0 = Start{};
  uint32_t seen = 0;
  // goTop runs once and skip(1) after each record counted; seen counts only what the area shows,
  // so with deleted records hidden it stays below recCount.
  for (check(a.goTop(), "top"); !a.eof(); check(a.skip(1), "skip")) ++seen;
  std::snprintf(label, sizeof label, "scan natural order (%s)", mode);
  report(label, seen, t0);
  check(a.setOrder("NAME"), "order");
  t0 = Start{};
  seen = 0;
  for (check(a.goTop(), "top"); !a.eof(); check(a.skip(1), "skip")) ++seen;
  std::snprintf(label, sizeof label, "scan index order (%s)", mode);
  report(label, seen, t0);

  // Appends with the tags open, in two halves: the rate must not fall.
  check(a.setOrder(0), "order");
  for (int half = 1; half <= 2; ++half) {
    // Record numbers continue from the current count, so the second half follows on from the first
    // half's 10,000.
    const std::vector<Row> more = rows(a.recCount() + 1, 10000, rng);
    t0 = Start{};
    for (const Row& r : more) {
      check(a.appendBlank(), "append");
      fill(a, r);
    }
    check(a.unlock(), "unlock");
    check(a.commit(), "commit");
    std::snprintf(label, sizeof label, "append, 3 tags open (%s), half %d", mode, half);
    report(label, 10000, t0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t n = argc > 1 ? uint32_t(std::atoi(argv[1])) : 200000;
  bool buildOnly = false, exclusiveOnly = false, shown = false;
  // Flags are read from the third argument on, in any order, so a folder must be given before any
  // flag.
  for (int i = 3; i < argc; ++i) {
    buildOnly = buildOnly || std::string(argv[i]) == "build";
    exclusiveOnly = exclusiveOnly || std::string(argv[i]) == "exclusive";
    shown = shown || std::string(argv[i]) == "shown";
  }
  std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "dbf_bench";
  // Empties the folder so the table is created fresh.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string path = (dir / "BENCH.DBF").string();
  std::printf("%u records, deleted records %s, in %s\n", n, shown ? "shown" : "hidden", dir.string().c_str());
  BenchCompiler compiler;
  std::mt19937 rng(42);

  check(Table::create(path, {{"CODE", 'C', 10, 0},
                             {"NAME", 'C', 30, 0},
                             {"AMOUNT", 'N', 12, 2},
                             {"WHEN", 'D', 8, 0},
                             {"OK", 'L', 1, 0},
                             {"NOTES", 'M', 10, 0}}),
        "create");
  {
    // The exclusive workspace lives only in this block, which ends before the shared workspace
    // below opens the same table.
    Workspace ws(&compiler);
    ws.settings().deletedHidden = !shown;
    UseOptions ex;
    ex.exclusive = true;
    check(ws.use(path, ex), "use");
    WorkArea& a = *ws.current();
    // The data is made before the clock starts, so only the appends are timed.
    const std::vector<Row> data = rows(1, n, rng);
    Start t0;
    for (const Row& r : data) {
      check(a.appendBlank(), "append");
      fill(a, r);
    }
    check(a.commit(), "commit");
    report("append (exclusive, no tags)", n, t0);

    t0 = Start{};
    uint32_t gone = 0;
    // Deletes records 20, 40, and so on up to n; gone counts them, 10,000 for the default 200,000.
    for (uint32_t r = 20; r <= n; r += 20, ++gone) {
      check(a.goTo(r), "goto");
      check(a.deleteRecord(), "delete");
    }
    check(a.commit(), "commit");
    report("delete every 20th record", gone, t0);

    t0 = Start{};
    // Each tag's key is the field of the same name, which BenchCompiler resolves, with the
    // condition "!Deleted()".
    for (const char* k : {"CODE", "NAME", "AMOUNT"}) {
      TagOptions t;
      t.name = k;
      t.keyText = k;
      t.forText = "!Deleted()";
      check(a.createTag(std::move(t)), "index");
    }
    report("build three tags (records)", n, t0);
    // With "build", closes the tables and removes the folder right after the tag build, so that
    // step can be profiled alone.
    if (buildOnly) {
      check(ws.closeAll(), "close");
      std::filesystem::remove_all(dir);
      return 0;
    }
    // rng carries on from the data above, so the shared run below draws different keys and names
    // from the exclusive one.
    phases(a, n, false, rng);
  }
  if (!exclusiveOnly) {
    Workspace ws(&compiler);
    ws.settings().deletedHidden = !shown;
    // Default options open the table without exclusive use.
    check(ws.use(path, {}), "use shared");
    phases(*ws.current(), n, true, rng);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
