// TReport: a columnar report drawn on its own TPrinter.
//
// Each page carries the header lines (right-aligned) and the title lines
// (centred) at the top, then the column headings over a rule, the body lines,
// and the footer line centred at the bottom. The body runs while bWhile is
// true, one line per step, bSkip moving to the next item. A start action
// may draw on the device itself (the text-report renderer does all its
// drawing there), ending and starting pages with EndPage/StartPage.
// Activate ends the device, so the pages go to the preview.
#pragma once

#include <QLabel>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/column.h"
#include "gui/printer.h"

namespace kit {

class TReport {
 public:
  explicit TReport(std::string cDocument = "", bool lPreview = true, std::string cModel = "");

  TPrinter& oDevice() { return printer_; }

  std::vector<std::string> aTitle;                // centred, at the top of each page
  std::vector<std::string> aHeader;               // right-aligned, above the titles
  std::function<std::string(int nPage)> bFooter;  // centred at the bottom

  struct Column {
    std::string cHeading;
    std::function<std::string()> bData;
    int nWidth = 10;  // characters
    Align nAlign = Align::Left;
  };
  std::vector<Column> aColumns;
  void AddColumn(std::string cHeading, std::function<std::string()> bData, int nWidth, Align nAlign = Align::Left);

  // Font of every line of the report (heading lines bold).
  void SetFont(const std::string& cFace, int nHeightPoints);
  // Margins in inches.
  void Margin(double nLeft, double nRight, double nTop, double nBottom);

  std::function<bool()> bWhile;  // empty: no body lines
  std::function<void()> bSkip;
  std::function<void(int nPage)> bProgress;  // told each page as it starts
  bool lProgress = true;                     // a small window shows the page being made

  // Runs the report: pages, start action, body; then ends the device.
  void Activate(std::function<void()> bStartAction = {});

  // For a start action that draws itself.
  void StartPage();
  void EndPage();
  int nPage() const { return page_; }
  int nRow = 0;  // current row in printer pixels
  // Draws a picture file at a position and size in inches on the current page.
  void SayBitmap(double nRow, double nCol, const std::string& file, double nWidth, double nHeight);

  // Wraps a text at a width, breaking at blanks where it can (body lines of
  // reports over free text).
  static std::vector<std::string> Wrap(const std::string& text, size_t width);

 private:
  int lineHeight() const;
  int bottomLimit() const;
  void drawPageHead();
  void drawFooter();
  void bodyLine();

  void showProgress();

  TPrinter printer_;
  std::unique_ptr<QLabel> meter_;
  QFont font_;
  QFont bold_;
  double left_ = 0.25, right_ = 0.25, top_ = 0.25, bottom_ = 0.25;
  int page_ = 0;
  bool open_ = false;
};

}  // namespace kit
