// qm_iconpng <size> <file.png>: the suite's icon as a PNG of size × size
// pixels, for the icon theme's fixed sizes.
#include "suiteicon.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    bool ok = false;
    const int size = args.value(1).toInt(&ok);
    if (args.size() != 3 || !ok || size < 1 || size > 1024) {
        std::fputs("usage: qm_iconpng <size 1-1024> <file.png>\n", stderr);
        return 2;
    }
    const QImage image = qm::art::suiteIconImage(size);
    const QString out = args.at(2);
    QDir().mkpath(QFileInfo(out).absolutePath());
    if (image.isNull() || !image.save(out, "PNG")) {
        std::fprintf(stderr, "qm_iconpng: could not write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
