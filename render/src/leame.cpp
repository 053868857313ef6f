#include "render/leame.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMdiArea>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "gui/browse.h"
#include "gui/gdi.h"
#include "gui/printer.h"
#include "gui/report.h"
#include "gui/services.h"
#include "gui/text.h"
#include "gui/window.h"
#include "gui/xbase_bridge.h"
#include "ui/record.h"
#include "host/codepage.h"
#include "host/file.h"
#include "host/paths.h"
#include "render/preview.h"
#include "render/printers.h"
#include "scripts/channel.h"
#include "xb/registry.h"
#include "xb/runtime.h"
#include "host/blanks.h"
#include "xb/vars.h"

namespace render {
namespace {

using xb::Value;

constexpr int kPenWidth = 3;
constexpr const char* kViewerTitle = "Informes Dornavelle";

// The print file, read window by window as the renderer asks; a file that
// cannot be opened reads as empty.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& windowsPath) {
    if (auto p = host::resolve(windowsPath)) {
      if (file_.open(*p, host::Access::Read, host::Share::Shared)) {
        auto s = file_.size();
        size_ = s ? *s : 0;
      }
    }
  }
  std::uint64_t size() const override { return size_; }
  std::string read(std::uint64_t offset, std::size_t length) const override {
    if (!file_.isOpen()) return {};
    std::string out(length, '\0');
    auto n = file_.read(offset, out.data(), length);
    out.resize(n ? *n : 0);
    return out;
  }

 private:
  host::File file_;
  std::uint64_t size_ = 0;
};

Value* variable(xb::Runtime& rt, const char* name) { return rt.findVariable(name); }

// The program's renderer: one state for the program, made anew by each
// rendering; before the first, one on the device of a default printer.
struct ProgramRendering {
  std::unique_ptr<Renderer> renderer;
};

ProgramRendering& programRendering(xb::Runtime& rt) { return rt.extension<ProgramRendering>(); }

using host::trimmed;

Value send(xb::Runtime& rt, const Value& object, const std::string& message, std::vector<Value> args = {}) {
  if (!object.isObject()) return {};
  return object.asObject()->send(rt, message, args);
}

double number(const Value& v) { return v.isNumber() ? v.asNumber() : 0; }

// The bitmap stamp of oInfBmp.
Stamp stampOf(xb::Runtime& rt) {
  Stamp s;
  Value* rec = variable(rt, "oInfBmp");
  if (!rec || !rec->isObject()) return s;
  Value on = send(rt, *rec, "LUSABMP");
  s.on = on.isLogical() && on.asLogical();
  Value file = send(rt, *rec, "CELBMP");
  s.file = file.isText() ? trimmed(file.asText()) : std::string();
  s.row = number(send(rt, *rec, "NROWBMP"));
  s.col = number(send(rt, *rec, "NCOLBMP"));
  s.width = number(send(rt, *rec, "NWIDBMP"));
  s.height = number(send(rt, *rec, "NHEIBMP"));
  if (s.file.empty()) s.on = false;
  return s;
}

void clearStamp(xb::Runtime& rt) {
  Value* rec = variable(rt, "oInfBmp");
  if (!rec || !rec->isObject()) return;
  send(rt, *rec, "_LUSABMP", {Value::logical(false)});
  send(rt, *rec, "_CELBMP", {Value::text("")});
  for (const char* n : {"_NROWBMP", "_NCOLBMP", "_NWIDBMP", "_NHEIBMP"}) send(rt, *rec, n, {Value::integer(0)});
}

Value call(xb::Runtime& rt, const char* name, std::vector<Value> args = {}) {
  if (!rt.functions().contains(name)) return {};
  return rt.callFunction(name, args);
}

// The current work area and record, put back when the rendering ends.
struct KeepArea {
  xb::Runtime& rt;
  int area = 0;
  Value record;
  bool hadAlias = false;
  explicit KeepArea(xb::Runtime& r) : rt(r) {
    Value alias = call(rt, "ALIAS");
    hadAlias = alias.isText() && !trimmed(alias.asText()).empty();
    if (!hadAlias) return;
    area = static_cast<int>(number(call(rt, "SELECT")));
    record = call(rt, "RECNO");
  }
  ~KeepArea() {
    if (!hadAlias) return;
    call(rt, "DBSELECTAREA", {Value::integer(area)});
    if (record.isNumber()) call(rt, "DBGOTO", {record});
  }
};

// A decoded line given as text back to its elements ("|*#...|" tokens);
// for the public steps, whose callers hand texts around.
Elements elementsOfText(std::string_view s) {
  Elements out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t open = s.find("|*#", pos);
    if (open == std::string_view::npos) {
      out.push_back(Element::textRun(std::string(s.substr(pos))));
      break;
    }
    std::size_t close = s.find('|', open + 3);
    if (close == std::string_view::npos) {
      out.push_back(Element::textRun(std::string(s.substr(pos))));
      break;
    }
    if (open > pos) out.push_back(Element::textRun(std::string(s.substr(pos, open - pos))));
    std::string_view inner = s.substr(open + 3, close - open - 3);
    if (inner.size() >= 3)
      out.push_back(
          Element::token(std::string(inner.substr(0, inner.size() - 3)), std::string(inner.substr(inner.size() - 3))));
    else
      out.push_back(Element::textRun(std::string(s.substr(open, close - open + 1))));
    pos = close + 1;
  }
  return out;
}

Element elementOfText(const std::string& s) {
  if (s == "|*SALTO_LINEA|") return Element::lineBreak();
  Elements e = elementsOfText(s);
  return e.size() == 1 ? e[0] : Element::textRun(s);
}

Value elementsValue(const Elements& elements) {
  std::vector<Value> items;
  for (const Element& e : elements) items.push_back(Value::text(e.display()));
  return Value::array(std::move(items));
}

// --- the text viewer --------------------------------------------------------

// The lines of a text file for the grid, read on demand from an index of
// where each line starts.
class FileLines final : public kit::ArrayRows {
 public:
  explicit FileLines(const std::string& windowsPath) {
    FileSource src(windowsPath);
    forEachLine(src, kDefaultReportWidth + 4, [&](std::string_view line, std::uint64_t) {
      std::string l(line);
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r' || l.back() == '\f')) l.pop_back();
      lines_.push_back(std::move(l));  // shown through viewerText
    });
  }
  long count() const override { return static_cast<long>(lines_.size()); }
  int width(long) const override { return 1; }
  kit::GridValue get(long row, int col) const override {
    if (col != 1 || row < 1 || row > count()) return {};
    return kit::GridValue(lines_[static_cast<std::size_t>(row - 1)]);
  }
  void set(long, int, const kit::GridValue&) override {}

 private:
  std::vector<std::string> lines_;
};

kit::TMdiFrame* mainFrame(xb::Runtime& rt) {
  Value* w = variable(rt, "oWin");
  return w ? qobject_cast<kit::TMdiFrame*>(kit::widgetOf(*w)) : nullptr;
}

QToolButton* barButton(QToolBar* bar, const char* bitmap, const char* tip, std::function<void()> action) {
  auto* b = new QToolButton(bar);
  kit::TBitmap bmp = kit::TBitmap::fromResource(bitmap);
  if (bmp.valid()) b->setIcon(QIcon(bmp.pixmap()));
  b->setToolTip(kit::toQt(host::cp1252(tip)));
  b->setAccessibleName(kit::toQt(host::cp1252(tip)));
  b->setFixedSize(30, 32);
  b->setAutoRaise(false);
  QObject::connect(b, &QToolButton::clicked, b, [action = std::move(action)] { xb::protectedCall([&] { action(); }); });
  bar->addWidget(b);
  return b;
}

// --- registered entries ------------------------------------------------------

Value fnPrintLeame(xb::Runtime& rt, xb::Args& a) {
  printLeame(rt, a[1].isText() ? a[1].asText() : std::string("A.TXT"));
  return {};
}

Value fnPrtClose(xb::Runtime& rt, xb::Args& a) {
  std::string file = a[3].isText() ? a[3].asText() : std::string("Report");
  printClose(rt, static_cast<int>(a.optNumber(1, kDefaultReportWidth)), a.optLogical(2, true), file,
             a[4].isText() ? a[4].asText() : file);
  return {};
}

Value fnPrtEject(xb::Runtime&, xb::Args&) { return Value::logical(true); }

Value fnDecode(xb::Runtime& rt, xb::Args& a) {
  std::string out;
  for (const Element& e : programCodes(rt).decode(a.text(1))) out += e.display();
  return Value::text(out);
}

Value fnHaceControl(xb::Runtime&, xb::Args& a) {
  int widest = 0;
  return elementsValue(splitDecoded(elementsOfText(a.text(1)), widest));
}

Value fnUneaCont(xb::Runtime&, xb::Args& a) {
  Elements in;
  for (const Value& v : a.array(1)->items)
    if (v.isText()) in.push_back(elementOfText(v.asText()));
  int margin = 0;
  return elementsValue(joinElements(in, margin));
}

Value fnHayLineas(xb::Runtime&, xb::Args& a) { return Value::logical(hasBoxCharacters(a.text(1))); }

// PONEWIND(aElements, nOffsetAfter, nFileSize): draws one joined line.
Value fnPoneWind(xb::Runtime& rt, xb::Args& a) {
  Elements elements;
  for (const Value& v : a.array(1)->items)
    if (v.isText()) elements.push_back(elementOfText(v.asText()));
  const double after = a.optNumber(2, 0), size = a.optNumber(3, 0);
  programRenderer(rt).drawLine(elements, static_cast<std::uint64_t>(std::max(0.0, after)),
                               static_cast<std::uint64_t>(std::max(0.0, size)));
  return {};
}

// PONELAFONT(cToken): the font a font or attribute token asks for, made the
// current one; its measures as a record (nHeight, nWidth in pixels, lBold,
// lItalic, lUnderline, cFaceName). NIL for any other text.
Value fnPoneLaFont(xb::Runtime& rt, xb::Args& a) {
  const Element token = elementOfText(a.text(1));
  if (!token.isFontOrAttribute()) return {};
  const Font& f = programRenderer(rt).selectFont(token);
  auto rec = std::make_shared<ui::TPublic>();
  rec->add("nHeight", Value::integer(f.height));
  rec->add("nWidth", Value::integer(f.width));
  rec->add("lBold", Value::logical(f.bold));
  rec->add("lItalic", Value::logical(f.italic));
  rec->add("lUnderline", Value::logical(f.underline));
  rec->add("cFaceName", Value::text(f.face));
  return Value::object(rec);
}

// PINTA1(cRun, nColumn): a run holding box characters at the current row.
Value fnPinta1(xb::Runtime& rt, xb::Args& a) {
  programRenderer(rt).drawBoxRun(a.text(1), a.optNumber(2, 0));
  return {};
}

// PINTALINEA(cChar | nByte, nRow, nColumn): one box character's strokes.
Value fnPintaLinea(xb::Runtime& rt, xb::Args& a) {
  int byte = 0;
  if (a[1].isText())
    byte = a[1].asText().empty() ? 0 : static_cast<unsigned char>(a[1].asText()[0]);
  else
    byte = static_cast<int>(a.optNumber(1, 0));
  if (byte > 0 && byte < 256 && isBoxByte(static_cast<unsigned char>(byte)))
    programRenderer(rt).drawBox(static_cast<unsigned char>(byte), a.optNumber(2, 0), a.optNumber(3, 0));
  return {};
}

// LINEAINF(nRow1, nCol1, nRow2, nCol2): a line in centimetres.
Value fnLineaInf(xb::Runtime& rt, xb::Args& a) {
  programRenderer(rt).drawLine(a.optNumber(1, 0), a.optNumber(2, 0), a.optNumber(3, 0), a.optNumber(4, 0));
  return {};
}

// PONEBMP(): the bitmap of oInfBmp on the current page.
Value fnPoneBmp(xb::Runtime& rt, xb::Args&) {
  Renderer& r = programRenderer(rt);
  r.setStamp(stampOf(rt));
  r.stampPage();
  return {};
}

Value fnLeame(xb::Runtime& rt, xb::Args& a) {
  openTextViewer(rt, a[1].isText() ? a[1].asText() : std::string("a.txt"));
  return {};
}

// CHECKWININF(): an MDI child open whose caption holds G_CAMINO + USER.
Value fnCheckWinInf(xb::Runtime& rt, xb::Args&) {
  kit::TMdiFrame* frame = mainFrame(rt);
  if (!frame) return Value::logical(false);
  const std::string wanted = xb::textVariable(rt, "G_CAMINO") + xb::textVariable(rt, "USER");
  for (kit::TMdiChild* c : kit::mdiChildren(*frame))
    if (c->cTitle().find(wanted) != std::string::npos) return Value::logical(true);
  return Value::logical(false);
}

// FRESIZE(oWnd, oCtrl): the control takes the window's client rectangle.
Value fnFResize(xb::Runtime&, xb::Args& a) {
  QWidget* w = kit::widgetOf(a[1]);
  QWidget* c = kit::widgetOf(a[2]);
  if (!w || !c) return {};
  QWidget* client = w;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && sub->widget()) client = sub->widget();
  c->setGeometry(client->contentsRect());
  return {};
}

const xb::FunctionEntry kRenderFunctions[] = {
    {"PRINTLEAME", fnPrintLeame},   {"PRT_CLOSE", fnPrtClose},
    {"PRT_EJECT", fnPrtEject},      {"DECODE", fnDecode},
    {"HACECONTROL", fnHaceControl}, {"UNEACONT", fnUneaCont},
    {"HAYLINEAS", fnHayLineas},     {"LEAME", fnLeame},
    {"CHECKWININF", fnCheckWinInf}, {"FRESIZE", fnFResize},
    {"PONEWIND", fnPoneWind},       {"PONELAFONT", fnPoneLaFont},
    {"PINTA1", fnPinta1},           {"PINTALINEA", fnPintaLinea},
    {"LINEAINF", fnLineaInf},       {"PONEBMP", fnPoneBmp},
};

}  // namespace

Renderer& programRenderer(xb::Runtime& rt) {
  ProgramRendering& p = programRendering(rt);
  if (!p.renderer) {
    kit::TPrinter printer;
    p.renderer = std::make_unique<Renderer>(deviceOf(printer));
  }
  return *p.renderer;
}

CodeTable programCodes(xb::Runtime& rt) {
  std::vector<std::pair<std::string, std::string>> rows;
  Value* codes = variable(rt, "aCodigos");
  if (codes && codes->isArray()) {
    for (const Value& row : codes->items()) {
      if (!row.isArray() || row.items().size() < 2) continue;
      const Value& code = row.items()[0];
      const Value& type = row.items()[1];
      if (code.isText() && type.isText()) rows.emplace_back(code.asText(), type.asText());
    }
  }
  return CodeTable::fromRows(rows);
}

Device deviceOf(const kit::TPrinter& p) {
  // The printable area, as a Windows printer reports its size: the page
  // less a quarter inch on each side. The renderer's own 0.62 cm stands
  // for that edge, so places stay measured from the page's corner.
  const int edgePx = p.nLogPixelX() / 4;
  constexpr double kEdgeMm = kUnprintableEdgeCm * 10;
  return Device{p.nHorzRes() - 2 * edgePx, p.nVertRes() - 2 * edgePx, p.nHorzSize() - 2 * kEdgeMm,
                p.nVertSize() - 2 * kEdgeMm};
}

QFont textFont(const kit::TPrinter& device, const TextOp& t) {
  const Font& f = t.font;
  QFont font = device.MakeFont(f.face, f.height, f.width, f.bold, f.italic, f.underline);
  if (t.lineHeight <= 0 || t.lineHeight >= f.height) return font;
  const QFontMetricsF m(font);
  const double tall = m.ascent() + m.descent();
  if (tall <= t.lineHeight) return font;
  const int fitting = std::max(1, static_cast<int>(f.height * t.lineHeight / tall));
  return device.MakeFont(f.face, fitting, f.width, f.bold, f.italic, f.underline);
}

void playPage(const Page& page, kit::TReport& report) {
  kit::TPrinter& device = report.oDevice();
  std::map<std::tuple<int, int, bool, bool, bool, std::string, int>, QFont> fonts;
  const QPen pen = device.MakePen(kPenWidth);
  for (const Op& op : page.ops) {
    if (const auto* t = std::get_if<TextOp>(&op)) {
      const Font& f = t->font;
      auto key =
          std::make_tuple(f.height, f.width, f.bold, f.italic, f.underline, f.face, std::min(t->lineHeight, f.height));
      auto it = fonts.find(key);
      if (it == fonts.end()) it = fonts.emplace(key, textFont(device, *t)).first;
      auto [row, col] = device.Cmtr2Pix(t->row, t->col);
      device.Say(row, col, t->text, &it->second);
    } else if (const auto* l = std::get_if<LineOp>(&op)) {
      auto [r1, c1] = device.Cmtr2Pix(l->row1, l->col1);
      auto [r2, c2] = device.Cmtr2Pix(l->row2, l->col2);
      device.Line(r1, c1, r2, c2, &pen);
    } else if (const auto* b = std::get_if<BitmapOp>(&op)) {
      auto path = host::resolve(b->file);
      if (path) report.SayBitmap(b->row, b->col, path->string(), b->width, b->height);
    }
  }
}

void printClose(xb::Runtime& rt, int width, bool print, const std::string& file, const std::string& docName) {
  KeepArea keep(rt);
  // The preview opens whatever printers there are; the stored printer
  // counts only when it is installed here, and without one the pages can
  // still be saved as a PDF file from the preview.
  const std::string printer = printerFor(xb::textVariable(rt, "lParmImpNr"));
  if (!print) {
    kit::MsgInfo(host::cp1252("Impresión terminada..."), host::cp1252("Información"));
    return;
  }
  kit::CursorWait();
  struct Arrow {
    ~Arrow() { kit::CursorArrow(); }
  } arrow;
  kit::TReport report(docName, true, printer);
  kit::TPrinter& device = report.oDevice();
  device.document()->cTextFile = file;
  device.SetPortrait();
  device.SetPage(kPaperLetter);
  report.Margin(0, 0.1, 0, 0.2);

  const CodeTable codes = programCodes(rt);
  FileSource source(file);
  // The page's size, read once before the orientation is chosen, for every
  // font of the document and for scripts (nVerResol, nHorResol).
  const Device page = deviceOf(device);
  rt.declarePublic("nVerResol", Value::integer(page.vertRes));
  rt.declarePublic("nHorResol", Value::integer(page.horzRes));
  std::unique_ptr<Renderer>& renderer = programRendering(rt).renderer;
  renderer = std::make_unique<Renderer>(page, stampOf(rt));
  // The printer settings' font.
  renderer->setFace(xb::textVariable(rt, "lParmFuent"));
  renderInto(*renderer, source, width, codes, [] { kit::SysRefresh(); });
  const Document& doc = renderer->document();
  if (doc.landscape) device.SetLandscape();
  device.SetPage(doc.paper);
  report.Activate([&] {
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
      if (i > 0) report.StartPage();
      playPage(doc.pages[i], report);
    }
  });
}

std::string printedName(xb::Runtime& rt, const std::string& file) {
  if (const std::string& screen = kit::currentDocumentName(); !screen.empty()) return screen;
  if (const Value* title = variable(rt, "cTitulo"); title && title->isText()) {
    std::string t = host::trimmed(title->asText());
    if (!t.empty()) return t;
  }
  if (const std::string& script = scripts::outermostScript(rt); !script.empty()) return script;
  return file;
}

void printLeame(xb::Runtime& rt, const std::string& file) {
  Value* ancho = variable(rt, "ANCHO");
  int width = ancho && ancho->isNumber() ? static_cast<int>(ancho->asNumber()) : kDefaultReportWidth;
  if (width <= 0) width = kDefaultReportWidth;  // ANCHO's start value would cut every 4 bytes
  printClose(rt, width, true, file, printedName(rt, file));
  clearStamp(rt);
}

std::u16string viewerText(std::string_view line) {
  if (hasBoxCharacters(line)) return host::toUtf16(line, host::CodePage::Cp850);
  return host::toUtf16(kit::oemToAnsi(line), host::CodePage::Cp1252);
}

QWidget* openTextViewer(xb::Runtime& rt, const std::string& file) {
  kit::TMdiFrame* frame = mainFrame(rt);
  // Opened by a script of a modal screen (a form), the viewer belongs to
  // that screen, or the screen would hold back its clicks; it goes on by
  // itself when the screen closes. Otherwise an MDI child of the frame.
  QWidget* modalScreen = QApplication::activeModalWidget();
  if (!frame && !modalScreen) return nullptr;
  QWidget* window = nullptr;
  QWidget* client = nullptr;
  std::function<void()> close;
  kit::TMdiChild* child = nullptr;
  if (modalScreen) {
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(kit::toQt(host::cp1252(kViewerTitle)));
    belongToModalScreen(w, modalScreen);
    window = client = w;
    close = [w] { w->close(); };
  } else {
    child = new kit::TMdiChild(frame, kViewerTitle);
    window = child;
    client = child->client();
    close = [child] { child->End(); };
  }
  window->setObjectName(QStringLiteral("textViewer"));
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* bar = new QToolBar(client);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);  // right-clicking the bar does nothing
  layout->addWidget(bar);
  // The print is named when the viewer opens: the script that opened it
  // has ended by the time the user prints.
  barButton(bar, "Imprimir", "Imprimir Informe", [&rt, file, name = printedName(rt, file)] {
    kit::ScopedDocumentName printed(name);
    printLeame(rt, file);
  });
  barButton(bar, "Cerrar", "Cerrar Informe", close);

  auto* grid = new kit::TSBrowse(client);
  grid->SetArray(std::make_shared<FileLines>(file));
  const QDateTime now = QDateTime::currentDateTime();
  const std::string heading = "   " + kit::fromQt(now.toString(QStringLiteral("dd-MM-yyyy"))) + " - " +
                              kit::fromQt(now.toString(QStringLiteral("HH:mm:ss"))) + "  -   " + file;
  auto column = kit::TSColumn::Element(1, heading);
  column->bShown = viewerText;  // box characters of code page 850 as boxes
  grid->AddColumn(column);
  grid->SetColor({kit::CLR_TEXT, kit::CLR_PANE, kit::CLR_HEADTEXT, kit::CLR_HEADPANE, kit::CLR_FOCUSTEXT,
                  kit::CLR_FOCUSPANE, kit::CLR_SELTEXT, kit::CLR_SELPANE},
                 {kit::ColorValue(kit::nRGB(0, 0, 0)), kit::ColorValue(kit::nRGB(245, 245, 245)),
                  kit::ColorValue(kit::nRGB(255, 255, 0)),
                  kit::ColorValue(kit::Grade{kit::nRGB(255, 255, 255), kit::nRGB(188, 0, 0)}),
                  kit::ColorValue(kit::nRGB(0, 0, 0)), kit::ColorValue(kit::nRGB(245, 245, 245)),
                  kit::ColorValue(kit::nRGB(0, 0, 0)), kit::ColorValue(kit::nRGB(245, 245, 245))});
  QFont font(kit::mapFontFamily("Courier New"));
  font.setPixelSize(13);
  grid->view()->setFont(font);
  grid->view()->setShowGrid(false);
  grid->SetRowHeight(16);
  grid->SetHeaderHeight(grid->view()->horizontalHeader()->sizeHint().height() + 10);
  grid->view()->horizontalHeader()->setStretchLastSection(true);
  grid->widget()->setAccessibleName(kit::toQt(host::cp1252(kViewerTitle)));
  layout->addWidget(grid->widget(), 1);

  if (child) {
    // From the top left corner to 120 pixels above the frame's bottom, 10
    // short of its right edge.
    QMdiArea* area = frame->oWndClient();
    child->setGeometry(0, 0, std::max(200, area->width() - 10), std::max(150, area->height() - 120));
    child->Activate();
    frame->TileVertical();
  } else {
    const QRect screen = frame ? frame->geometry() : modalScreen->geometry();
    window->setGeometry(screen.x(), screen.y(), std::max(400, screen.width() - 10),
                        std::max(300, screen.height() - 120));
    window->show();
    window->activateWindow();
  }
  rt.settings().century = true;
  return window;
}

void registerRenderFunctions(xb::Runtime& rt) { rt.functions().add(kRenderFunctions); }

}  // namespace render
