#pragma once
// Expected files kept beside the tests. A missing expected file fails; with
// QM_UPDATE_GOLDEN=1 in the environment the files are written anew instead.
#include <QByteArray>
#include <QString>

namespace qmtest {

// Empty when `actual` equals the expected file `name`; else what differs.
QString compareGolden(const QString &name, const QByteArray &actual);

} // namespace qmtest

#define QM_COMPARE_GOLDEN(name, actual)                                                                                          \
    do {                                                                                                                         \
        const QString goldenError_ = qmtest::compareGolden((name), (actual));                                                    \
        QVERIFY2(goldenError_.isEmpty(), qPrintable(goldenError_));                                                              \
    } while (false)
