#pragma once
// The report window of the engine: the laid-out pages with page navigation,
// zoom, printing and saving as PDF. It owns its report, so it lives on its own
// beside the print window that opened it.
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace qm::report {

class LaidOutReport;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(std::shared_ptr<const LaidOutReport> report, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    const LaidOutReport &report() const { return *m_report; }
    int pageCount() const;
    int currentPage() const { return m_page; } // 0-based
    double zoom() const { return m_zoom; }     // 1.0 = actual size
    void setZoom(double zoom);
    // Writes the report as PDF; a failure is shown in a message box. Returns success.
    bool savePdfTo(const QString &path);

public Q_SLOTS:
    void setCurrentPage(int page);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void printReport();
    void savePdf();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void zoomChosen(int index);
    void refresh();
    double fitZoom() const;

    std::shared_ptr<const LaidOutReport> m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    int m_fit = 1; // 0 none, 1 fit width, 2 whole page
    QPushButton *m_first, *m_prev, *m_next, *m_last, *m_print, *m_pdf, *m_close;
    QLabel *m_pageLabel;
    QComboBox *m_zoomBox;
    QScrollArea *m_scroll;
    QLabel *m_image;
};

} // namespace qm::report
