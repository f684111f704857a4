// nimbrel_icon FILE SIZE: writes the program's icon (the connected tray picture) as a PNG
// for the desktop entry; the build runs it, so the installed icon is the artwork's own.
#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <iostream>

#include "ui/Artwork.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: nimbrel_icon FILE SIZE\n";
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const int size = std::atoi(argv[2]);
  return ui::TrayIconImage(2, size).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
