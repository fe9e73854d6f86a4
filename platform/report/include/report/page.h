// A generated page: what to draw, in millimetres from the paper's top left
// corner. Every device draws the same pages, so screen, printer and PDF
// output agree.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <variant>
#include <vector>

class QPainter;

namespace report {

inline constexpr double kMmPerInch = 25.4;

// One line of text, drawn from the top of its box with the given horizontal
// alignment; a text wider than its box is cut at the box's sides.
struct TextItem {
    QRectF rect;
    QString text;
    QFont font;
    QColor color;
    Qt::Alignment alignment;
    bool clip = false;  // wider than the box
};

struct LineItem {
    QLineF line;
    double weight = 0.75;  // points
    QColor color;
};

struct ImageItem {
    QRectF rect;
    QImage image;
};

using PageItem = std::variant<TextItem, LineItem, ImageItem>;

struct Page {
    int number = 0;  // 1-based, within the generation
    QSizeF size;     // paper, millimetres, as oriented
    std::vector<PageItem> items;
};

// Draws `page` with the paper's corner at the painter's origin, `dotsPerMm`
// device units to the millimetre. Font sizes come from the device's own
// resolution, so the painter must not be scaled.
void renderPage(const Page& page, QPainter& painter, double dotsPerMm);

// The page as an image at `dpi`, on white.
QImage renderPageImage(const Page& page, double dpi);

}  // namespace report
