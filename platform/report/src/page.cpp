/*
 * Draws a finished page with QPainter and supplies the device that text is measured on.
 * renderPage() turns millimetres into painter units with a single factor and draws the items in
 * list order, so later ones cover earlier ones; renderPageImage() sets up a white image and calls
 * it.
 */
#include "report/page.h"

#include <QPainter>
#include <cmath>

#include "measure.h"

namespace report {

namespace {

constexpr double kMeasureDpi = 1200;

// QImage keeps its resolution in whole dots per metre, so 1200 dpi is stored as 47244.
int dotsPerMeter(double dpi) { return int(std::lround(dpi / kMmPerInch * 1000.0)); }

}  // namespace

QPaintDevice& measureDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(dotsPerMeter(kMeasureDpi));
        image.setDotsPerMeterY(dotsPerMeter(kMeasureDpi));
        return image;
    }();
    return device;
}

double measureDotsPerMm() { return kMeasureDpi / kMmPerInch; }

void renderPage(const Page& page, QPainter& painter, double dotsPerMm) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    auto scaled = [dotsPerMm](const QRectF& r) {
        return QRectF(r.left() * dotsPerMm, r.top() * dotsPerMm, r.width() * dotsPerMm, r.height() * dotsPerMm);
    };
    for (const PageItem& item : page.items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            painter.setFont(text->font);
            painter.setPen(text->color);
            const QRectF rect = scaled(text->rect);
            if (text->clip) {
                // Only the sides: ascents and descents may pass the line's box.
                painter.save();
                // The clip reaches one line height above and one below the box: a line of 4 mm is
                // clipped within a strip 12 mm tall.
                painter.setClipRect(QRectF(rect.left(), rect.top() - rect.height(), rect.width(), 3 * rect.height()));
            }
            painter.drawText(rect, int(text->alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip,
                             text->text);
            if (text->clip) painter.restore();
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            QPen pen(line->color);
            // The weight is in points, so 1 pt at 300 dpi becomes about 4.17 dots.
            pen.setWidthF(line->weight / 72.0 * kMmPerInch * dotsPerMm);
            // Flat ends stop at the end points; the default square cap would add half the width at
            // each end.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QLineF(line->line.p1() * dotsPerMm, line->line.p2() * dotsPerMm));
        } else if (const auto* image = std::get_if<ImageItem>(&item)) {
            painter.drawImage(scaled(image->rect), image->image);
        }
    }
    painter.restore();
}

QImage renderPageImage(const Page& page, double dpi) {
    const double dotsPerMm = dpi / kMmPerInch;
    // A page of 210 by 297 mm at 96 dpi gives 794 by 1123 pixels.
    QImage image(QSize(int(std::lround(page.size.width() * dotsPerMm)), int(std::lround(page.size.height() * dotsPerMm))),
                 QImage::Format_RGB32);
    // The resolution must be set before the painter opens, because point sizes of fonts are turned
    // into dots by it.
    image.setDotsPerMeterX(dotsPerMeter(dpi));
    image.setDotsPerMeterY(dotsPerMeter(dpi));
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(page, painter, dotsPerMm);
    return image;
}

}  // namespace report
