// Draws the stock images that no icon theme has (the program's logo and
// icon, the background tiles and brushes, the numbered showcase buttons, the
// light bulbs) into PNG files, one per resource name, at build time.
//
//   kit_images OUTPUT_FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

// Navy and gold are shared by the logo, the numbered buttons and the banner.
const QColor kNavy(0, 0, 128);
const QColor kGold(196, 196, 96);

// The default fill is transparent, so anything not painted stays see-through in the PNG.
QImage canvas(int w, int h, QColor fill = Qt::transparent) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(fill);
  return img;
}

// The gradient runs from row 0 in the top colour to row h in the bottom colour.
QImage verticalGradient(int w, int h, QColor top, QColor bottom) {
  QImage img = canvas(w, h);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(img.rect(), g);
  return img;
}

// The pen width is size/16 but at least 1, so a 16-pixel logo gets 1 and a 32-pixel one gets 2;
// corner radius is size/5 and the letter is two-thirds of the size.
QImage logo(int size) {
  QImage img = canvas(size, size);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF r(1, 1, size - 2, size - 2);
  QLinearGradient g(r.topLeft(), r.bottomRight());
  g.setColorAt(0, QColor(40, 80, 180));
  g.setColorAt(1, kNavy);
  p.setBrush(g);
  p.setPen(QPen(kGold, std::max(1, size / 16)));
  p.drawRoundedRect(r, size / 5.0, size / 5.0);
  QFont f(QStringLiteral("Liberation Serif"));
  f.setPixelSize(size * 2 / 3);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, QStringLiteral("D"));
  return img;
}

QImage paper(int w, int h) {
  QImage img = canvas(w, h, QColor(250, 246, 232));
  // A fixed speckle, so every build draws the same tile.
  unsigned seed = 12345;
  // There are w*h/6 speckles, e.g. 682 on a 64x64 tile; a speckle can land on one already drawn,
  // so fewer distinct pixels may change.
  for (int i = 0; i < w * h / 6; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Bits above the lowest eight are used because the low bits of this kind of generator repeat
    // after a short cycle; unsigned overflow wraps by definition.
    const int x = static_cast<int>((seed >> 8) % static_cast<unsigned>(w));
    seed = seed * 1103515245u + 12345u;
    const int y = static_cast<int>((seed >> 8) % static_cast<unsigned>(h));
    img.setPixelColor(x, y, QColor(232, 226, 208));
  }
  return img;
}

// The vertical line sits at the left edge in the top course and at the middle in the bottom
// course, so tiles join into offset bricks.
QImage bricks(int w, int h) {
  QImage img = canvas(w, h, QColor(190, 200, 235));
  QPainter p(&img);
  p.setPen(QColor(150, 165, 215));
  p.drawLine(0, 0, w, 0);
  p.drawLine(0, h / 2, w, h / 2);
  p.drawLine(0, 0, 0, h / 2);
  p.drawLine(w / 2, h / 2, w / 2, h);
  return img;
}

// Each button is 65 by 20; the selected one uses the warm gradient and bold text.
QImage numberedButton(int n, bool selected) {
  QImage img = canvas(65, 20);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 20);
  g.setColorAt(0, selected ? QColor(255, 238, 194) : QColor(235, 235, 250));
  g.setColorAt(1, selected ? kGold : QColor(180, 185, 220));
  p.setBrush(g);
  p.setPen(kNavy);
  // The half-pixel offset puts the one-pixel outline on pixel centres so it stays sharp.
  p.drawRoundedRect(QRectF(0.5, 0.5, 64, 19), 4, 4);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(12);
  f.setBold(selected);
  p.setFont(f);
  p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Producto %1").arg(n));
  return img;
}

QImage bulb(bool on) {
  QImage img = canvas(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The highlight is centred above the glass's middle, at 16 by 13, over a 22-pixel circle that
  // sits on a grey base.
  QRadialGradient g(16, 13, 12);
  g.setColorAt(0, on ? QColor(255, 255, 200) : QColor(230, 230, 230));
  g.setColorAt(1, on ? QColor(240, 200, 0) : QColor(150, 150, 150));
  p.setBrush(g);
  p.setPen(Qt::darkGray);
  p.drawEllipse(QRectF(5, 2, 22, 22));
  p.setBrush(QColor(120, 120, 120));
  p.drawRect(QRectF(11, 23, 10, 7));
  return img;
}

QImage sticker(QColor colour) {
  QImage img = canvas(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The outline cuts off the bottom-right corner of the square.
  QPainterPath note;
  note.moveTo(2, 2);
  note.lineTo(30, 2);
  note.lineTo(30, 22);
  note.lineTo(22, 30);
  note.lineTo(2, 30);
  note.closeSubpath();
  p.setBrush(colour);
  p.setPen(colour.darker(140));
  p.drawPath(note);
  return img;
}

QImage banner() {
  QImage img = verticalGradient(140, 48, QColor(255, 255, 225), QColor(230, 225, 180));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The 32-pixel logo sits left, with the text in the box that starts at x 44.
  p.drawImage(6, 8, logo(32));
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(16);
  f.setBold(true);
  p.setFont(f);
  p.setPen(kNavy);
  p.drawText(QRect(44, 0, 96, 48), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Dornavelle"));
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count exits with 2; failing to make the folder or write a file exits with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: kit_images OUTPUT_FOLDER\n");
    return 2;
  }
  // The offscreen platform must be chosen before QGuiApplication is built, so no display is
  // needed; the application is still needed for QPainter to draw text.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QDir out(QString::fromLocal8Bit(argv[1]));
  // mkpath(".") creates the output folder when it is missing.
  if (!out.mkpath(QStringLiteral("."))) return 1;

  // Some names share a drawing: two get the same 32-pixel logo.
  std::vector<std::pair<QString, QImage>> images = {
      {QStringLiteral("Dornavel"), logo(32)},
      {QStringLiteral("DornavelBMP"), logo(16)},
      {QStringLiteral("DrnBotn1"), logo(32)},
      {QStringLiteral("Soluc02"), banner()},
      {QStringLiteral("Fondo01"), verticalGradient(64, 256, QColor(214, 224, 245), QColor(245, 248, 255))},
      {QStringLiteral("Gradient2"), verticalGradient(16, 256, QColor(255, 247, 223), QColor(224, 214, 143))},
      {QStringLiteral("WPaper2"), paper(64, 64)},
      {QStringLiteral("BlueBrick"), bricks(32, 16)},
      {QStringLiteral("Bombi1"), bulb(false)},
      {QStringLiteral("Bombi2"), bulb(true)},
      {QStringLiteral("Stick1_Form4"), sticker(QColor(255, 240, 140))},
      {QStringLiteral("Stick2_Form4"), sticker(QColor(190, 230, 255))},
  };
  // Each number gets a plain button and a selected one whose name ends in "o", 20 files in all.
  for (int n = 1; n <= 10; ++n) {
    images.emplace_back(QStringLiteral("Boton%1").arg(n), numberedButton(n, false));
    images.emplace_back(QStringLiteral("Boton%1o").arg(n), numberedButton(n, true));
  }
  for (const auto& [name, img] : images) {
    // The first file that cannot be written stops the run; files already written stay.
    if (!img.save(out.filePath(name + QStringLiteral(".png")), "PNG")) {
      std::fprintf(stderr, "kit_images: cannot write %s\n", qPrintable(name));
      return 1;
    }
  }
  return 0;
}
