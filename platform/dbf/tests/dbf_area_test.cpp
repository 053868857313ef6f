// Work areas: the workspace, tag upkeep on changes, filters, relations, pack
// and zap with tags, appends from another table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "dbf/cdx.h"
#include "dbf/value.h"
#include "dbf/workarea.h"
#include "dbf_test_compiler.h"
#include "dbf_test_util.h"

using namespace dbf;
using dbftest::fixture;
using dbftest::ScratchDir;

namespace {

// Records a failure and tells whether to go on (for loop headers).
bool ok(const Status& s) {
  if (!s) ADD_FAILURE() << s.message();
  return s.ok();
}

// Every tag of the area holds exactly the keys its records give now: one
// entry per live record (unique tags: the lowest record of each value).
void expectTagsMatchRecords(WorkArea& a, dbftest::TestCompiler& compiler) {
  bool hidden = a.workspace().settings().deletedHidden;
  a.workspace().settings().deletedHidden = false;
  uint32_t saved = a.recno();
  for (int n = 1; n <= a.orderCount(); ++n) {
    CdxTag* tag = a.tag(n);
    const CdxTagInfo& info = tag->info();
    std::unique_ptr<CompiledKey> key;
    ASSERT_OK(compiler.compileKey(info.keyExpr, a, dbf::ExprOrigin::File, &key));
    std::multiset<std::pair<std::string, uint32_t>> want;
    std::set<std::string> seen;
    for (uint32_t r = 1; r <= a.recCount(); ++r) {
      ASSERT_OK(a.goTo(r));
      if (a.deleted()) continue;
      KeyValue v;
      ASSERT_OK(key->eval(a, &v));
      std::string k = v.type == KeyValue::Type::Character ? encodeCharKey(v.text, info.keyLength)
                      : v.type == KeyValue::Type::Date    ? encodeDateKey(v.date)
                                                          : encodeNumericKey(v.number);
      if (info.unique && !seen.insert(k).second) continue;
      want.insert({k, r});
    }
    std::vector<CdxEntry> entries;
    ASSERT_OK(tag->entries(&entries));
    std::multiset<std::pair<std::string, uint32_t>> got;
    for (auto& e : entries) got.insert({e.key, e.recno});
    EXPECT_EQ(want, got) << info.name;
    std::string why;
    EXPECT_TRUE(tagIsConsistent(*tag, &why)) << info.name << ": " << why;
  }
  a.workspace().settings().deletedHidden = hidden;
  ASSERT_OK(a.goTo(saved));
}

// The tag holds exactly the ID keys of the records `in` accepts.
void expectTagsMatchRecordsFor(WorkArea& a, const char* tagName, std::function<bool(WorkArea&)> in) {
  uint32_t saved = a.recno();
  std::multiset<std::pair<std::string, uint32_t>> want, got;
  for (uint32_t r = 1; r <= a.recCount(); ++r) {
    ASSERT_OK(a.goTo(r));
    if (!a.deleted() && in(a)) want.insert({encodeCharKey(a.getString(0), 4), r});
  }
  std::vector<CdxEntry> entries;
  ASSERT_OK(a.tag(a.orderNumber(tagName))->entries(&entries));
  for (auto& e : entries) got.insert({e.key, e.recno});
  EXPECT_EQ(want, got) << tagName;
  ASSERT_OK(a.goTo(saved));
}

// DECL with its memo and structural index, copied where tests may change it.
std::string copyDecl(const ScratchDir& dir) {
  for (const char* f : {"DECL.DBF", "DECL.FPT", "DECL.CDX"}) {
    std::filesystem::copy_file(fixture(f), dir.file(f));
    std::filesystem::permissions(dir.file(f), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  return dir.file("DECL.DBF");
}

}  // namespace

TEST(DbfWorkspace, AreasAliasesAndSelection) {
  ScratchDir dir;
  for (const char* n : {"ONE.DBF", "TWO.DBF", "THREE.DBF"}) ASSERT_OK(Table::create(dir.file(n), {{"A", 'C', 3, 0}}));
  Workspace ws;
  int n = 0;
  ASSERT_OK(ws.use(dir.file("ONE.DBF"), {}, &n));
  EXPECT_EQ(1, n);
  UseOptions o;
  o.alias = "second";
  ASSERT_OK(ws.use(dir.file("TWO.DBF"), o, &n));
  EXPECT_EQ(2, n);
  EXPECT_EQ("SECOND", ws.alias(2));
  EXPECT_EQ(2, ws.selected());
  ASSERT_OK(ws.select("one"));
  EXPECT_EQ(1, ws.selected());
  EXPECT_EQ(ws.area(2), ws.area("Second"));
  EXPECT_EQ(Errc::noTable, ws.select("NOPE").code);
  o.alias = "ONE";
  Status dup = ws.use(dir.file("THREE.DBF"), o);
  EXPECT_EQ(Errc::aliasInUse, dup.code);
  EXPECT_EQ(18, errorInfo(dup).genCode);
  // A closed area is the lowest free one again.
  ASSERT_OK(ws.close(1));
  EXPECT_EQ("", ws.alias(1));
  ASSERT_OK(ws.select(0));
  EXPECT_EQ(1, ws.selected());
  ASSERT_OK(ws.use(dir.file("THREE.DBF"), {}, &n));
  EXPECT_EQ(1, n);
  EXPECT_EQ("THREE", ws.alias(1));
  // Another workspace (another workstation) cannot take it exclusively.
  Workspace other;
  UseOptions ex;
  ex.exclusive = true;
  Status s = other.use(dir.file("THREE.DBF"), ex);
  EXPECT_EQ(21, errorInfo(s).genCode);
  EXPECT_EQ(32, errorInfo(s).osCode);
  ASSERT_OK(ws.closeAll());
  EXPECT_EQ(nullptr, ws.area(1));
  ASSERT_OK(other.use(dir.file("THREE.DBF"), ex));
  EXPECT_EQ(Errc::badArgument, ws.select(256).code);
}

TEST(DbfTagUpkeep, ChangesDeletionsRecallsAndAppendsKeepEveryTagExact) {
  dbftest::TestCompiler compiler;
  ScratchDir dir;
  std::string path = copyDecl(dir);
  Workspace ws(&compiler);
  ASSERT_OK(ws.use(path, {}));
  WorkArea& a = *ws.current();
  ASSERT_EQ(6, a.orderCount());
  EXPECT_EQ("DOCUNICO", a.orderName(6));
  EXPECT_EQ("Str(DOC_NUM,11,0)+DIGV", a.orderKey(1));
  EXPECT_EQ("!Deleted()", a.orderFor(1));
  int docNum = a.fieldIndex("DOC_NUM"), ape = a.fieldIndex("APELLID1"), fecha = a.fieldIndex("FECHA");

  // A key change, a deletion, a recall (record 2 is deleted in the fixture).
  ASSERT_OK(a.goTo(60));
  ASSERT_OK(a.lockRecord());
  ASSERT_OK(a.putString(ape, "\xFF CHANGED"));
  ASSERT_OK(a.putDate(fecha, julianFromYmd(2031, 5, 6)));
  ASSERT_OK(a.goTo(1));
  ASSERT_OK(a.lockRecord());
  ASSERT_OK(a.deleteRecord());
  ASSERT_OK(a.goTo(2));
  ASSERT_OK(a.lockRecord());
  ASSERT_OK(a.recall());
  // The unique tag: give record 3 the number of an earlier record, then
  // delete that earlier one; record 3's key takes its place.
  ASSERT_OK(a.goTo(4));
  double shared = a.getNumber(docNum);
  ASSERT_OK(a.goTo(3));
  ASSERT_OK(a.lockRecord());
  ASSERT_OK(a.putNumber(docNum, shared));
  ASSERT_OK(a.goTo(4));
  ASSERT_OK(a.lockRecord());
  ASSERT_OK(a.deleteRecord());
  // An append, left blank but for one field.
  ASSERT_OK(a.appendBlank());
  ASSERT_OK(a.putString(ape, "NUEVO"));
  ASSERT_OK(a.unlock());
  expectTagsMatchRecords(a, compiler);

  // The change is visible through the orders at once.
  ASSERT_OK(a.setOrder("NOMBRE"));
  ASSERT_OK(a.goBottom());
  EXPECT_EQ(60u, a.recno());
  ASSERT_OK(a.setOrder("DOCUNICO"));
  ASSERT_OK(a.seek(KeyValue::numeric(shared)));
  EXPECT_TRUE(a.found());
  EXPECT_EQ(3u, a.recno());

  // Reopened by another workspace, the same keys.
  ASSERT_OK(ws.closeAll());
  ASSERT_OK(ws.use(path, {}));
  expectTagsMatchRecords(*ws.current(), compiler);
}

TEST(DbfTagUpkeep, CreatedTagsUniqueDescendingPackZapAndAppendFrom) {
  dbftest::TestCompiler compiler;
  ScratchDir dir;
  std::string path = dir.file("T.DBF");
  ASSERT_OK(Table::create(path, {{"ID", 'C', 4, 0}, {"AMOUNT", 'N', 8, 2}}));
  compiler.addKey("ID", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "ID")); });
  Workspace ws(&compiler);
  UseOptions ex;
  ex.exclusive = true;
  ASSERT_OK(ws.use(path, ex));
  WorkArea& a = *ws.current();
  const char* ids[] = {"B", "A", "C", "A", "D", "B"};
  for (int i = 0; i < 6; ++i) {
    ASSERT_OK(a.appendBlank());
    ASSERT_OK(a.putString(0, ids[i]));
    ASSERT_OK(a.putNumber(1, i * 1.5));
    if (i == 2) {
      ASSERT_OK(a.deleteRecord());
    }
  }
  TagOptions uniq;
  uniq.name = "uid";
  uniq.keyText = "ID";
  uniq.forText = "!Deleted()";
  uniq.unique = true;
  ASSERT_OK(a.createTag(std::move(uniq)));
  TagOptions desc;
  desc.name = "AMTDESC";
  desc.keyText = "AMOUNT * 2";
  desc.key = makeKey([](WorkArea& w) { return KeyValue::numeric(w.getNumber(1) * 2); });
  desc.descending = true;
  ASSERT_OK(a.createTag(std::move(desc)));
  EXPECT_EQ(2, a.order());
  EXPECT_EQ("UID", a.orderName(1));
  {
    // Other engines open a structural index only when the header says so.
    std::ifstream in(path, std::ios::binary);
    char head[32];
    in.read(head, 32);
    EXPECT_EQ(1, head[28]);
  }
  // Descending with no FOR: deleted records are in the tag but hidden.
  std::vector<uint32_t> seen;
  for (bool go = ok(a.goTop()); go && !a.eof(); go = ok(a.skip())) seen.push_back(a.recno());
  EXPECT_EQ((std::vector<uint32_t>{6, 5, 4, 2, 1}), seen);
  ASSERT_OK(a.setOrder(1));
  seen.clear();
  for (bool go = ok(a.goTop()); go && !a.eof(); go = ok(a.skip())) seen.push_back(a.recno());
  EXPECT_EQ((std::vector<uint32_t>{2, 1, 5}), seen);
  uint64_t count = 0;
  ASSERT_OK(a.keyCount(&count));
  EXPECT_EQ(3u, count);

  compiler.addKey("AMOUNT * 2", [](WorkArea& w) { return KeyValue::numeric(w.getNumber(1) * 2); });
  ASSERT_OK(a.pack());
  EXPECT_EQ(5u, a.recCount());
  expectTagsMatchRecords(a, compiler);

  // Append from another table: live records only, keys added.
  std::string src = dir.file("SRC.DBF");
  ASSERT_OK(Table::create(src, {{"ID", 'C', 10, 0}, {"OTHER", 'L', 1, 0}}));
  {
    Workspace w2(&compiler);
    ASSERT_OK(w2.use(src, ex));
    WorkArea& s = *w2.current();
    for (const char* id : {"Z", "AA", "Y"}) {
      ASSERT_OK(s.appendBlank());
      ASSERT_OK(s.putString(0, id));
    }
    ASSERT_OK(s.deleteRecord());
  }
  ASSERT_OK(a.appendFrom(src));
  EXPECT_EQ(7u, a.recCount());
  expectTagsMatchRecords(a, compiler);
  ASSERT_OK(a.seek(KeyValue::character("AA")));
  EXPECT_TRUE(a.found());
  EXPECT_EQ(7u, a.recno());

  ASSERT_OK(a.zap());
  EXPECT_EQ(0u, a.recCount());
  ASSERT_OK(a.keyCount(&count));
  EXPECT_EQ(0u, count);
  EXPECT_TRUE(a.eof());

  // Index creation and pack need exclusive use.
  ASSERT_OK(ws.closeAll());
  ASSERT_OK(ws.use(path, {}));
  TagOptions t;
  t.name = "X";
  t.keyText = "ID";
  EXPECT_EQ(Errc::notExclusive, ws.current()->createTag(std::move(t)).code);
  EXPECT_EQ(Errc::notExclusive, ws.current()->pack().code);
}

TEST(DbfFilters, CallbackAndTextFiltersHideRecordsInBothOrders) {
  dbftest::TestCompiler compiler;
  compiler.addCondition("ACTIVO", [](WorkArea& a) { return a.getLogical(a.fieldIndex("ACTIVO")); });
  Workspace ws(&compiler);
  UseOptions ro;
  ro.readOnly = true;
  ASSERT_OK(ws.use(fixture("DECL.DBF"), ro));
  WorkArea& a = *ws.current();
  int activo = a.fieldIndex("ACTIVO");
  // The expected set, from a plain scan.
  std::set<uint32_t> live, active;
  for (bool go = ok(a.goTop()); go && !a.eof(); go = ok(a.skip())) {
    live.insert(a.recno());
    if (a.getLogical(activo)) active.insert(a.recno());
  }
  EXPECT_EQ(277u, live.size());
  ASSERT_LT(active.size(), live.size());

  struct Case {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"callback", [&] { a.setFilter([activo](WorkArea& w) { return w.getLogical(activo); }, "ACTIVO"); }},
      {"text", [&] { ASSERT_OK(a.setFilterText("ACTIVO")); }},
  };
  for (const Case& c : cases) {
    c.set();
    EXPECT_EQ("ACTIVO", a.filterText());
    for (int order : {0, 2, 5}) {
      ASSERT_OK(a.setOrder(order));
      std::set<uint32_t> fwd, back;
      for (bool go = ok(a.goTop()); go && !a.eof(); go = ok(a.skip())) fwd.insert(a.recno());
      for (bool go = ok(a.goBottom()); go && !a.bof(); go = ok(a.skip(-1))) back.insert(a.recno());
      EXPECT_EQ(active, fwd) << c.what << " order " << order;
      EXPECT_EQ(active, back) << c.what << " order " << order;
    }
    a.clearFilter();
  }
  Status bad = a.setFilterText("NO_SUCH_THING()");
  EXPECT_EQ(Errc::expression, bad.code);
  EXPECT_EQ(7, errorInfo(bad).genCode);

  // With deleted records shown, a natural scan sees every record.
  ws.settings().deletedHidden = false;
  ASSERT_OK(a.setOrder(0));
  uint32_t all = 0;
  for (bool go = ok(a.goTop()); go && !a.eof(); go = ok(a.skip())) ++all;
  EXPECT_EQ(301u, all);
}

TEST(DbfRelations, ChildFollowsParentByKeyOrRecordNumber) {
  dbftest::TestCompiler compiler;
  ScratchDir dir;
  std::string parentPath = dir.file("PARENT.DBF");
  ASSERT_OK(Table::create(parentPath, {{"DOC", 'N', 11, 0}, {"DIGV", 'C', 1, 0}, {"N", 'N', 4, 0}}));
  Workspace ws(&compiler);
  UseOptions ro;
  ro.readOnly = true;
  ASSERT_OK(ws.use(fixture("DECL.DBF"), ro));
  WorkArea& child = *ws.current();
  ASSERT_OK(child.setOrder("DOCUMENTO"));
  ASSERT_OK(ws.use(parentPath, {}));
  WorkArea& parent = *ws.current();
  // Keys from the fixture: record 295 and a number nobody has.
  struct Row {
    double doc;
    const char* digv;
    uint32_t childRec;  // 0: no match, child at eof
  } rows[] = {{490958459, " ", 295}, {123, "9", 0}, {286592497, "?", 116}};
  for (const Row& r : rows) {
    ASSERT_OK(parent.appendBlank());
    ASSERT_OK(parent.putNumber(0, r.doc));
    ASSERT_OK(parent.putString(1, r.digv));
    ASSERT_OK(parent.putNumber(2, r.childRec ? r.childRec : 999));
  }
  ASSERT_OK(parent.unlock());
  // Check the fixture: record 116 has that number; its check digit.
  ASSERT_OK(child.goTo(116));
  std::string digv116 = child.getString(child.fieldIndex("DIGV"));
  ASSERT_OK(parent.goTo(3));
  ASSERT_OK(parent.lockRecord());
  ASSERT_OK(parent.putString(1, digv116));
  ASSERT_OK(parent.unlock());

  compiler.addKey("Str(DOC,11,0)+DIGV", [](WorkArea& a) {
    return KeyValue::character(formatNumber(dbftest::num(a, "DOC"), 11, 0) + dbftest::str(a, "DIGV"));
  });
  ASSERT_OK(parent.setRelation(child, "Str(DOC,11,0)+DIGV"));
  uint32_t i = 0;
  for (bool go = ok(parent.goTop()); go && !parent.eof(); go = ok(parent.skip()), ++i) {
    if (rows[i].childRec) {
      EXPECT_EQ(rows[i].childRec, child.recno()) << i;
      EXPECT_TRUE(child.found());
    } else {
      EXPECT_TRUE(child.eof()) << i;
    }
  }
  EXPECT_TRUE(child.eof());  // the parent at eof takes the child along

  // By record number when the child has no controlling order.
  parent.clearRelations();
  ASSERT_OK(child.setOrder(0));
  ASSERT_OK(parent.setRelation(child, "N", makeKey([](WorkArea& a) { return KeyValue::numeric(a.getNumber(2)); })));
  ASSERT_OK(parent.goTo(1));
  EXPECT_EQ(295u, child.recno());
  ASSERT_OK(parent.goTo(2));
  EXPECT_TRUE(child.eof());
  // Closing the child ends the relation.
  ASSERT_OK(ws.close(child.number()));
  ASSERT_OK(parent.goTop());
}

TEST(DbfOrderList, OrdersNumberAcrossBagsAndClearingKeepsTheStructuralBag) {
  dbftest::TestCompiler compiler;
  compiler.addKey("ID", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "ID")); });
  compiler.addKey("N", [](WorkArea& a) { return KeyValue::numeric(dbftest::num(a, "N")); });
  ScratchDir dir;
  std::string path = dir.file("O.DBF"), other = dir.file("OTHER.CDX");
  ASSERT_OK(Table::create(path, {{"ID", 'C', 4, 0}, {"N", 'N', 5, 0}}));
  Workspace ws(&compiler);
  UseOptions ex;
  ex.exclusive = true;
  ASSERT_OK(ws.use(path, ex));
  WorkArea& a = *ws.current();
  for (int i = 0; i < 3; ++i) {
    ASSERT_OK(a.appendBlank());
    ASSERT_OK(a.putString(0, std::string(1, char('C' - i))));
    ASSERT_OK(a.putNumber(1, i));
  }
  struct Tag {
    const char* name;
    const char* key;
    const char* bag;
  } tags[] = {{"BYID", "ID", ""}, {"BYN", "N", ""}, {"OTHERN", "N", "OTHER.CDX"}, {"OTHERID", "ID", "OTHER.CDX"}};
  for (const Tag& t : tags) {
    TagOptions o;
    o.name = t.name;
    o.keyText = t.key;
    o.forText = "!DELETED()";
    if (*t.bag) o.bagPath = dir.file(t.bag);
    ASSERT_OK(a.createTag(std::move(o)));
  }
  ASSERT_EQ(4, a.orderCount());
  EXPECT_EQ("OTHERID", a.orderName(4));
  EXPECT_EQ(4, a.orderNumber("otherid"));
  ASSERT_OK(a.clearOrders());
  EXPECT_EQ(2, a.orderCount());
  EXPECT_EQ(0, a.order());
  int first = 0;
  ASSERT_OK(a.addBag(other, &first));
  EXPECT_EQ(3, first);
  ASSERT_OK(a.addBag(dbf::indexPathFor(path), &first));
  EXPECT_EQ(1, first);
  ASSERT_OK(a.setOrder("OTHERID"));
  ASSERT_OK(a.goTop());
  EXPECT_EQ(3u, a.recno());
  ASSERT_OK(a.setOrder(3));
  ASSERT_OK(a.goTop());
  EXPECT_EQ(1u, a.recno());
  EXPECT_EQ(Errc::noOrder, a.setOrder(5).code);
  EXPECT_EQ(Errc::noOrder, a.setOrder("NOPE").code);
  ASSERT_OK(a.setOrder(""));
  EXPECT_EQ(0, a.order());
  // A FOR condition of the runtime's: records enter and leave the tag as
  // the condition changes.
  compiler.addCondition("N > 0", [](WorkArea& w) { return dbftest::num(w, "N") > 0; });
  TagOptions pos;
  pos.name = "POSITIVE";
  pos.keyText = "ID";
  pos.forText = "N > 0";
  ASSERT_OK(a.createTag(std::move(pos)));
  uint64_t count = 0;
  ASSERT_OK(a.keyCount(&count));
  EXPECT_EQ(2u, count);
  ASSERT_OK(a.goTo(2));
  ASSERT_OK(a.putNumber(1, 0));
  ASSERT_OK(a.goTo(1));
  ASSERT_OK(a.putNumber(1, 7));
  ASSERT_OK(a.keyCount(&count));
  EXPECT_EQ(2u, count);
  std::vector<uint32_t> seen;
  for (bool go = ok(a.goTop()); go && !a.eof(); go = ok(a.skip())) seen.push_back(a.recno());
  EXPECT_EQ((std::vector<uint32_t>{3, 1}), seen);
  expectTagsMatchRecordsFor(a, "POSITIVE", [](WorkArea& w) { return dbftest::num(w, "N") > 0; });
  EXPECT_EQ("N > 0", a.orderFor(a.order()));

  // A bag that does not exist, and a key text the compiler does not know.
  EXPECT_EQ(Errc::notFound, a.addBag(dir.file("MISSING.CDX")).code);
  TagOptions bad;
  bad.name = "BAD";
  bad.keyText = "NO_SUCH(FIELD)";
  EXPECT_EQ(Errc::expression, a.createTag(std::move(bad)).code);
  EXPECT_EQ(5, a.orderCount());
}

// Keys outside the scopes do not exist for a seek: a value matching keys on
// both sides of a scope edge finds the first (or last) one inside.
TEST(DbfScopes, SeeksTreatKeysOutsideTheScopesAsAbsent) {
  dbftest::TestCompiler compiler;
  Workspace ws(&compiler);
  UseOptions ro;
  ro.readOnly = true;
  ASSERT_OK(ws.use(fixture("DECL.DBF"), ro));
  WorkArea& a = *ws.current();
  ASSERT_OK(a.setOrder("DOCUMENTO"));
  KeyValue top = KeyValue::character("  490"), bottom = KeyValue::character("  490");
  ASSERT_OK(a.setScopeTop(&top));
  ASSERT_OK(a.setScopeBottom(&bottom));
  struct Case {
    const char* value;
    bool soft, last;
    bool found, eof;
    uint32_t recno;
  } cases[] = {
      {"", false, false, true, false, 295},
      {"", false, true, true, false, 295},
      {"  4", false, false, true, false, 295},
      {"  4", false, true, true, false, 295},
      {"          0", false, false, false, true, 302},
      {"          0", true, false, false, false, 295},
      {"  5", true, false, false, true, 302},
      {"  5", false, true, false, true, 302},
  };
  for (const Case& c : cases) {
    ASSERT_OK(a.seek(KeyValue::character(c.value), c.soft, c.last));
    EXPECT_EQ(c.found, a.found()) << '"' << c.value << '"' << c.soft << c.last;
    EXPECT_EQ(c.eof, a.eof()) << '"' << c.value << '"' << c.soft << c.last;
    EXPECT_EQ(c.recno, a.recno()) << '"' << c.value << '"' << c.soft << c.last;
  }
}

// Windows programs spell one table's name in several cases; its memo file and
// structural index are found whatever case they were written in.
TEST(DbfWorkspace, SiblingFilesFoundWithoutRegardToCase) {
  dbftest::TestCompiler compiler;
  compiler.addKey("ID", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "ID")); });
  ScratchDir dir;
  ASSERT_OK(Table::create(dir.file("CLI.DBF"), {{"ID", 'C', 4, 0}, {"NOTE", 'M', 10, 0}}));
  {
    Workspace ws(&compiler);
    UseOptions ex;
    ex.exclusive = true;
    ASSERT_OK(ws.use(dir.file("CLI.DBF"), ex));
    WorkArea& a = *ws.current();
    TagOptions o;
    o.name = "ID";
    o.keyText = "ID";
    ASSERT_OK(a.createTag(std::move(o)));
    for (const char* id : {"B", "A"}) {
      ASSERT_OK(a.appendBlank());
      ASSERT_OK(a.putString(0, id));
      ASSERT_OK(a.putMemo(1, std::string("memo ") + id));
    }
  }
  std::filesystem::rename(dir.file("CLI.DBF"), dir.file("Cli.dbf"));
  ASSERT_TRUE(std::filesystem::exists(dir.file("CLI.FPT")));
  ASSERT_TRUE(std::filesystem::exists(dir.file("CLI.CDX")));
  EXPECT_EQ(dir.file("CLI.FPT"), memoPathFor(dir.file("Cli.dbf")));
  EXPECT_EQ(dir.file("CLI.CDX"), indexPathFor(dir.file("Cli.dbf")));
  // With no such file the name follows the table's spelling.
  EXPECT_EQ(dir.file("Other.fpt"), memoPathFor(dir.file("Other.dbf")));

  Workspace ws(&compiler);
  ASSERT_OK(ws.use(dir.file("Cli.dbf"), {}));
  WorkArea& a = *ws.current();
  ASSERT_EQ(1, a.orderCount());
  ASSERT_OK(a.setOrder(1));
  ASSERT_OK(a.goTop());
  EXPECT_EQ(2u, a.recno());
  std::string memo;
  ASSERT_OK(a.getMemo(1, &memo));
  EXPECT_EQ("memo A", memo);
  // Changes through the lower-case name reach the upper-case index.
  ASSERT_OK(a.appendBlank());
  ASSERT_OK(a.putString(0, "0"));
  ASSERT_OK(a.goTop());
  EXPECT_EQ(3u, a.recno());
  EXPECT_FALSE(std::filesystem::exists(dir.file("Cli.cdx")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Cli.fpt")));
}

// The generation moves whenever the set of open areas, their aliases or the
// selected area changes, and only then.
TEST(DbfWorkspace, GenerationMovesWithTheAreaLayout) {
  ScratchDir dir;
  for (const char* n : {"ONE.DBF", "TWO.DBF"}) ASSERT_OK(Table::create(dir.file(n), {{"A", 'C', 3, 0}}));
  Workspace ws;
  uint64_t g = ws.generation();
  auto moved = [&] {
    bool m = ws.generation() != g;
    g = ws.generation();
    return m;
  };
  ASSERT_OK(ws.use(dir.file("ONE.DBF"), {}));
  EXPECT_TRUE(moved()) << "open";
  ASSERT_OK(ws.use(dir.file("TWO.DBF"), {}));
  EXPECT_TRUE(moved()) << "open and select";
  ASSERT_OK(ws.select("one"));
  EXPECT_TRUE(moved()) << "select by alias";
  ASSERT_OK(ws.select(1));
  EXPECT_FALSE(moved()) << "selecting the selected area";
  ASSERT_OK(ws.current()->goBottom());
  ASSERT_OK(ws.current()->skip(1));
  EXPECT_FALSE(moved()) << "moving inside an area";
  EXPECT_FALSE(ws.use(dir.file("MISSING.DBF"), {}).ok());
  EXPECT_FALSE(moved()) << "failed open";
  ASSERT_OK(ws.select(0));
  EXPECT_TRUE(moved()) << "select the free area";
  ASSERT_OK(ws.close(2));
  EXPECT_TRUE(moved()) << "close";
  ASSERT_OK(ws.close(2));
  EXPECT_FALSE(moved()) << "closing a free area";
  ASSERT_OK(ws.closeAll());
  EXPECT_TRUE(moved()) << "close all";
}

// A unique tag beside a plain tag of the same key and condition (ascending or
// descending): when the record standing for a value goes away, the lowest
// other live record with the value takes its place.
TEST(DbfTagUpkeep, UniqueTakeoverWithAPartnerOrder) {
  dbftest::TestCompiler compiler;
  compiler.addKey("ID", [](WorkArea& a) { return KeyValue::character(dbftest::str(a, "ID")); });
  for (bool partnerDescending : {false, true}) {
    SCOPED_TRACE(partnerDescending ? "descending partner" : "ascending partner");
    ScratchDir dir;
    std::string path = dir.file("U.DBF");
    ASSERT_OK(Table::create(path, {{"ID", 'C', 4, 0}}));
    Workspace ws(&compiler);
    UseOptions ex;
    ex.exclusive = true;
    ASSERT_OK(ws.use(path, ex));
    WorkArea& a = *ws.current();
    for (const char* id : {"B", "A", "B", "B", "A", "B"}) {
      ASSERT_OK(a.appendBlank());
      ASSERT_OK(a.putString(0, id));
    }
    for (bool unique : {false, true}) {
      TagOptions o;
      o.name = unique ? "IDU" : "IDS";
      o.keyText = "ID";
      o.forText = "!Deleted()";
      o.unique = unique;
      o.descending = !unique && partnerDescending;
      ASSERT_OK(a.createTag(std::move(o)));
    }
    struct Step {
      uint32_t rec;
      const char* op;      // "delete", "recall" or the new ID
      uint32_t holderOfB;  // record the unique tag holds for "B" afterwards (0: none)
    };
    for (Step st : {Step{1, "delete", 3}, Step{3, "C", 4}, Step{4, "delete", 6}, Step{6, "A", 0}, Step{1, "recall", 1},
                    Step{3, "B", 1}}) {
      ASSERT_OK(a.goTo(st.rec));
      std::string op = st.op;
      ASSERT_OK(op == "delete" ? a.deleteRecord() : op == "recall" ? a.recall() : a.putString(0, op));
      ASSERT_OK(a.commit());
      expectTagsMatchRecords(a, compiler);
      ASSERT_OK(a.setOrder("IDU"));
      ASSERT_OK(a.seek(KeyValue::character("B")));
      EXPECT_EQ(st.holderOfB, a.found() ? a.recno() : 0u) << "after record " << st.rec << " " << op;
      ASSERT_OK(a.setOrder(0));
    }
  }
}
