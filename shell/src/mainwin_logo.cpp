// Draws the main window's logo, Dornav3a.bmp: a 32-bit bitmap whose alpha
// lets the frame's background show around and through it. An installation
// copies it into the program folder.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <fstream>

#include "ui/alphabmp.h"

// Exactly one argument, the output path, is accepted; any other count prints usage and exits with
// 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mainwin_logo OUTPUT.bmp\n");
    return 2;
  }
  // This is set before QGuiApplication is built so the offscreen platform is chosen and painting
  // needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QImage img(360, 200, QImage::Format_ARGB32);
  // Pixels the painter never touches keep alpha zero in the written bitmap.
  img.fill(Qt::transparent);
  {
    // The painter lives in its own scope so it ends before the image is encoded.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft shadow, then the emblem and the name.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 60, 60));
    // The shadow is the emblem circle shifted 6 right and 8 down and drawn first, so the emblem
    // covers most of it.
    p.drawEllipse(QRectF(26, 34, 150, 150));
    QLinearGradient g(0, 20, 0, 170);
    g.setColorAt(0, QColor(60, 90, 200));
    g.setColorAt(1, QColor(10, 30, 110));
    p.setBrush(g);
    p.drawEllipse(QRectF(20, 26, 150, 150));
    QFont serif(QStringLiteral("Liberation Serif"));
    serif.setPixelSize(110);
    serif.setBold(true);
    p.setFont(serif);
    p.setPen(QColor(255, 255, 255, 235));
    p.drawText(QRectF(20, 26, 150, 150), Qt::AlignCenter, QStringLiteral("D"));
    QFont sans(QStringLiteral("Liberation Sans"));
    sans.setPixelSize(34);
    sans.setBold(true);
    p.setFont(sans);
    p.setPen(QColor(10, 30, 110, 230));
    p.drawText(QRectF(180, 60, 180, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dornavelle"));
    sans.setPixelSize(24);
    sans.setBold(false);
    p.setFont(sans);
    p.setPen(QColor(160, 20, 20, 200));
    p.drawText(QRectF(180, 104, 180, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tributario 2011"));
  }
  const auto bytes = ui::encodeBmp32(img);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open and a failed write both leave the stream failed, and either one is reported with
  // exit code 1.
  if (!out) {
    std::fprintf(stderr, "mainwin_logo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
