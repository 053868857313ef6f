#include "gui/resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "gui/text.h"
#include "host/paths.h"

namespace kit {
namespace {

std::string upper(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::toupper(c); });
  return r;
}

const std::unordered_map<std::string, std::uint32_t>& constants() {
  static const std::unordered_map<std::string, std::uint32_t> k = {
      {"WS_OVERLAPPED", 0},
      {"WS_POPUP", 0x80000000},
      {"WS_CHILD", 0x40000000},
      {"WS_MINIMIZE", 0x20000000},
      {"WS_VISIBLE", 0x10000000},
      {"WS_DISABLED", 0x08000000},
      {"WS_CLIPSIBLINGS", 0x04000000},
      {"WS_CLIPCHILDREN", 0x02000000},
      {"WS_MAXIMIZE", 0x01000000},
      {"WS_CAPTION", 0x00C00000},
      {"WS_BORDER", 0x00800000},
      {"WS_DLGFRAME", 0x00400000},
      {"WS_VSCROLL", 0x00200000},
      {"WS_HSCROLL", 0x00100000},
      {"WS_SYSMENU", 0x00080000},
      {"WS_THICKFRAME", 0x00040000},
      {"WS_GROUP", 0x00020000},
      {"WS_TABSTOP", 0x00010000},
      {"WS_MINIMIZEBOX", 0x00020000},
      {"WS_MAXIMIZEBOX", 0x00010000},
      {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
      {"WS_POPUPWINDOW", 0x80880000},
      {"WS_EX_DLGMODALFRAME", 0x1},
      {"WS_EX_NOPARENTNOTIFY", 0x4},
      {"WS_EX_TOPMOST", 0x8},
      {"WS_EX_ACCEPTFILES", 0x10},
      {"WS_EX_TRANSPARENT", 0x20},
      {"WS_EX_TOOLWINDOW", 0x80},
      {"WS_EX_WINDOWEDGE", 0x100},
      {"WS_EX_CLIENTEDGE", 0x200},
      {"WS_EX_CONTEXTHELP", 0x400},
      {"WS_EX_RIGHT", 0x1000},
      {"WS_EX_LEFT", 0},
      {"WS_EX_LTRREADING", 0},
      {"WS_EX_STATICEDGE", 0x20000},
      {"WS_EX_CONTROLPARENT", 0x10000},
      {"WS_EX_APPWINDOW", 0x40000},
      {"DS_ABSALIGN", 0x1},
      {"DS_SYSMODAL", 0x2},
      {"DS_3DLOOK", 0x4},
      {"DS_FIXEDSYS", 0x8},
      {"DS_LOCALEDIT", 0x20},
      {"DS_SETFONT", 0x40},
      {"DS_MODALFRAME", 0x80},
      {"DS_NOIDLEMSG", 0x100},
      {"DS_SETFOREGROUND", 0x200},
      {"DS_CONTROL", 0x400},
      {"DS_CENTER", 0x800},
      {"DS_CENTERMOUSE", 0x1000},
      {"DS_CONTEXTHELP", 0x2000},
      {"DS_SHELLFONT", 0x48},
      {"ES_LEFT", 0},
      {"ES_CENTER", 0x1},
      {"ES_RIGHT", 0x2},
      {"ES_MULTILINE", 0x4},
      {"ES_UPPERCASE", 0x8},
      {"ES_LOWERCASE", 0x10},
      {"ES_PASSWORD", 0x20},
      {"ES_AUTOVSCROLL", 0x40},
      {"ES_AUTOHSCROLL", 0x80},
      {"ES_NOHIDESEL", 0x100},
      {"ES_OEMCONVERT", 0x400},
      {"ES_READONLY", 0x800},
      {"ES_WANTRETURN", 0x1000},
      {"ES_NUMBER", 0x2000},
      {"BS_PUSHBUTTON", 0},
      {"BS_DEFPUSHBUTTON", 0x1},
      {"BS_CHECKBOX", 0x2},
      {"BS_AUTOCHECKBOX", 0x3},
      {"BS_RADIOBUTTON", 0x4},
      {"BS_3STATE", 0x5},
      {"BS_AUTO3STATE", 0x6},
      {"BS_GROUPBOX", 0x7},
      {"BS_USERBUTTON", 0x8},
      {"BS_AUTORADIOBUTTON", 0x9},
      {"BS_OWNERDRAW", 0xB},
      {"BS_LEFTTEXT", 0x20},
      {"BS_TEXT", 0},
      {"BS_ICON", 0x40},
      {"BS_BITMAP", 0x80},
      {"BS_LEFT", 0x100},
      {"BS_RIGHT", 0x200},
      {"BS_CENTER", 0x300},
      {"BS_TOP", 0x400},
      {"BS_BOTTOM", 0x800},
      {"BS_VCENTER", 0xC00},
      {"BS_PUSHLIKE", 0x1000},
      {"BS_MULTILINE", 0x2000},
      {"BS_NOTIFY", 0x4000},
      {"BS_FLAT", 0x8000},
      {"SS_LEFT", 0},
      {"SS_CENTER", 0x1},
      {"SS_RIGHT", 0x2},
      {"SS_ICON", 0x3},
      {"SS_BLACKRECT", 0x4},
      {"SS_GRAYRECT", 0x5},
      {"SS_WHITERECT", 0x6},
      {"SS_BLACKFRAME", 0x7},
      {"SS_GRAYFRAME", 0x8},
      {"SS_WHITEFRAME", 0x9},
      {"SS_SIMPLE", 0xB},
      {"SS_LEFTNOWORDWRAP", 0xC},
      {"SS_BITMAP", 0xE},
      {"SS_ETCHEDHORZ", 0x10},
      {"SS_ETCHEDVERT", 0x11},
      {"SS_ETCHEDFRAME", 0x12},
      {"SS_NOPREFIX", 0x80},
      {"SS_NOTIFY", 0x100},
      {"SS_CENTERIMAGE", 0x200},
      {"SS_SUNKEN", 0x1000},
      {"CBS_SIMPLE", 0x1},
      {"CBS_DROPDOWN", 0x2},
      {"CBS_DROPDOWNLIST", 0x3},
      {"CBS_OWNERDRAWFIXED", 0x10},
      {"CBS_OWNERDRAWVARIABLE", 0x20},
      {"CBS_AUTOHSCROLL", 0x40},
      {"CBS_OEMCONVERT", 0x80},
      {"CBS_SORT", 0x100},
      {"CBS_HASSTRINGS", 0x200},
      {"CBS_NOINTEGRALHEIGHT", 0x400},
      {"CBS_DISABLENOSCROLL", 0x800},
      {"LBS_NOTIFY", 0x1},
      {"LBS_SORT", 0x2},
      {"LBS_NOREDRAW", 0x4},
      {"LBS_MULTIPLESEL", 0x8},
      {"LBS_OWNERDRAWFIXED", 0x10},
      {"LBS_OWNERDRAWVARIABLE", 0x20},
      {"LBS_HASSTRINGS", 0x40},
      {"LBS_USETABSTOPS", 0x80},
      {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"LBS_WANTKEYBOARDINPUT", 0x400},
      {"LBS_EXTENDEDSEL", 0x800},
      {"LBS_DISABLENOSCROLL", 0x1000},
      {"LBS_STANDARD", 0xA00003},
      {"PBS_SMOOTH", 0x1},
      {"PBS_VERTICAL", 0x4},
      {"TCS_TABS", 0},
      {"TCS_MULTILINE", 0x200},
      {"TCS_BUTTONS", 0x100},
      {"IDOK", 1},
      {"IDCANCEL", 2},
      {"IDABORT", 3},
      {"IDRETRY", 4},
      {"IDIGNORE", 5},
      {"IDYES", 6},
      {"IDNO", 7},
      {"IDHELP", 9},
      {"IDC_STATIC", 0xFFFFFFFF},
  };
  return k;
}

// Default styles each statement adds to what the script gives.
std::uint32_t defaultStyle(ItemKind k) {
  const std::uint32_t base = WS_CHILD | WS_VISIBLE;
  switch (k) {
    case ItemKind::LText:
      return base | WS_GROUP;
    case ItemKind::RText:
      return base | WS_GROUP | SS_RIGHT;
    case ItemKind::CText:
      return base | WS_GROUP | SS_CENTER;
    case ItemKind::EditText:
      return base | WS_BORDER | WS_TABSTOP;
    case ItemKind::PushButton:
      return base | WS_TABSTOP;
    case ItemKind::DefPushButton:
      return base | WS_TABSTOP | 0x1;
    case ItemKind::GroupBox:
      return base | 0x7;
    case ItemKind::CheckBox:
      return base | WS_TABSTOP | 0x2;
    case ItemKind::AutoCheckBox:
      return base | WS_TABSTOP | 0x3;
    case ItemKind::RadioButton:
      return base | 0x4;
    case ItemKind::AutoRadioButton:
      return base | 0x9;
    case ItemKind::ComboBox:
      return base | WS_TABSTOP | CBS_SIMPLE;
    case ItemKind::ListBox:
      return base | WS_BORDER | 0x1;
    case ItemKind::Icon:
      return base | 0x3;
    case ItemKind::Control:
      return base;
  }
  return base;
}

struct Token {
  enum Kind { End, Word, Number, String, Punct } kind = End;
  std::string text;
  long long number = 0;
  int line = 0;
};

}  // namespace

// Tokenizer and recursive-descent parser over one script. Errors throw
// ResourceError "file:line: message".
class ScriptParser {
 public:
  ScriptParser(std::string_view text, std::string source, std::string folder)
      : src_(text), source_(std::move(source)), folder_(std::move(folder)) {}

  ResourceLibrary run() {
    ResourceLibrary lib;
    lib.name_ = source_;
    advance();
    while (tok_.kind != Token::End) {
      if (tok_.kind != Token::Word && tok_.kind != Token::Number && tok_.kind != Token::String)
        fail("a resource name expected");
      std::string name = tok_.text;
      advance();
      if (tok_.kind != Token::Word) fail("a resource type expected after " + name);
      std::string type = upper(tok_.text);
      advance();
      if (type == "DIALOG" || type == "DIALOGEX") {
        DialogTemplate d = dialog(name, type == "DIALOGEX");
        lib.dialogs_[upper(name)] = std::move(d);
      } else if (type == "BITMAP" || type == "ICON" || type == "CURSOR") {
        if (tok_.kind != Token::String && tok_.kind != Token::Word) fail("a file name expected");
        std::string file = tok_.text;
        advance();
        std::string path = folder_.empty() ? file : folder_ + "/" + file;
        auto& table = type == "BITMAP" ? lib.bitmaps_ : type == "ICON" ? lib.icons_ : lib.cursors_;
        table[upper(name)] = path;
      } else {
        fail("unknown resource type " + type);
      }
    }
    return lib;
  }

 private:
  [[noreturn]] void fail(const std::string& msg) {
    throw ResourceError(source_ + ":" + std::to_string(tok_.line) + ": " + msg);
  }

  void skipBlanks() {
    for (;;) {
      while (pos_ < src_.size() && std::isspace(static_cast<unsigned char>(src_[pos_]))) {
        if (src_[pos_] == '\n') ++line_;
        ++pos_;
      }
      if (src_.compare(pos_, 2, "//") == 0) {
        while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
      } else if (src_.compare(pos_, 2, "/*") == 0) {
        size_t end = src_.find("*/", pos_ + 2);
        size_t stop = end == std::string_view::npos ? src_.size() : end + 2;
        line_ += static_cast<int>(std::count(src_.begin() + pos_, src_.begin() + stop, '\n'));
        pos_ = stop;
      } else if (pos_ < src_.size() && src_[pos_] == '#' && atLineStart()) {
        size_t eol = src_.find('\n', pos_);
        std::string_view l = src_.substr(pos_, eol == std::string_view::npos ? std::string_view::npos : eol - pos_);
        directive(l);
        pos_ = eol == std::string_view::npos ? src_.size() : eol;
      } else {
        return;
      }
    }
  }

  bool atLineStart() const {
    for (size_t i = pos_; i > 0; --i) {
      char c = src_[i - 1];
      if (c == '\n') return true;
      if (c != ' ' && c != '\t') return false;
    }
    return true;
  }

  void directive(std::string_view l) {
    // "#define NAME value": the value may be a number or a known name.
    std::string s(l);
    if (upper(s).rfind("#DEFINE", 0) != 0) return;
    std::string rest = s.substr(7);
    size_t a = rest.find_first_not_of(" \t");
    if (a == std::string::npos) return;
    size_t b = rest.find_first_of(" \t", a);
    std::string name = rest.substr(a, b == std::string::npos ? std::string::npos : b - a);
    std::string value = b == std::string::npos ? "" : rest.substr(b);
    size_t v = value.find_first_not_of(" \t()");
    if (v == std::string::npos) return;
    value = value.substr(v);
    while (!value.empty() &&
           (std::isspace(static_cast<unsigned char>(value.back())) || value.back() == ')' || value.back() == '\r'))
      value.pop_back();
    char* end = nullptr;
    long long n = std::strtoll(value.c_str(), &end, 0);
    if (end && *end == '\0') defines_[upper(name)] = n;
  }

  void advance() {
    skipBlanks();
    tok_ = Token{};
    tok_.line = line_;
    if (pos_ >= src_.size()) return;
    char c = src_[pos_];
    if (c == '"') {
      tok_.kind = Token::String;
      ++pos_;
      for (;;) {
        if (pos_ >= src_.size() || src_[pos_] == '\n') fail("unterminated text");
        if (src_[pos_] == '"') {
          if (pos_ + 1 < src_.size() && src_[pos_ + 1] == '"') {  // "" inside a text
            tok_.text.push_back('"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        if (src_[pos_] == '\\' && pos_ + 1 < src_.size()) {
          char e = src_[pos_ + 1];
          if (e == 'n') {
            tok_.text.push_back('\n');
            pos_ += 2;
            continue;
          }
          if (e == 't') {
            tok_.text.push_back('\t');
            pos_ += 2;
            continue;
          }
          if (e == '"' || e == '\\') {
            tok_.text.push_back(e);
            pos_ += 2;
            continue;
          }
        }
        tok_.text.push_back(src_[pos_++]);
      }
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t start = pos_;
      while (pos_ < src_.size() && std::isalnum(static_cast<unsigned char>(src_[pos_]))) ++pos_;
      tok_.text = std::string(src_.substr(start, pos_ - start));
      std::string digits = tok_.text;
      if (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l')) digits.pop_back();
      char* end = nullptr;
      tok_.number = std::strtoll(digits.c_str(), &end, 0);
      if (!end || *end != '\0') fail("bad number " + tok_.text);
      tok_.kind = Token::Number;
      return;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = pos_;
      while (pos_ < src_.size() &&
             (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_' || src_[pos_] == '.'))
        ++pos_;
      tok_.kind = Token::Word;
      tok_.text = std::string(src_.substr(start, pos_ - start));
      return;
    }
    tok_.kind = Token::Punct;
    tok_.text = std::string(1, c);
    ++pos_;
  }

  bool isPunct(char c) const { return tok_.kind == Token::Punct && tok_.text[0] == c; }
  bool isWord(const char* w) const { return tok_.kind == Token::Word && upper(tok_.text) == w; }
  bool atLineEndOf(int line) const { return tok_.kind == Token::End || tok_.line != line; }

  void expectComma() {
    if (!isPunct(',')) fail("',' expected");
    advance();
  }

  // number | NAME | -number | (expr) | a + b | a - b | a | b
  long long numberExpr() {
    long long v = numberTerm();
    while (isPunct('|') || isPunct('+') || isPunct('-')) {
      char op = tok_.text[0];
      advance();
      long long r = numberTerm();
      v = op == '|' ? (v | r) : op == '+' ? v + r : v - r;
    }
    return v;
  }
  long long numberTerm() {
    if (isPunct('-')) {
      advance();
      return -numberTerm();
    }
    if (isPunct('(')) {
      advance();
      long long v = numberExpr();
      if (!isPunct(')')) fail("')' expected");
      advance();
      return v;
    }
    if (tok_.kind == Token::Number) {
      long long v = tok_.number;
      advance();
      return v;
    }
    if (tok_.kind == Token::Word) {
      std::string n = upper(tok_.text);
      auto d = defines_.find(n);
      long long v = 0;
      if (d != defines_.end())
        v = d->second;
      else {
        auto k = constants().find(n);
        if (k == constants().end()) fail("unknown name " + tok_.text);
        v = static_cast<std::int32_t>(k->second);
      }
      advance();
      return v;
    }
    fail("a number expected");
  }

  // style: [NOT] term { | [NOT] term }; NOT clears bits from the defaults.
  std::uint32_t styleExpr(std::uint32_t defaults) {
    std::uint32_t v = defaults;
    for (;;) {
      bool negate = false;
      if (isWord("NOT")) {
        negate = true;
        advance();
      }
      auto t = static_cast<std::uint32_t>(numberTerm());
      if (negate)
        v &= ~t;
      else
        v |= t;
      if (!isPunct('|')) break;
      advance();
    }
    return v;
  }

  int coordinate() { return static_cast<int>(numberExpr()); }

  std::string textOrName() {
    if (tok_.kind == Token::String || tok_.kind == Token::Word || tok_.kind == Token::Number) {
      std::string t = tok_.text;
      advance();
      return t;
    }
    fail("a text expected");
  }

  DialogTemplate dialog(const std::string& name, bool ex) {
    DialogTemplate d;
    d.name = name;
    d.extended = ex;
    // Memory options (DISCARDABLE ...) may precede the coordinates.
    while (isWord("DISCARDABLE") || isWord("MOVEABLE") || isWord("PURE") || isWord("PRELOAD") || isWord("LOADONCALL") ||
           isWord("FIXED") || isWord("IMPURE"))
      advance();
    d.x = coordinate();
    expectComma();
    d.y = coordinate();
    expectComma();
    d.cx = coordinate();
    expectComma();
    d.cy = coordinate();
    if (isPunct(',')) {
      advance();
      coordinate();
    }                                                   // help id
    d.style = 0x80000000u | 0x00C00000u | 0x00080000u;  // popup, caption, system menu
    for (;;) {
      if (isWord("STYLE")) {
        advance();
        d.style = styleExpr(0);
      } else if (isWord("EXSTYLE")) {
        advance();
        d.exStyle = styleExpr(0);
      } else if (isWord("CAPTION")) {
        advance();
        if (tok_.kind != Token::String) fail("caption text expected");
        d.caption = tok_.text;
        advance();
      } else if (isWord("FONT")) {
        advance();
        d.fontSize = coordinate();
        expectComma();
        if (tok_.kind != Token::String) fail("font name expected");
        d.fontName = tok_.text;
        int line = tok_.line;
        advance();
        while (isPunct(',') && tok_.line == line) {
          advance();
          numberExpr();
        }
      } else if (isWord("MENU") || isWord("CLASS") || isWord("LANGUAGE") || isWord("CHARACTERISTICS") ||
                 isWord("VERSION")) {
        int line = tok_.line;
        advance();
        while (!atLineEndOf(line)) advance();
      } else
        break;
    }
    if (!(isWord("BEGIN") || isPunct('{'))) fail("BEGIN expected in dialog " + name);
    advance();
    for (;;) {
      if (tok_.kind == Token::End) fail("END missing in dialog " + name);
      if (isWord("END") || isPunct('}')) {
        advance();
        break;
      }
      d.items.push_back(item());
    }
    return d;
  }

  TemplateItem item() {
    static const std::unordered_map<std::string, ItemKind> captioned = {{"LTEXT", ItemKind::LText},
                                                                        {"RTEXT", ItemKind::RText},
                                                                        {"CTEXT", ItemKind::CText},
                                                                        {"PUSHBUTTON", ItemKind::PushButton},
                                                                        {"DEFPUSHBUTTON", ItemKind::DefPushButton},
                                                                        {"GROUPBOX", ItemKind::GroupBox},
                                                                        {"CHECKBOX", ItemKind::CheckBox},
                                                                        {"AUTOCHECKBOX", ItemKind::AutoCheckBox},
                                                                        {"RADIOBUTTON", ItemKind::RadioButton},
                                                                        {"AUTORADIOBUTTON", ItemKind::AutoRadioButton}};
    static const std::unordered_map<std::string, ItemKind> plain = {
        {"EDITTEXT", ItemKind::EditText}, {"COMBOBOX", ItemKind::ComboBox}, {"LISTBOX", ItemKind::ListBox}};
    if (tok_.kind != Token::Word) fail("a control statement expected");
    TemplateItem it;
    it.line = tok_.line;
    std::string kw = upper(tok_.text);
    advance();
    auto tail = [&](bool withSize) {
      it.x = coordinate();
      expectComma();
      it.y = coordinate();
      if (withSize || isPunct(',')) {
        expectComma();
        it.cx = coordinate();
        expectComma();
        it.cy = coordinate();
      }
      it.style = defaultStyle(it.kind);
      if (isPunct(',')) {
        advance();
        it.style = styleExpr(it.style);
      }
      if (isPunct(',')) {
        advance();
        it.exStyle = styleExpr(0);
      }
    };
    if (auto c = captioned.find(kw); c != captioned.end()) {
      it.kind = c->second;
      if (tok_.kind != Token::String) fail(kw + ": caption text expected");
      it.text = tok_.text;
      advance();
      expectComma();
      it.id = static_cast<int>(numberExpr());
      expectComma();
      tail(true);
    } else if (auto p = plain.find(kw); p != plain.end()) {
      it.kind = p->second;
      it.id = static_cast<int>(numberExpr());
      expectComma();
      tail(true);
    } else if (kw == "ICON") {
      it.kind = ItemKind::Icon;
      it.text = textOrName();
      expectComma();
      it.id = static_cast<int>(numberExpr());
      expectComma();
      tail(false);
    } else if (kw == "CONTROL") {
      it.kind = ItemKind::Control;
      it.text = textOrName();
      expectComma();
      it.id = static_cast<int>(numberExpr());
      expectComma();
      it.className = textOrName();
      expectComma();
      it.style = styleExpr(defaultStyle(ItemKind::Control));
      expectComma();
      it.x = coordinate();
      expectComma();
      it.y = coordinate();
      expectComma();
      it.cx = coordinate();
      expectComma();
      it.cy = coordinate();
      if (isPunct(',')) {
        advance();
        it.exStyle = styleExpr(0);
      }
    } else {
      fail("unknown control statement " + kw);
    }
    return it;
  }

  std::string_view src_;
  std::string source_;
  std::string folder_;
  size_t pos_ = 0;
  int line_ = 1;
  Token tok_;
  std::unordered_map<std::string, long long> defines_;
};

namespace {
// The file in dir whose name matches without regard to case.
QString findNoCase(const QString& dir, const QString& name) {
  QDir d(dir);
  for (const QString& entry : d.entryList(QDir::Files))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(entry);
  return {};
}
}  // namespace

const TemplateItem* DialogTemplate::item(int id) const {
  for (const auto& it : items)
    if (it.id == id) return &it;
  return nullptr;
}

ResourceLibrary ResourceLibrary::parse(std::string_view text, const std::string& sourceName,
                                       const std::string& folder) {
  return ScriptParser(text, sourceName, folder).run();
}

ResourceLibrary ResourceLibrary::load(const std::string& scriptPath) {
  QFile f(toQt(scriptPath));
  if (!f.open(QIODevice::ReadOnly)) throw ResourceError("cannot read resource script " + scriptPath);
  QByteArray bytes = f.readAll();
  QFileInfo info(f.fileName());
  return parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), fromQt(info.fileName()),
               fromQt(info.absolutePath()));
}

const DialogTemplate* ResourceLibrary::dialog(const std::string& name) const {
  auto it = dialogs_.find(upper(name));
  return it == dialogs_.end() ? nullptr : &it->second;
}

static std::string lookup(const std::map<std::string, std::string>& m, const std::string& name) {
  auto it = m.find(upper(name));
  return it == m.end() ? std::string() : it->second;
}

std::string ResourceLibrary::bitmapFile(const std::string& name) const { return lookup(bitmaps_, name); }
std::string ResourceLibrary::iconFile(const std::string& name) const { return lookup(icons_, name); }
std::string ResourceLibrary::cursorFile(const std::string& name) const { return lookup(cursors_, name); }

std::vector<std::string> ResourceLibrary::dialogNames() const {
  std::vector<std::string> names;
  for (const auto& [k, d] : dialogs_) names.push_back(d.name);
  return names;
}

void ResourceStore::setFolder(std::string folder) {
  folder_ = std::move(folder);
  loaded_.clear();
}

std::string ResourceStore::select(const std::string& library) {
  std::string previous = currentName_;
  std::string base = library;
  if (auto slash = base.find_last_of("\\/"); slash != std::string::npos) base = base.substr(slash + 1);
  if (auto dot = base.rfind('.'); dot != std::string::npos) base = base.substr(0, dot);
  const std::string key = upper(base);
  auto it = loaded_.find(key);
  if (it == loaded_.end()) {
    const std::string folder = folder_.empty() ? host::programFolder().string() : folder_;
    QString path = findNoCase(QString::fromStdString(folder), toQt(base + ".rc"));
    if (path.isEmpty())
      throw ResourceError("resource library " + library + " not found (" + base + ".rc in " + folder + ")");
    it = loaded_.emplace(key, ResourceLibrary::load(fromQt(path))).first;
  }
  current_ = it->second;
  currentName_ = library;
  return previous;
}

void ResourceStore::use(ResourceLibrary lib) {
  currentName_ = lib.name();
  current_ = std::move(lib);
}

ResourceStore& resourceStore() {
  if (ResourceStore* scoped = host::InForce<ResourceStore>::current()) return *scoped;
  static ResourceStore program;
  return program;
}

void setResourceFolder(const std::string& folder) { resourceStore().setFolder(folder); }
std::string SetResources(const std::string& library) { return resourceStore().select(library); }
const ResourceLibrary& resources() { return resourceStore().current(); }
void useResources(ResourceLibrary lib) { resourceStore().use(std::move(lib)); }

QRect dialogUnitsToPixels(int x, int y, int cx, int cy, int fontSize) {
  const double bx = 6.0 * fontSize / 8.0;
  const double by = 13.0 * fontSize / 8.0;
  auto h = [bx](int v) { return static_cast<int>(std::lround(v * bx / 4.0)); };
  auto v = [by](int u) { return static_cast<int>(std::lround(u * by / 8.0)); };
  return QRect(h(x), v(y), h(cx), v(cy));
}

std::uint32_t styleConstant(std::string_view name, bool* known) {
  auto it = constants().find(upper(name));
  if (known) *known = it != constants().end();
  return it == constants().end() ? 0 : it->second;
}

}  // namespace kit
