#pragma once
// A user passing through a grid cell: the editor opened with F2 and closed
// with a key, without typing. Needs the grid's window to be active.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace qmtest {

// The text the cell's editor opened on; empty when no editor opened.
inline QString passThroughCell(QAbstractItemView *view, int row, int col, Qt::Key closeWith = Qt::Key_Return)
{
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, col));
    QTest::keyClick(view, Qt::Key_F2);
    // On a busy machine the editor may take its focus a moment later.
    QLineEdit *editor = nullptr;
    for (int i = 0; i < 100 && !editor; ++i) {
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!editor)
            QTest::qWait(10);
    }
    if (!editor)
        return {};
    const QString opened = editor->text();
    QTest::keyClick(editor, closeWith);
    QCoreApplication::processEvents();
    return opened;
}

} // namespace qmtest
