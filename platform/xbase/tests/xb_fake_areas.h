// An in-memory stand-in for the open tables: enough of WorkAreas for the
// evaluator's field, alias and caching rules.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "xb/areas.h"
#include "xb/runtime.h"

namespace xb::testing {

struct FakeField {
  std::string name;
  FieldInfo info;
};

struct FakeTable {
  std::string alias;
  std::vector<FakeField> fields;
  std::vector<std::vector<Value>> records;
  std::size_t recno = 0;  // 0-based
};

class FakeAreas : public WorkAreas {
 public:
  int open(int area, FakeTable t) {
    tables[area] = std::move(t);
    current = area;
    ++layout;
    return area;
  }
  void close(int area) {
    tables.erase(area);
    ++layout;
  }

  int currentArea() const override { return current; }
  int areaOfAlias(std::string_view alias) const override {
    for (const auto& [n, t] : tables)
      if (upperName(t.alias) == upperName(alias)) return n;
    return 0;
  }
  void selectArea(int area) override { current = area; }
  int fieldPos(int area, std::string_view name) const override {
    ++fieldLookups;
    auto it = tables.find(area);
    if (it == tables.end()) return 0;
    for (std::size_t i = 0; i < it->second.fields.size(); ++i)
      if (it->second.fields[i].name == upperName(name)) return static_cast<int>(i) + 1;
    return 0;
  }
  FieldInfo fieldInfo(int area, int pos) const override {
    return tables.at(area).fields.at(static_cast<std::size_t>(pos) - 1).info;
  }
  Value fieldGet(Runtime&, int area, int pos) override {
    FakeTable& t = tables.at(area);
    const FieldInfo& fi = t.fields.at(static_cast<std::size_t>(pos) - 1).info;
    Value v = t.records.at(t.recno).at(static_cast<std::size_t>(pos) - 1);
    if (fi.type == 'N') return v.withFormat(fi.length, fi.decimals);
    return v;
  }
  void fieldPut(Runtime&, int area, int pos, const Value& v) override {
    FakeTable& t = tables.at(area);
    t.records.at(t.recno).at(static_cast<std::size_t>(pos) - 1) = v;
  }
  std::uint64_t layoutVersion() const override { return layout; }

  std::map<int, FakeTable> tables;
  int current = 0;
  std::uint64_t layout = 1;
  mutable int fieldLookups = 0;
};

}  // namespace xb::testing
