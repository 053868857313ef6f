#include "gui/alert.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "detail/images.h"
#include "gui/colors.h"
#include "gui/gdi.h"
#include "gui/responder.h"
#include "gui/services.h"
#include "gui/text.h"
#include "host/codepage.h"

namespace kit {

std::vector<std::string> alertLines(const std::string& message) {
  std::vector<std::string> lines;
  std::string cur;
  auto flush = [&] {
    // Wrap at 254 characters, then trim each piece's trailing blanks.
    size_t pos = 0;
    do {
      std::string piece = cur.substr(pos, 254);
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.pop_back();
      lines.push_back(piece);
      pos += 254;
    } while (pos < cur.size());
    cur.clear();
  };
  for (size_t i = 0; i < message.size(); ++i) {
    char c = message[i];
    if (c == ';' || c == '\n') {
      flush();
    } else if (c == '\r') {
      if (i + 1 < message.size() && message[i + 1] == '\n') ++i;
      flush();
    } else {
      cur.push_back(c);
    }
  }
  flush();
  return lines;
}

AlertLayout layoutAlert(const std::vector<int>& lineWidths, int charWidth, int charHeight,
                        const std::vector<int>& captionWidths, int titleWidth, int lineHeight) {
  AlertLayout l;
  const int widest = lineWidths.empty() ? 0 : *std::max_element(lineWidths.begin(), lineWidths.end());
  l.textHeight = static_cast<int>(lineWidths.size()) * (lineHeight > 0 ? lineHeight : charHeight);
  l.textWidth = widest + 10;
  l.boxWidth = std::min(l.textWidth, 500);
  l.boxHeight = std::min(l.textHeight, 400);
  l.widthCut = l.textWidth > 500;
  l.overflow = l.widthCut || l.textHeight > 400;
  if (l.overflow) l.boxHeight = std::max(l.boxHeight, 100);

  const int count = static_cast<int>(captionWidths.size());
  const int widestCaption = captionWidths.empty() ? 0 : *std::max_element(captionWidths.begin(), captionWidths.end());
  l.buttonWidth = widestCaption + 30;
  l.buttonHeight = static_cast<int>(1.7 * charHeight);
  l.buttonTop = std::max(l.boxHeight, 20) + 50;

  l.dialogWidth = std::max(l.boxWidth + 80, titleWidth + 80);
  const int buttonsNeed = count * l.buttonWidth + (count + 2) * 7;
  if (buttonsNeed > l.dialogWidth) l.dialogWidth = buttonsNeed + 10;
  l.dialogHeight = static_cast<int>(1.7 * charHeight) + l.buttonTop + 40;
  const int first = (l.dialogWidth - count * l.buttonWidth - (count + 14)) / 2;
  for (int i = 0; i < count; ++i) l.buttonLefts.push_back(first + i * (l.buttonWidth + 10));
  l.iconTop = static_cast<int>(charHeight * 10 / 7);
  l.iconLeft = static_cast<int>(charWidth * 9 / 4);
  return l;
}

int ALERT(const std::string& cMessage, const std::vector<std::string>& aOptions, const std::string& cTitle,
          int nFocus) {
  return alertBox(cMessage.empty() ? std::nullopt : std::optional(cMessage), aOptions,
                  cTitle.empty() ? std::nullopt : std::optional(cTitle), nFocus);
}

int alertBox(const std::optional<std::string>& cMessage, const std::vector<std::string>& aOptions,
             const std::optional<std::string>& cTitle, int nFocus) {
  const std::string message = oemToAnsi(cMessage ? *cMessage : host::cp1252("Diálogo de Alerta"));
  const std::string title = oemToAnsi(cTitle ? *cTitle : host::cp1252("Atención..."));
  std::vector<std::string> options = aOptions.empty() ? std::vector<std::string>{"&Aceptar"} : aOptions;

  QDialog box;
  box.setObjectName(QStringLiteral("ALERT"));
  box.setWindowTitle(toQt(title));
  box.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  const TFont font("Ms Sans Serif", 0, -12);
  box.setFont(font.font());
  QPalette pal = box.palette();
  pal.setColor(QPalette::Window, toQColor(GetSysColor(COLOR_BTNFACE)));
  pal.setColor(QPalette::Base, toQColor(GetSysColor(COLOR_BTNFACE)));
  box.setPalette(pal);

  const QFontMetrics fm(font.font());
  const std::vector<std::string> lines = alertLines(message);
  std::vector<int> lineWidths;
  QString shown;
  for (const std::string& line : lines) {
    QString q = toQt(line);
    lineWidths.push_back(fm.horizontalAdvance(q));
    shown += q + QLatin1Char('\n');
  }
  std::vector<int> captionWidths;
  QStringList captions;
  for (const std::string& o : options) {
    QString c = toQt(o);
    captions << withoutAccelerators(c);
    captionWidths.push_back(fm.horizontalAdvance(withoutAccelerators(c)));
  }
  // A line of the text box is as high as the font's ascent and descent, rounded up.
  const QFontMetricsF exact(font.font());
  const int lineHeight = std::max(fm.height(), static_cast<int>(std::ceil(exact.ascent() + exact.descent())));
  // The title is measured as the title bar draws it, not in the box's font.
  const AlertLayout l = layoutAlert(lineWidths, fm.averageCharWidth(), fm.height(), captionWidths,
                                    titleTextWidth(toQt(title)), lineHeight);

  // Creation order gives the focus order: icon, text, buttons.
  std::vector<QWidget*> order;
  auto* icon = new QLabel(&box);
  icon->setObjectName(QStringLiteral("icon"));
  QString iconFile = detail::hostPath("Dornavel.ico");
  QPixmap pix =
      QFileInfo::exists(iconFile) ? QPixmap(iconFile) : detail::findImage("Dornavel", detail::ImageKind::Icon);
  if (!pix.isNull()) icon->setPixmap(pix.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setGeometry(l.iconLeft, l.iconTop, 32, 32);
  order.push_back(icon);

  auto* text = new QPlainTextEdit(&box);
  text->setObjectName(QStringLiteral("text"));
  text->setReadOnly(true);
  text->setFrameStyle(QFrame::NoFrame);
  // The box is measured to the text itself: no margin around the document.
  text->document()->setDocumentMargin(0);
  text->setCursorWidth(0);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The last line's break would open an empty line below the box.
  text->setPlainText(shown.endsWith(QLatin1Char('\n')) ? shown.chopped(1) : shown);
  text->setHorizontalScrollBarPolicy(l.widthCut ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  text->setVerticalScrollBarPolicy(l.overflow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  text->setGeometry(l.textLeft, l.textTop, l.boxWidth, l.boxHeight);
  order.push_back(text);

  for (int i = 0; i < static_cast<int>(options.size()); ++i) {
    auto* b = new QPushButton(toQt(options[static_cast<size_t>(i)]), &box);
    b->setObjectName(QStringLiteral("button%1").arg(i + 1));
    b->setAutoDefault(false);
    b->setGeometry(l.buttonLefts[static_cast<size_t>(i)], l.buttonTop, l.buttonWidth, l.buttonHeight);
    QObject::connect(b, &QPushButton::clicked, &box, [&box, i] { box.done(i + 1); });
    order.push_back(b);
  }
  box.setFixedSize(l.dialogWidth, l.dialogHeight);  // a parentless dialog opens centred on the screen

  int target = nFocus + 1;
  if (target < 1 || target > static_cast<int>(order.size())) target = 2;
  QWidget* focus = order[static_cast<size_t>(target - 1)];
  if (focus == icon) focus = text;
  focus->setFocus(Qt::OtherFocusReason);

  ModalRequest req;
  req.kind = ModalKind::Alert;
  req.title = box.windowTitle();
  req.text = shown.trimmed();
  req.options = captions;
  const int result = execModal(req, box);
  return (result >= 0 && result <= static_cast<int>(options.size())) ? result : 0;
}

}  // namespace kit
