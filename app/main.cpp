// Entry point of the program. The program folder is the current folder.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QString::fromUtf8("Sistema Dornavelle Tributario 2011"));
  window.showMaximized();
  return app.exec();
}
