// Replays the fuzz corpus of the formula parser and the template reader,
// including every input that once crashed or hung them: each is taken or
// refused, quickly, and nothing falls over.
#include "fuzz/fuzzentry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

class TestCorpus : public QObject {
    Q_OBJECT

    static void replay(const QString &folder, void (*entry)(const uint8_t *, size_t))
    {
        const QDir dir(QStringLiteral(QM_SOURCE_DIR "/tests/fuzz/") + folder);
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(QStringLiteral("the corpus %1 is empty").arg(dir.path())));
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            const QByteArray data = f.readAll();
            QElapsedTimer t;
            t.start();
            entry(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
            // A hang is a fault like a crash; the fuzzer's own limit is 10 s.
            QVERIFY2(t.elapsed() < 2000, qPrintable(QStringLiteral("%1 took %2 ms").arg(name).arg(t.elapsed())));
        }
    }

private Q_SLOTS:
    void formulaCorpus() { replay(QStringLiteral("corpus-formula"), &qm::report::fuzz::formulaInput); }
    void templateCorpus() { replay(QStringLiteral("corpus-template"), &qm::report::fuzz::templateInput); }
};

QTEST_MAIN(TestCorpus)
#include "tst_corpus.moc"
