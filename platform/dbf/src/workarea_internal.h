// Internal state of a work area, shared by the files that implement it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dbf/cdx.h"
#include "dbf/workarea.h"

namespace dbf::detail {

inline KeyType keyTypeOf(KeyValue::Type t) {
  switch (t) {
    case KeyValue::Type::Character:
      return KeyType::Character;
    case KeyValue::Type::Numeric:
      return KeyType::Numeric;
    case KeyValue::Type::Date:
      return KeyType::Date;
    case KeyValue::Type::Logical:
      return KeyType::Logical;
  }
  return KeyType::Character;
}

}  // namespace dbf::detail

namespace dbf {

struct WorkArea::Order {
  CdxBag* bag = nullptr;
  CdxTag* tag = nullptr;
  std::string name;
  std::unique_ptr<CompiledKey> key;
  std::unique_ptr<CompiledCondition> cond;  // FOR other than !Deleted()
  bool forNotDeleted = false;
  KeyType type = KeyType::Character;
  size_t keyLen = 0;
  bool descending = false;
  bool unique = false;
  std::optional<std::string> top, bottom;  // encoded scope bounds
  std::optional<KeyValue> topValue, bottomValue;
  // The definition its tag is built again with.
  CdxTagDefinition definition() const {
    const CdxTagInfo& info = tag->info();
    return {info.name, info.keyExpr, info.forExpr, type, uint16_t(keyLen), info.unique, info.descending};
  }
};

struct WorkArea::Relation {
  int child = 0;
  std::string text;
  std::unique_ptr<CompiledKey> key;
};

}  // namespace dbf
