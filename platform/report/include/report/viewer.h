// The report viewer: shows the report's screen pages one at a time in a
// scrolling area, with zoom, page navigation and a status text.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QScrollBar>

#include "report/report.h"

namespace report {

enum class ZoomSetting { PageWidth, WholePage, Percentage };

// One scroll bar of the viewer's area, in pixels: the position of the view,
// the size of what can be scrolled (range) and the size of one step.
class ScrollBar {
public:
    explicit ScrollBar(QScrollBar* bar) : m_bar(bar) {}
    int position() const { return m_bar->value(); }
    void setPosition(int position) { m_bar->setValue(position); }  // kept inside the range
    int range() const { return m_bar->maximum() + m_bar->pageStep(); }
    int increment() const { return m_bar->singleStep(); }

private:
    QScrollBar* m_bar;
};

class Viewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    Report* report() const { return m_report; }
    void setReport(Report* report);

    // Produces the report's pages for the screen and shows the first one.
    // Only pages generated while the report is attached are shown.
    void printToDevices();
    // Prints the pages shown on the report's printer (with its print dialog
    // setting), generating them first when none are shown. False when the
    // dialog was cancelled.
    bool print();

    int pageCount() const;
    int absolutePageNo() const { return m_page; }  // 0 while there is no page
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int page);  // kept within the pages there are

    QString status() const { return m_status; }

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const { return m_zoomPercentage; }
    void setZoomPercentage(int percentage);  // also makes the setting a percentage
    // Pixels per millimetre of the page as shown now.
    double scale() const;

    // Space around the page, in pixels.
    int deadSpace() const { return m_deadSpace; }
    void setDeadSpace(int pixels);

    ScrollBar horizontalBar() const { return ScrollBar(horizontalScrollBar()); }
    ScrollBar verticalBar() const { return ScrollBar(verticalScrollBar()); }
    int visibleWidth() const { return viewport()->width(); }
    int visibleHeight() const { return viewport()->height(); }

    // The current page as drawn on screen (null while there is none).
    const QImage& pageImage() const { return m_image; }

signals:
    void pageChanged();
    void statusChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel scrolls through the pages as through one document: past the
    // bottom of a page it goes on at the top of the next, past the top at
    // the bottom of the prior one.
    void wheelEvent(QWheelEvent* event) override;

private:
    void showPage(int page);
    void setStatus(const QString& status);
    void updateLayout();
    void pagesReplaced(bool generated);

    QPointer<Report> m_report;
    bool m_generated = false;  // the report's pages were generated while attached
    int m_page = 0;
    QString m_status;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_zoomPercentage = 100;
    int m_deadSpace = 30;
    QImage m_image;
    int m_wheelRest = 0;  // eighths of a degree not yet turned into a step
};

}  // namespace report
