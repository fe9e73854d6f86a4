#include "report/viewer.h"

#include "report/texts.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>

namespace report {

Viewer::Viewer(QWidget* parent) : QAbstractScrollArea(parent) {
    // The page field of the window around the viewer keeps the keyboard.
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
}

Viewer::~Viewer() = default;

void Viewer::setReport(Report* report) {
    if (m_report) disconnect(m_report, nullptr, this, nullptr);
    m_report = report;
    if (report) {
        connect(report, &Report::pagesGenerated, this, [this] { pagesReplaced(true); });
        connect(report, &Report::pagesCleared, this, [this] { pagesReplaced(false); });
        connect(report, &Report::statusChanged, this, &Viewer::setStatus);
        // Its pages go with it.
        connect(report, &QObject::destroyed, this, [this] {
            m_page = 0;
            m_generated = false;
            updateLayout();
        });
    }
    // Whatever pages the report still holds were made for an earlier showing.
    pagesReplaced(false);
}

void Viewer::printToDevices() {
    if (!m_report) return;
    m_report->generate();  // pagesGenerated shows the first page
}

bool Viewer::print() {
    if (!m_report) return false;
    if (!m_generated) printToDevices();
    return m_report->output(kPrinterDevice);
}

int Viewer::pageCount() const { return m_report && m_generated ? int(m_report->pages().size()) : 0; }

void Viewer::pagesReplaced(bool generated) {
    m_generated = generated;
    m_page = 0;
    showPage(1);
}

void Viewer::firstPage() { showPage(1); }
void Viewer::priorPage() { showPage(m_page - 1); }
void Viewer::nextPage() { showPage(m_page + 1); }
void Viewer::lastPage() { showPage(pageCount()); }
void Viewer::gotoPage(int page) { showPage(page); }

void Viewer::showPage(int page) {
    const int count = pageCount();
    const int target = count == 0 ? 0 : std::clamp(page, 1, count);
    const bool changed = target != m_page;
    m_page = target;
    updateLayout();
    // Going to the page already shown keeps its scroll position.
    if (changed) {
        verticalScrollBar()->setValue(0);
        emit pageChanged();
    }
    setStatus(count == 0 ? QString() : texts().pageOf.arg(m_page).arg(count));
}

void Viewer::setStatus(const QString& status) {
    if (status == m_status) return;
    m_status = status;
    emit statusChanged();
}

void Viewer::setZoomSetting(ZoomSetting setting) {
    m_zoomSetting = setting;
    updateLayout();
}

void Viewer::setZoomPercentage(int percentage) {
    m_zoomPercentage = std::max(1, percentage);
    m_zoomSetting = ZoomSetting::Percentage;
    updateLayout();
}

void Viewer::setDeadSpace(int pixels) {
    m_deadSpace = std::max(0, pixels);
    updateLayout();
}

double Viewer::scale() const {
    QSizeF paper = m_report ? m_report->pageSizeMm() : QSizeF(210, 297);
    if (m_page > 0) paper = m_report->pages()[std::size_t(m_page - 1)].size;
    const double room = 2.0 * m_deadSpace;
    const double byWidth = std::max(1.0, viewport()->width() - room) / paper.width();
    const double byHeight = std::max(1.0, viewport()->height() - room) / paper.height();
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        return byWidth;
    case ZoomSetting::WholePage:
        return std::min(byWidth, byHeight);
    case ZoomSetting::Percentage:
        break;
    }
    return logicalDpiX() / kMmPerInch * m_zoomPercentage / 100.0;
}

void Viewer::updateLayout() {
    if (m_page > 0)
        m_image = renderPageImage(m_report->pages()[std::size_t(m_page - 1)], scale() * kMmPerInch);
    else
        m_image = QImage();
    const QSize content = m_image.isNull() ? QSize(0, 0) : m_image.size() + QSize(2 * m_deadSpace, 2 * m_deadSpace);
    const QSize view = viewport()->size();
    for (auto [bar, size, visible] : {std::tuple{horizontalScrollBar(), content.width(), view.width()},
                                      std::tuple{verticalScrollBar(), content.height(), view.height()}}) {
        bar->setRange(0, std::max(0, size - visible));
        bar->setPageStep(visible);
        // Ten steps move about one screen.
        bar->setSingleStep(std::max(1, visible / 10));
    }
    viewport()->update();
}

void Viewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateLayout();
}

void Viewer::wheelEvent(QWheelEvent* event) {
    const QPoint turn = event->angleDelta();
    if (event->modifiers() != Qt::NoModifier || turn.y() == 0 || std::abs(turn.x()) > std::abs(turn.y()) ||
        m_page == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    // 120 eighths of a degree are one notch, which scrolls the platform's
    // number of lines; fine-grained wheels send parts of a notch.
    m_wheelRest += turn.y();
    const int notches = m_wheelRest / 120;
    if (notches == 0) return;
    m_wheelRest -= notches * 120;
    QScrollBar* bar = verticalScrollBar();
    const int distance = -notches * QApplication::wheelScrollLines() * bar->singleStep();
    const int target = bar->value() + distance;
    if (target > bar->maximum() && bar->value() == bar->maximum() && m_page < pageCount()) {
        nextPage();
        bar->setValue(0);
    } else if (target < 0 && bar->value() == 0 && m_page > 1) {
        priorPage();
        bar->setValue(bar->maximum());
    } else {
        bar->setValue(target);
    }
}

void Viewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (m_image.isNull()) return;
    // A page narrower than the view sits in the middle.
    const int spare = viewport()->width() - m_image.width() - 2 * m_deadSpace;
    const int x = m_deadSpace + std::max(0, spare / 2) - horizontalScrollBar()->value();
    const int y = m_deadSpace - verticalScrollBar()->value();
    painter.fillRect(QRect(QPoint(x + 3, y + 3), m_image.size()), palette().color(QPalette::Shadow));
    painter.drawImage(QPoint(x, y), m_image);
}

}  // namespace report
