#include "gui/placement.h"
#include "gui/report.h"

#include "gui/text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <cmath>

namespace kit {

TReport::TReport(std::string cDocument, bool lPreview, std::string cModel)
    : printer_(std::move(cDocument), lPreview, std::move(cModel)) {
  SetFont("Courier New", 10);
}

void TReport::AddColumn(std::string cHeading, std::function<std::string()> bData, int nWidth, Align nAlign) {
  aColumns.push_back({std::move(cHeading), std::move(bData), nWidth, nAlign});
}

void TReport::SetFont(const std::string& cFace, int nHeightPoints) {
  int px = static_cast<int>(std::lround(nHeightPoints * printer_.nLogPixelY() / 72.0));
  font_ = printer_.MakeFont(cFace, px);
  bold_ = printer_.MakeFont(cFace, px, 0, true);
}

void TReport::Margin(double nLeft, double nRight, double nTop, double nBottom) {
  left_ = nLeft;
  right_ = nRight;
  top_ = nTop;
  bottom_ = nBottom;
}

int TReport::lineHeight() const { return printer_.GetTextHeight("B", &font_); }

int TReport::bottomLimit() const {
  int limit = printer_.nVertRes() - static_cast<int>(std::lround(bottom_ * printer_.nLogPixelY()));
  if (bFooter) limit -= 2 * lineHeight();
  return limit;
}

void TReport::StartPage() {
  if (open_) EndPage();
  printer_.StartPage();
  open_ = true;
  ++page_;
  showProgress();
  if (bProgress) bProgress(page_);
  nRow = static_cast<int>(std::lround(top_ * printer_.nLogPixelY()));
  drawPageHead();
}

void TReport::EndPage() {
  if (!open_) return;
  drawFooter();
  printer_.EndPage();
  open_ = false;
}

void TReport::drawPageHead() {
  int dpi = printer_.nLogPixelX();
  int x0 = static_cast<int>(std::lround(left_ * dpi));
  int width = printer_.nHorzRes() - x0 - static_cast<int>(std::lround(right_ * dpi));
  int lh = lineHeight();
  for (const auto& h : aHeader) {
    printer_.Say(nRow, x0, h, &font_, width, 0, 1);
    nRow += lh;
  }
  for (const auto& t : aTitle) {
    printer_.Say(nRow, x0, t, &bold_, width, 0, 2);
    nRow += lh;
  }
  if (aColumns.empty()) return;
  if (!aHeader.empty() || !aTitle.empty()) nRow += lh;
  double cw = QFontMetricsF(font_).averageCharWidth();
  double x = x0;
  for (const auto& c : aColumns) {
    int w = static_cast<int>(std::lround(c.nWidth * cw));
    int pad = c.nAlign == Align::Right ? 1 : c.nAlign == Align::Center ? 2 : 0;
    printer_.Say(nRow, static_cast<int>(std::lround(x)), c.cHeading, &bold_, w, 0, pad);
    x += w + cw;
  }
  nRow += lh;
  printer_.Line(nRow, x0, nRow, static_cast<int>(std::lround(x - cw)));
  nRow += lh / 2;
}

void TReport::drawFooter() {
  if (!bFooter) return;
  int dpi = printer_.nLogPixelX();
  int x0 = static_cast<int>(std::lround(left_ * dpi));
  int width = printer_.nHorzRes() - x0 - static_cast<int>(std::lround(right_ * dpi));
  int row = printer_.nVertRes() - static_cast<int>(std::lround(bottom_ * printer_.nLogPixelY())) - lineHeight();
  printer_.Say(row, x0, bFooter(page_), &font_, width, 0, 2);
}

void TReport::bodyLine() {
  int x0 = static_cast<int>(std::lround(left_ * printer_.nLogPixelX()));
  double cw = QFontMetricsF(font_).averageCharWidth();
  double x = x0;
  for (const auto& c : aColumns) {
    int w = static_cast<int>(std::lround(c.nWidth * cw));
    int pad = c.nAlign == Align::Right ? 1 : c.nAlign == Align::Center ? 2 : 0;
    std::string text = c.bData ? c.bData() : std::string();
    if (text.size() > static_cast<size_t>(c.nWidth)) text.resize(static_cast<size_t>(c.nWidth));
    printer_.Say(nRow, static_cast<int>(std::lround(x)), text, &font_, w, 0, pad);
    x += w + cw;
  }
  nRow += lineHeight();
}

void TReport::showProgress() {
  if (!meter_) return;
  meter_->setText(toQt("P\xE1gina ") + QString::number(page_));
  // Let the window paint, without letting the user act in the middle of a document.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TReport::Activate(std::function<void()> bStartAction) {
  if (lProgress && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QWidget* owner = startingWindow();
    meter_ = std::make_unique<QLabel>();
    meter_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    meter_->setWindowTitle(toQt(printer_.document()->cDocument));
    meter_->setAlignment(Qt::AlignCenter);
    meter_->setMinimumSize(240, 60);
    meter_->resize(meter_->minimumSize());
    centreOn(meter_.get(), owner);
    meter_->show();
  }
  struct CloseMeter {
    std::unique_ptr<QLabel>& m;
    ~CloseMeter() { m.reset(); }
  } closeMeter{meter_};
  StartPage();
  if (bStartAction) bStartAction();
  if (!open_) StartPage();
  while (bWhile && bWhile()) {
    if (nRow + lineHeight() > bottomLimit()) StartPage();
    bodyLine();
    if (bSkip) bSkip();
  }
  EndPage();
  printer_.End();
}

void TReport::SayBitmap(double row, double col, const std::string& file, double w, double h) {
  int dpi = printer_.nLogPixelX();
  printer_.SayBitmap(static_cast<int>(std::lround(row * dpi)), static_cast<int>(std::lround(col * dpi)),
                     QString::fromLocal8Bit(file.c_str()), static_cast<int>(std::lround(w * dpi)),
                     static_cast<int>(std::lround(h * dpi)));
}

std::vector<std::string> TReport::Wrap(const std::string& text, size_t width) {
  std::vector<std::string> out;
  if (width == 0) return out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    start = nl == std::string::npos ? text.size() : nl + 1;
    if (para.empty()) {
      out.emplace_back();
      continue;
    }
    while (para.size() > width) {
      size_t cut = para.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      out.push_back(para.substr(0, cut));
      para.erase(0, cut);
      if (!para.empty() && para[0] == ' ') para.erase(0, 1);
    }
    out.push_back(para);
  }
  return out;
}

}  // namespace kit
