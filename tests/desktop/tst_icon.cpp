// The suite's icon: the windows' icon is the same SVG drawing the desktop
// entry and the icon theme get, in the sizes a window system asks for.
#include "suiteicon.h"

#include <QFile>
#include <QTest>

class TestIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsShowTheInstalledDrawing()
    {
        QFile resource(qm::art::suiteIconFile());
        QFile shipped(QStringLiteral(QM_SOURCE_DIR "/shared/widgets/quillmark.svg"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray svg = resource.readAll();
        QVERIFY(svg.contains("<svg"));
        QCOMPARE(svg, shipped.readAll());
    }

    void iconIsDrawnAtEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (int s : {16, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d", s) << s;
    }
    void iconIsDrawnAtEverySize()
    {
        QFETCH(int, size);
        const QIcon icon = qm::art::suiteIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // The tile's rounded corner is clear, its middle drawn.
        QVERIFY(qAlpha(image.pixel(0, 0)) < 64);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
};

QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
