#pragma once
// The bound grid: a table over a data control's record set that reads only
// the rows it shows. Cell changes are checked through BeforeColUpdate (cancel
// flag) and stored at once; the empty last row adds a record where adding is
// allowed; Delete removes the selected rows where deleting is allowed.
#include "datacontrol.h"
#include "recordset.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QPointer>
#include <QTableView>

class QLabel;

namespace qm {

class DataControl;
class BoundGrid;

struct GridColumn {
    QString caption;
    QString dataField;
    Qt::Alignment alignment = Qt::AlignLeft;
    QString numberFormat; // "", "Fixed", "General Number"
    int width = 1000;     // twips
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(BoundGrid *grid);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    void reset();

private:
    BoundGrid *m_grid;
};

class BoundGrid : public QFrame {
    Q_OBJECT
public:
    explicit BoundGrid(QWidget *parent = nullptr);

    void setDataSource(DataControl *dc);
    DataControl *dataSource() const { return m_dc; }
    void setCaption(const QString &c);
    QString caption() const;
    void setColumns(const QVector<GridColumn> &cols);
    int columnCount() const { return int(m_cols.size()); }
    const GridColumn &column(int i) const { return m_cols[i]; }
    void setAllowAddNew(bool on)
    {
        m_allowAdd = on;
        m_model->reset();
    }
    void setAllowDelete(bool on) { m_allowDelete = on; }
    void setAllowUpdate(bool on) { m_allowUpdate = on; }
    bool allowAddNew() const { return m_allowAdd; }
    void setRecordSelectors(bool on);

    // The current cell, as the form's handlers read it.
    int col() const;
    int row() const; // -1 when none
    bool isNewRow(int r) const;
    bool isAdding() const { return m_adding; }
    // A column's value and text in the current row; inside BeforeColUpdate the
    // column being changed gives its new text.
    QVariant columnValue(int c) const;
    QString columnText(int c) const;
    QString columnDataField(int c) const { return m_cols.value(c).dataField; }

    // What the user does, also used by tests: type text into a cell and leave
    // it; select and delete rows; leave a new row; abandon it; click a header;
    // select a row (its record selector).
    bool editCell(int row, int col, const QString &text);
    void deleteRows(QList<int> rows);
    void deleteSelectedRows();
    bool commitNewRow();
    void cancelNewRow();
    void clickHeader(int col);
    void selectRow(int row);
    void setCurrentCell(int row, int col);

    QTableView *view() const { return m_view; }
    GridModel *model() const { return m_model; }

Q_SIGNALS:
    void BeforeColUpdate(int colIndex, const QVariant &oldValue, int *cancel);
    void AfterColUpdate(int colIndex);
    void BeforeDelete(int *cancel);
    void OnAddNew();
    void BeforeInsert(int *cancel); // a new row is about to be stored
    void AfterInsert();             // a new row was stored
    void NewRowAbandoned();         // a new row was dropped without being stored
    void HeadClick(int colIndex);
    void SelChange(int *cancel);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend class GridModel;
    QVariant cellValue(int row, int col) const;
    QString cellText(int row, int col) const;
    QString editText(int row, int col) const;
    void onCurrentChanged(const QModelIndex &cur, const QModelIndex &prev);
    void syncRecordset(int row);
    void fitHeaderToCaptions();

    QPointer<DataControl> m_dc;
    QVector<GridColumn> m_cols;
    bool m_allowAdd = false, m_allowDelete = false, m_allowUpdate = false;
    bool m_adding = false;
    bool m_inEdit = false;
    int m_pendingCol = -1;
    QString m_pendingText;
    QLabel *m_caption;
    QTableView *m_view;
    GridModel *m_model;
};

} // namespace qm
