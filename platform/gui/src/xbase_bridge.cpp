/*
 * Connects a script runtime (xb) to the kit GUI. Values convert between xb::Value and kit Value
 * for text, number, date and logical, and any other type maps to an empty value. Code blocks
 * become C++ callbacks that evaluate in whichever runtime is in force at call time; a
 * RuntimeBinding provides it and also installs the failure hook that handles exceptions escaping
 * those callbacks. Widgets reach scripts as WidgetObject instances that answer messages by name,
 * and a function table maps script function names to kit services for registration.
 */
#include "gui/xbase_bridge.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "gui/alert.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/protect.h"
#include "gui/services.h"
#include "gui/text.h"
#include "xb/error.h"
#include "xb/registry.h"

namespace kit {
namespace {
xb::Value callBlock(const xb::Value& block, std::vector<xb::Value> args) {
  // The runtime is looked up on each call, not when the block is wrapped; with none bound the call
  // throws.
  xb::Runtime* rt = runtime();
  if (!rt) throw std::runtime_error("code block run with no runtime");
  return rt->evalBlock(block, std::move(args));
}
}  // namespace

Value fromXb(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Text:
      return v.asText();
    case xb::Type::Number:
      return v.asNumber();
    case xb::Type::Date:
      // The kit Date carries the number from asDate in its julian field.
      return Date{v.asDate()};
    case xb::Type::Logical:
      return v.asLogical();
    default:
      return {};
  }
}

xb::Value toXb(const Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) return xb::Value::text(*s);
  if (auto* n = std::get_if<double>(&v)) return xb::Value::number(*n);
  if (auto* d = std::get_if<Date>(&v)) return xb::Value::date(d->julian);
  if (auto* l = std::get_if<bool>(&v)) return xb::Value::logical(*l);
  return {};
}

// The inForce_ member ties this binding to host::InForce, whose current() is what runtime() reads.
RuntimeBinding::RuntimeBinding(xb::Runtime& rt, std::function<void()> onQuit) : rt_(rt), inForce_(*this) {
  // setFailureHook returns the previous hook, which the destructor puts back, so nested bindings
  // must end in reverse order of creation.
  savedHook_ = setFailureHook([onQuit = std::move(onQuit)](std::exception_ptr e, const char* where) {
    try {
      std::rethrow_exception(e);
    } catch (const xb::QuitException&) {
      // A script quit runs onQuit if one was given and otherwise ends the Qt application.
      if (onQuit)
        onQuit();
      else
        QApplication::quit();
    } catch (const xb::BreakException&) {
      // Break ends the handler's work quietly; errors were reported by the
      // error block before they became a Break.
    } catch (const std::exception& ex) {
      // Other failures are printed with the label passed to protectedCall, for example "kit:
      // timer: ...".
      std::fprintf(stderr, "kit: %s: %s\n", where, ex.what());
    } catch (...) {
      std::fprintf(stderr, "kit: %s: unknown exception\n", where);
    }
  });
}

RuntimeBinding::~RuntimeBinding() { setFailureHook(std::move(savedHook_)); }

xb::Runtime* runtime() {
  RuntimeBinding* b = host::InForce<RuntimeBinding>::current();
  return b ? &b->runtime() : nullptr;
}

void useRuntime(xb::Runtime* rt, std::function<void()> onQuit) {
  static std::optional<RuntimeBinding> program;
  // The old binding is destroyed (restoring its hook) before a new one is made; a null rt just
  // leaves no runtime bound.
  program.reset();
  if (rt) program.emplace(*rt, std::move(onQuit));
}

Binding blockBinding(xb::Value block) {
  // The getter calls the block with no arguments, and the setter calls it with the value as its
  // only argument.
  return {[block] { return fromXb(callBlock(block, {})); }, [block](const Value& v) { callBlock(block, {toXb(v)}); }};
}

std::function<bool(Control&)> blockPredicate(xb::Value block) {
  return [block](Control& c) {
    xb::Value r = callBlock(block, {objectOf(c.widget())});
    // Only a logical false rejects; NIL, numbers and any other result count as accepted.
    return !(r.isLogical() && !r.asLogical());
  };
}

std::function<void(Control&)> blockControlAction(xb::Value block) {
  return [block](Control& c) { callBlock(block, {objectOf(c.widget())}); };
}

std::function<void()> blockAction(xb::Value block) {
  return [block] { callBlock(block, {}); };
}

// --- objects -----------------------------------------------------------------

namespace {

using MsgArgs = std::vector<xb::Value>;

double num(const MsgArgs& a, size_t i, double dflt = 0) {
  // A missing or non-numeric argument gives dflt; MOVE with two arguments therefore passes -1 for
  // width and height.
  return i < a.size() && a[i].isNumber() ? a[i].asNumber() : dflt;
}
// A missing or non-text argument gives an empty string.
std::string txt(const MsgArgs& a, size_t i) { return i < a.size() && a[i].isText() ? a[i].asText() : std::string(); }

// The object of a kit widget. It holds the widget weakly: once the window is
// gone every message answers NIL.
class WidgetObject final : public xb::Object {
 public:
  explicit WidgetObject(QWidget* w) : w_(w) {}

  // For example, "kit::TGet" becomes "TGET", and a destroyed widget reports "TWINDOW".
  std::string className() const override {
    if (!w_) return "TWINDOW";
    std::string n = w_->metaObject()->className();
    if (n.rfind("kit::", 0) == 0) n = n.substr(5);
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
  }

  QWidget* widget() const { return w_.data(); }

  // Messages are tried in stages: dialog messages, then messages common to controls, then per
  // control type, then geometry, and last noMethod; one a stage does not know falls through to the
  // next.
  xb::Value send(xb::Runtime& rt, std::string_view message, MsgArgs& args) override {
    if (!w_) return {};
    const std::string m(message);
    if (m == "CLASSNAME") return xb::Value::text(className());
    if (auto* d = qobject_cast<TDialog*>(w_.data())) {
      // END with no numeric argument ends the dialog with IDCANCEL.
      if (m == "END") return xb::Value::logical(d->End(static_cast<int>(num(args, 0, IDCANCEL))));
      if (m == "NRESULT") return xb::Value::number(d->nResult());
      if (m == "CTITLE") return xb::Value::text(d->cTitle());
      if (m == "_CTITLE" || m == "SETTEXT") {
        d->SetTitle(txt(args, 0));
        return {};
      }
      if (m == "SETCOLOR") {
        d->SetColor(static_cast<Color>(num(args, 0)), static_cast<Color>(num(args, 1)));
        return {};
      }
      if (m == "NCLRTEXT") return xb::Value::number(d->nClrText());
      if (m == "NCLRPANE") return xb::Value::number(d->nClrPane());
      if (m == "REFRESH") {
        // findChildren searches all descendants, so REFRESH reaches controls nested in inner
        // widgets too.
        for (Control* c : controlsOf(d)) c->Refresh();
        return {};
      }
    }
    Control* c = Control::of(w_);
    // A widget that is no Control gets only the geometry messages.
    if (!c) return geometry(rt, m, args);
    if (m == "NID") return xb::Value::number(c->nId);
    if (m == "NCLRTEXT") return xb::Value::number(c->nClrText());
    if (m == "NCLRPANE") return xb::Value::number(c->nClrPane());
    if (m == "REFRESH") {
      c->Refresh();
      return {};
    }
    if (m == "SETTEXT") {
      c->SetText(txt(args, 0));
      return {};
    }
    if (m == "GETTEXT" || m == "CTEXT" || m == "CCAPTION") return xb::Value::text(c->GetText());
    if (m == "HIDE") {
      c->Hide();
      return {};
    }
    if (m == "SHOW") {
      c->Show();
      return {};
    }
    if (m == "ENABLE") {
      c->Enable();
      return {};
    }
    if (m == "DISABLE") {
      c->Disable();
      return {};
    }
    if (m == "LACTIVE") return xb::Value::logical(c->lEnabled());
    if (m == "SETFOCUS") {
      c->SetFocus();
      return {};
    }
    if (m == "SETCOLOR") {
      c->SetColor(static_cast<Color>(num(args, 0)), static_cast<Color>(num(args, 1)));
      return {};
    }
    if (m == "MOVE") {
      c->Move(static_cast<int>(num(args, 0)), static_cast<int>(num(args, 1)), static_cast<int>(num(args, 2, -1)),
              static_cast<int>(num(args, 3, -1)));
      return {};
    }
    // A control matching none of the types below falls through to geometry.
    if (auto* g = dynamic_cast<TGet*>(c)) {
      if (m == "VARGET") return toXb(g->VarGet());
      if (m == "VARPUT") {
        g->VarPut(args.empty() ? Value{} : fromXb(args[0]));
        return {};
      }
      if (m == "LCHANGED") return xb::Value::logical(g->lChanged());
      if (m == "CPICTURE") return xb::Value::text(g->cPicture());
    }
    if (auto* cb = dynamic_cast<TCheckBox*>(c)) {
      if (m == "GETCHECK" || m == "VARGET") return xb::Value::logical(cb->GetCheck());
      if (m == "SETCHECK") {
        // SETCHECK without a logical true argument unchecks.
        cb->SetCheck(!args.empty() && args[0].isLogical() && args[0].asLogical());
        return {};
      }
    }
    if (auto* rm = dynamic_cast<TRadMenu*>(c)) {
      if (m == "NOPTION") return xb::Value::number(rm->nOption());
      if (m == "SETOPTION") {
        // SETOPTION, like SELECT below, defaults to 1 when no number is given.
        rm->SetOption(static_cast<int>(num(args, 0, 1)));
        return {};
      }
    }
    if (auto* co = dynamic_cast<TComboBox*>(c)) {
      if (m == "NAT") return xb::Value::number(co->nAt());
      if (m == "SELECT") {
        co->Select(static_cast<int>(num(args, 0, 1)));
        return {};
      }
    }
    if (auto* lb = dynamic_cast<TListBox*>(c)) {
      if (m == "NAT" || m == "GETPOS") return xb::Value::number(lb->nAt());
      if (m == "SELECT") {
        lb->Select(static_cast<int>(num(args, 0, 1)));
        return {};
      }
      if (m == "LEN") return xb::Value::number(lb->Len());
    }
    if (auto* f = dynamic_cast<TFolder*>(c)) {
      if (m == "NOPTION") return xb::Value::number(f->nOption());
      if (m == "SETOPTION") {
        f->SetOption(static_cast<int>(num(args, 0, 1)));
        return {};
      }
    }
    if (auto* mt = dynamic_cast<TMeter*>(c)) {
      if (m == "SET") {
        mt->Set(num(args, 0));
        return {};
      }
      if (m == "SETTOTAL") {
        mt->SetTotal(num(args, 0));
        return {};
      }
      if (m == "NTOTAL") return xb::Value::number(mt->nTotal());
    }
    return geometry(rt, m, args);
  }

 private:
  static std::vector<Control*> controlsOf(QWidget* parent) {
    std::vector<Control*> out;
    for (QWidget* w : parent->findChildren<QWidget*>())
      if (Control* c = Control::of(w)) out.push_back(c);
    return out;
  }

  xb::Value geometry(xb::Runtime& rt, const std::string& m, MsgArgs& args) {
    QWidget* w = w_.data();
    if (m == "NTOP") return xb::Value::number(w->y());
    if (m == "NLEFT") return xb::Value::number(w->x());
    // The right and bottom edges are inclusive: y 10 with height 20 gives NBOTTOM 29.
    if (m == "NBOTTOM") return xb::Value::number(w->y() + w->height() - 1);
    if (m == "NRIGHT") return xb::Value::number(w->x() + w->width() - 1);
    if (m == "NWIDTH") return xb::Value::number(w->width());
    if (m == "NHEIGHT") return xb::Value::number(w->height());
    if (m == "HIDE") {
      w->hide();
      return {};
    }
    if (m == "SHOW") {
      w->show();
      return {};
    }
    if (m == "CTITLE" || m == "GETTEXT") return xb::Value::text(fromQt(w->windowTitle()));
    return noMethod(rt, m, args);
  }

  // QPointer becomes null once the widget is destroyed, which is what makes every message answer
  // NIL.
  QPointer<QWidget> w_;
};

}  // namespace

xb::Value objectOf(QWidget* w) {
  if (!w) return {};
  // Each call makes a new WidgetObject, even for a widget that already has one.
  return xb::Value::object(std::make_shared<WidgetObject>(w));
}

QWidget* widgetOf(const xb::Value& object) {
  if (!object.isObject()) return nullptr;
  // Objects that are not widget objects give nullptr.
  auto* o = dynamic_cast<WidgetObject*>(object.asObject().get());
  return o ? o->widget() : nullptr;
}

// --- functions ---------------------------------------------------------------

namespace {

using xb::Args;
using XValue = xb::Value;

XValue fnAlert(xb::Runtime&, Args& a) {
  std::vector<std::string> options;
  // Options are read from an array in argument 2, and any non-text item becomes an empty string.
  if (a.type(2) == xb::Type::Array)
    for (const XValue& v : a.array(2)->items) options.push_back(v.isText() ? v.asText() : std::string());
  // Only a message or title left out takes the default; "" shows empty.
  auto given = [&a](int i) { return a.type(i) == xb::Type::Text ? std::optional(a.text(i)) : std::nullopt; };
  // The last argument, argument 4, defaults to 1.
  return XValue::number(alertBox(given(1), options, given(3), static_cast<int>(a.optInt(4, 1))));
}
XValue fnMsgBeep(xb::Runtime&, Args&) {
  MSGBEEP();
  return {};
}
XValue fnMsgInfo(xb::Runtime&, Args& a) {
  MsgInfo(a.optText(1, {}), a.optText(2, kMsgInfoTitle));
  return {};
}
XValue fnMsgStop(xb::Runtime&, Args& a) {
  MsgStop(a.optText(1, {}), a.optText(2, kMsgStopTitle));
  return {};
}
XValue fnRgb(xb::Runtime&, Args& a) {
  return XValue::number(
      nRGB(static_cast<int>(a.optInt(1, 0)), static_cast<int>(a.optInt(2, 0)), static_cast<int>(a.optInt(3, 0))));
}
XValue fnSysColor(xb::Runtime&, Args& a) { return XValue::number(GetSysColor(static_cast<int>(a.integer(1)))); }
XValue fnTextWidth(xb::Runtime&, Args& a) { return XValue::number(GetTextWidth(a.text(2))); }
XValue fnSysRefresh(xb::Runtime&, Args&) {
  SysRefresh();
  // SYSREFRESH always returns .F..
  return XValue::logical(false);
}
XValue fnCursorWait(xb::Runtime&, Args&) {
  CursorWait();
  return {};
}
XValue fnCursorArrow(xb::Runtime&, Args&) {
  CursorArrow();
  return {};
}
XValue fnIsDir(xb::Runtime&, Args& a) { return XValue::logical(lIsDir(a.text(1))); }
XValue fnMkDir(xb::Runtime&, Args& a) { return XValue::logical(lMkDir(a.text(1))); }
XValue fnGetProf(xb::Runtime&, Args& a) {
  return XValue::text(GetProfString(a.text(1), a.text(2), a.optText(3, {}), a.text(4)));
}
XValue fnWriteProf(xb::Runtime&, Args& a) {
  return XValue::logical(WritePProString(a.text(1), a.text(2), a.optText(3, {}), a.text(4)));
}
// ShellExecute(hWnd, cOperation, cFile, cParameters, cFolder, nShow)
XValue fnShell(xb::Runtime&, Args& a) {
  // The operation defaults to "open"; the file, parameters and folder come from arguments 3, 4 and
  // 5.
  return XValue::number(ShellExecute(a.optText(2, "open"), a.text(3), a.optText(4, {}), a.optText(5, {})));
}
// cGetFile(cMask, cTitle, nDefaultMask, cInitialFolder, lSave)
XValue fnGetFile(xb::Runtime&, Args& a) {
  // The mask defaults to "*.*", and a missing lSave means open, not save.
  return XValue::text(cGetFile(a.optText(1, "*.*"), a.optText(2, {}), a.optText(4, {}), a.optLogical(5, false)));
}
XValue fnGetDir(xb::Runtime&, Args& a) { return XValue::text(cGetDir(a.optText(1, {}), a.optText(2, {}))); }
XValue fnSetResources(xb::Runtime&, Args& a) { return XValue::text(SetResources(a.text(1))); }

// Script names are matched against this table, so RGB and NRGB both reach fnRgb.
const xb::FunctionEntry kKitFunctions[] = {
    {"ALERT", fnAlert},
    {"MSGBEEP", fnMsgBeep},
    {"MSGINFO", fnMsgInfo},
    {"MSGSTOP", fnMsgStop},
    {"NRGB", fnRgb},
    {"RGB", fnRgb},
    {"GETSYSCOLOR", fnSysColor},
    {"GETTEXTWIDTH", fnTextWidth},
    {"SYSREFRESH", fnSysRefresh},
    {"CURSORWAIT", fnCursorWait},
    {"CURSORARROW", fnCursorArrow},
    {"LISDIR", fnIsDir},
    {"LMKDIR", fnMkDir},
    {"GETPROFSTRING", fnGetProf},
    {"WRITEPPROSTRING", fnWriteProf},
    {"SHELLEXECUTE", fnShell},
    {"CGETFILE", fnGetFile},
    {"CGETDIR", fnGetDir},
    {"SETRESOURCES", fnSetResources},
};

}  // namespace

void registerKitFunctions(xb::FunctionRegistry& registry) { registry.add(kKitFunctions); }

}  // namespace kit
