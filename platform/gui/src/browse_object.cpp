/*
 * Exposes a grid, a printer, fonts and pens to the xb script runtime as objects answering messages
 * by upper-case name. Each send compares the name against its list, reads arguments loosely
 * through num, txt and inum, calls the matching native method and returns its result or nil;
 * unmatched names go to noMethod. Factory functions wrap a native object in an xb::Value, and the
 * matching unwrapping functions give it back, or null for non-objects and objects of another
 * class.
 */
#include "gui/browse_object.h"

#include <QFont>
#include <QPen>
#include <QPointer>
#include <QTableView>

#include "gui/browse.h"
#include "gui/browse_xbase.h"
#include "gui/printer.h"
#include "xb/runtime.h"

namespace kit {

namespace {

// A missing argument or one of the wrong type reads as 0 or an empty string rather than failing;
// inum truncates toward zero, so 2.9 becomes 2.
double num(const std::vector<xb::Value>& a, size_t i) {
  return i < a.size() && a[i].isNumber() ? a[i].asNumber() : 0.0;
}
std::string txt(const std::vector<xb::Value>& a, size_t i) {
  return i < a.size() && a[i].isText() ? a[i].asText() : std::string();
}
int inum(const std::vector<xb::Value>& a, size_t i) { return static_cast<int>(num(a, i)); }

// Holds the grid through a QPointer, so once the grid is destroyed every message returns nil
// instead of calling into it.
class BrowseObject final : public xb::Object {
 public:
  explicit BrowseObject(TSBrowse& g) : grid_(&g) {}
  std::string className() const override { return "TSBROWSE"; }
  TSBrowse* grid() const { return grid_.data(); }

  xb::Value send(xb::Runtime& rt, std::string_view m, std::vector<xb::Value>& args) override {
    TSBrowse* g = grid_.data();
    if (!g) return {};
    if (m == "NAT") return xb::Value::integer(g->nAt());
    if (m == "NLEN") return xb::Value::integer(g->nLen());
    if (m == "_NLEN") {
      // Setting the length re-reads it: the grid's length follows its source.
      g->Refresh();
      return xb::Value::integer(g->nLen());
    }
    if (m == "NCELL") return xb::Value::integer(g->nCell());
    if (m == "LCHANGED") return xb::Value::logical(g->lChanged());
    // Only a grid fed by a script array can return it; other sources give nil.
    if (m == "AARRAY") {
      if (auto* rows = dynamic_cast<XbArrayRows*>(g->aArray())) return xb::Value::array(rows->array());
      return {};
    }
    // The comma operator runs the action and then returns nil.
    if (m == "REFRESH") return g->Refresh(), xb::Value();
    if (m == "UPSTABLE") return g->UpStable(), xb::Value();
    if (m == "GOTOP") return g->GoTop(), xb::Value();
    if (m == "GOBOTTOM") return g->GoBottom(), xb::Value();
    if (m == "GOUP") return g->GoUp(), xb::Value();
    if (m == "GODOWN") return g->GoDown(), xb::Value();
    // Focus goes to the grid's table view rather than the grid object.
    if (m == "SETFOCUS") return g->view()->setFocus(), xb::Value();
    return noMethod(rt, m, args);
  }

 private:
  QPointer<TSBrowse> grid_;
};

// Font and pen objects only carry a value for fontOf and penOf to hand back; END is accepted and
// does nothing.
class FontObject final : public xb::Object {
 public:
  explicit FontObject(QFont f) : font(std::move(f)) {}
  std::string className() const override { return "TFONT"; }
  xb::Value send(xb::Runtime& rt, std::string_view m, std::vector<xb::Value>& a) override {
    if (m == "END") return {};
    return noMethod(rt, m, a);
  }
  QFont font;
};

class PenObject final : public xb::Object {
 public:
  explicit PenObject(QPen p) : pen(std::move(p)) {}
  std::string className() const override { return "TPEN"; }
  xb::Value send(xb::Runtime& rt, std::string_view m, std::vector<xb::Value>& a) override {
    if (m == "END") return {};
    return noMethod(rt, m, a);
  }
  QPen pen;
};

// Null when the argument is absent or is not a font or pen object.
const QFont* fontAt(const std::vector<xb::Value>& a, size_t i) { return i < a.size() ? fontOf(a[i]) : nullptr; }
const QPen* penAt(const std::vector<xb::Value>& a, size_t i) { return i < a.size() ? penOf(a[i]) : nullptr; }

// Holds a plain pointer, so the printer must outlive every script value that wraps it.
class PrinterObject final : public xb::Object {
 public:
  explicit PrinterObject(TPrinter& p) : prn_(&p) {}
  std::string className() const override { return "TPRINTER"; }
  TPrinter* printer() const { return prn_; }

  xb::Value send(xb::Runtime& rt, std::string_view m, std::vector<xb::Value>& a) override {
    TPrinter& p = *prn_;
    if (m == "NHORZRES") return xb::Value::integer(p.nHorzRes());
    if (m == "NVERTRES") return xb::Value::integer(p.nVertRes());
    if (m == "NHORZSIZE") return xb::Value::number(p.nHorzSize(), 0, 1);
    if (m == "NVERTSIZE") return xb::Value::number(p.nVertSize(), 0, 1);
    if (m == "NLOGPIXELX") return xb::Value::integer(p.nLogPixelX());
    if (m == "NLOGPIXELY") return xb::Value::integer(p.nLogPixelY());
    if (m == "NPAGE") return xb::Value::integer(p.nPage());
    if (m == "STARTPAGE") return p.StartPage(), xb::Value();
    if (m == "ENDPAGE") return p.EndPage(), xb::Value();
    if (m == "END") return p.End(), xb::Value();
    if (m == "SETPORTRAIT") return p.SetPortrait(), xb::Value();
    if (m == "SETLANDSCAPE") return p.SetLandscape(), xb::Value();
    if (m == "SETPAGE") return p.SetPage(inum(a, 0)), xb::Value();
    if (m == "SAY") return p.Say(inum(a, 0), inum(a, 1), txt(a, 2), fontAt(a, 3)), xb::Value();
    if (m == "CMSAY") return p.CmSay(num(a, 0), num(a, 1), txt(a, 2)), xb::Value();
    if (m == "LINE") return p.Line(inum(a, 0), inum(a, 1), inum(a, 2), inum(a, 3), penAt(a, 4)), xb::Value();
    if (m == "BOX") return p.Box(inum(a, 0), inum(a, 1), inum(a, 2), inum(a, 3), penAt(a, 4)), xb::Value();
    // Returns the converted pair as a two-element script array, in the order Cmtr2Pix gives them.
    if (m == "CMTR2PIX") {
      auto [r, c] = p.Cmtr2Pix(num(a, 0), num(a, 1));
      return xb::arrayOf({xb::Value::integer(r), xb::Value::integer(c)});
    }
    return noMethod(rt, m, a);
  }

 private:
  TPrinter* prn_;
};

}  // namespace

xb::Value browseObject(TSBrowse& grid) { return xb::Value::object(std::make_shared<BrowseObject>(grid)); }

// dynamic_cast tells a grid object from any other script object; the result is null when the grid
// itself is gone.
TSBrowse* browseOf(const xb::Value& v) {
  if (!v.isObject()) return nullptr;
  auto* o = dynamic_cast<BrowseObject*>(v.asObject().get());
  return o ? o->grid() : nullptr;
}

xb::Value printerObject(TPrinter& printer) { return xb::Value::object(std::make_shared<PrinterObject>(printer)); }

TPrinter* printerOf(const xb::Value& v) {
  if (!v.isObject()) return nullptr;
  auto* o = dynamic_cast<PrinterObject*>(v.asObject().get());
  return o ? o->printer() : nullptr;
}

xb::Value fontObject(const QFont& font) { return xb::Value::object(std::make_shared<FontObject>(font)); }

const QFont* fontOf(const xb::Value& v) {
  if (!v.isObject()) return nullptr;
  auto* o = dynamic_cast<FontObject*>(v.asObject().get());
  return o ? &o->font : nullptr;
}

xb::Value penObject(const QPen& pen) { return xb::Value::object(std::make_shared<PenObject>(pen)); }

const QPen* penOf(const xb::Value& v) {
  if (!v.isObject()) return nullptr;
  auto* o = dynamic_cast<PenObject*>(v.asObject().get());
  return o ? &o->pen : nullptr;
}

}  // namespace kit
