#include "ui/datagrid.h"

#include "ui/application.h"
#include "ui/format.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace ui {

// --- Model: the query's held rows, read without moving its current row ---

class DataGrid::Model : public QAbstractTableModel {
public:
    explicit Model(DataGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    void reset() {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }
    void indicatorChanged() { emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1)); }

    data::Query* query() const {
        data::Query* q = m_grid->m_query;
        return q && q->active() ? q : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        data::Query* q = query();
        return q && !parent.isValid() ? q->recordCount() : 0;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        data::Query* q = query();
        return q && !parent.isValid() ? q->fieldCount() : 0;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        data::Query* q = query();
        if (!q || !index.isValid()) return {};
        data::Field& f = q->field(index.column());
        const bool check = m_grid->isCheckColumn(index.column());
        switch (role) {
        case Qt::DisplayRole: return check ? QVariant() : f.displayTextAt(index.row());
        case Qt::CheckStateRole:
            if (!check) return {};
            return f.displayTextAt(index.row()) == "1" ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (f.dataType() == data::FieldType::Float) return int(Qt::AlignRight | Qt::AlignVCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        data::Query* q = query();
        if (!q) return {};
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole) return QString();
            if (role == Qt::DecorationRole && section == q->recNo()) return indicator();
            return {};
        }
        if (section < 0 || section >= q->fieldCount()) return {};
        switch (role) {
        case Qt::DisplayRole: {
            const QString name = q->field(section).fieldName();
            const FieldSettings* s = m_grid->settingsOf(name);
            return s && s->hasTitle ? s->title : name;
        }
        case Qt::FontRole: {
            QFont f = m_grid->horizontalHeader()->font();
            f.setBold(true);
            return f;
        }
        case Qt::TextAlignmentRole: return int(m_grid->m_titleAlignment);
        default: return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }

private:
    // The row indicator: a small black triangle pointing at the current row.
    static QPixmap indicator() {
        static const QPixmap pm = [] {
            QPixmap p(8, 9);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const QPointF tri[3] = {{2, 0.5}, {7, 4.5}, {2, 8.5}};
            painter.drawPolygon(tri, 3);
            return p;
        }();
        return pm;
    }

    DataGrid* m_grid;
};

// --- Delegate: cell colours through the hook, check boxes ---

class DataGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const data::Query* q = m_grid->m_model->query();
        const bool currentCell = q && index.row() == q->recNo() && index.column() == m_grid->m_selectedIndex;
        const QPalette::ColorGroup group = m_grid->hasFocus() ? QPalette::Active : QPalette::Inactive;

        CellStyle cell;
        cell.row = index.row();
        cell.column = index.column();
        cell.selected = q && index.row() == q->recNo();
        cell.background = currentCell ? opt.palette.color(group, QPalette::Highlight)
                                       : opt.palette.color(group, QPalette::Base);
        cell.text = currentCell ? opt.palette.color(group, QPalette::HighlightedText)
                                : opt.palette.color(group, QPalette::Text);
        if (m_grid->m_cellStyleHook) m_grid->m_cellStyleHook(cell);

        painter->fillRect(opt.rect, cell.background);
        if (m_grid->isCheckColumn(index.column())) {
            QStyleOptionButton box;
            const int size = m_grid->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_grid);
            box.rect = QRect(0, 0, size, size);
            box.rect.moveCenter(opt.rect.center());
            box.state = QStyle::State_Enabled |
                        (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            m_grid->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_grid);
            return;
        }
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        opt.backgroundBrush = Qt::NoBrush;
        opt.palette.setColor(QPalette::Text, cell.text);
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        m_grid->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, m_grid);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&,
                     const QModelIndex& index) override {
        if (!m_grid->isCheckColumn(index.column())) return false;
        const bool click = event->type() == QEvent::MouseButtonRelease &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        if (!click && !space) return false;
        const int row = index.row();
        dispatch([this, row] { m_grid->toggleCheck(row); });
        return true;
    }

private:
    DataGrid* m_grid;
};

// --- Footer: summaries under their column ---

class DataGrid::Footer : public QWidget {
public:
    explicit Footer(DataGrid* grid) : QWidget(grid), m_grid(grid) {
        setObjectName("Footer");
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width() - 1, 0);
        const int column = m_grid->columnOf(m_grid->m_footerField);
        if (column < 0 || m_grid->isColumnHidden(column)) return;
        QHeaderView* header = m_grid->horizontalHeader();
        // The footer starts where the viewport does.
        const int x = header->sectionViewportPosition(column);
        const QRect cell(x + 1, 2, header->sectionSize(column) - 2, height() - 4);
        p.fillRect(cell, palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, m_grid->footerText());
    }

private:
    DataGrid* m_grid;
};

// --- DataGrid ---

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new Model(this)), m_footer(new Footer(this)) {
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setVerticalScrollMode(ScrollPerPixel);
    setTabKeyNavigation(true);
    setWordWrap(false);

    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(m_titleAlignment);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { emit titleClicked(column, fieldName(column)); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));

    // The row indicator column.
    const int rowHeight = fontMetrics().height() + 4;
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setFixedWidth(12);
}

DataGrid::~DataGrid() = default;

void DataGrid::setQuery(data::Query* query) {
    for (const auto& link : m_queryLinks) disconnect(link);
    m_queryLinks.clear();
    m_query = query;
    if (query) {
        m_queryLinks << connect(query, &data::Query::opened, this, &DataGrid::refresh)
                     << connect(query, &data::Query::closed, this, &DataGrid::refresh)
                     << connect(query, &data::Query::currentChanged, this, &DataGrid::followQuery)
                     << connect(query, &data::Query::rowChanged, this, [this](int row) {
                            m_model->rowChanged(row);
                            m_footer->update();
                        });
    }
    refresh();
}

int DataGrid::fieldCount() const { return m_model->columnCount(); }

QString DataGrid::fieldName(int column) const {
    data::Query* q = m_model->query();
    if (!q || column < 0 || column >= q->fieldCount()) return QString();
    return q->field(column).fieldName();
}

int DataGrid::columnOf(const QString& name) const {
    data::Query* q = m_model->query();
    if (!q || name.isEmpty()) return -1;
    data::Field* f = q->findField(name);
    return f ? f->index() : -1;
}

QString DataGrid::cellText(int row, int column) const {
    data::Query* q = m_model->query();
    if (!q || column < 0 || column >= q->fieldCount()) return QString();
    return q->field(column).displayTextAt(row);
}

DataGrid::FieldSettings* DataGrid::settingsOf(const QString& name) {
    for (auto& [key, settings] : m_fieldSettings)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return &settings;
    return nullptr;
}

DataGrid::FieldSettings& DataGrid::settingsFor(const QString& name) {
    if (FieldSettings* s = settingsOf(name)) return *s;
    m_fieldSettings.append({name, FieldSettings{}});
    return m_fieldSettings.last().second;
}

void DataGrid::setFieldTitle(const QString& name, const QString& title) {
    FieldSettings& s = settingsFor(name);
    s.title = title;
    s.hasTitle = true;
    const int c = columnOf(name);
    if (c >= 0) emit m_model->headerDataChanged(Qt::Horizontal, c, c);
}

void DataGrid::setFieldWidth(const QString& name, int width) {
    settingsFor(name).width = width;
    const int c = columnOf(name);
    if (c >= 0) setColumnWidth(c, width);
}

void DataGrid::setFieldHidden(const QString& name, bool hidden) {
    settingsFor(name).hidden = hidden;
    const int c = columnOf(name);
    if (c >= 0) setColumnHidden(c, hidden);
}

void DataGrid::setTitleAlignment(Qt::Alignment alignment) {
    m_titleAlignment = alignment;
    horizontalHeader()->setDefaultAlignment(alignment);
    horizontalHeader()->viewport()->update();
}

void DataGrid::applyFieldSettings() {
    resizeColumnsToContents();
    for (int c = 0; c < fieldCount(); ++c) {
        const FieldSettings* s = settingsOf(fieldName(c));
        if (!s) continue;
        if (s->width >= 0) setColumnWidth(c, s->width);
        setColumnHidden(c, s->hidden);
    }
}

void DataGrid::refresh() {
    m_model->reset();
    applyFieldSettings();
    if (data::Query* q = m_model->query(); q && q->recordCount() > 0) {
        m_selectedIndex = std::clamp(m_selectedIndex, 0, q->fieldCount() - 1);
        followQuery(q->recNo());
    }
    placeFooter();
    m_footer->update();
    emit refreshed();
}

void DataGrid::followQuery(int row) {
    if (m_syncing || !m_model->query()) return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, m_selectedIndex));
    m_syncing = false;
    m_model->indicatorChanged();
    viewport()->update();
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    m_selectedIndex = current.column();
    data::Query* q = m_model->query();
    if (!m_syncing && q && current.row() != q->recNo()) {
        m_syncing = true;
        dispatch([&] { q->setRecNo(current.row()); });
        m_syncing = false;
    }
    m_model->indicatorChanged();
    viewport()->update();
}

void DataGrid::setSelectedIndex(int column) {
    if (column < 0 || column >= fieldCount()) return;
    m_selectedIndex = column;
    if (data::Query* q = m_model->query(); q && q->recordCount() > 0) {
        m_syncing = true;
        setCurrentIndex(m_model->index(q->recNo(), column));
        m_syncing = false;
    }
    viewport()->update();
}

void DataGrid::stepSelectedColumn() {
    const int n = fieldCount();
    for (int step = 1; step <= n; ++step) {
        const int c = (m_selectedIndex + step) % n;
        if (!isColumnHidden(c)) {
            setSelectedIndex(c);
            return;
        }
    }
}

// --- Footer ---

void DataGrid::setFooterCount(const QString& name, const QString& displayFormat) {
    m_footerField = name;
    m_footerFormat = displayFormat;
    placeFooter();
    m_footer->update();
}

QString DataGrid::footerText() const {
    if (m_footerField.isEmpty()) return QString();
    data::Query* q = m_model->query();
    return formatFloat(q ? q->recordCount() : 0, m_footerFormat);
}

int DataGrid::footerHeight() const { return m_footerField.isEmpty() ? 0 : fontMetrics().height() + 8; }

void DataGrid::placeFooter() {
    const int h = footerHeight();
    m_footer->setVisible(h > 0);
    if (h == 0) return;
    const QRect vp = viewport()->geometry();
    m_footer->setGeometry(vp.x(), vp.bottom() + 1 - h, vp.width(), h);
    m_footer->raise();
}

void DataGrid::updateGeometries() {
    QTableView::updateGeometries();
    // The footer covers the bottom of the viewport: the rows scroll further
    // so that the last one can stand above it.
    if (const int h = footerHeight(); h > 0) {
        const int room = viewport()->height() - h;
        verticalScrollBar()->setRange(0, std::max(0, verticalHeader()->length() - room));
    }
    placeFooter();
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    m_footer->update();
}

void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    const int h = footerHeight();
    if (h == 0 || !index.isValid()) return;
    const int below = visualRect(index).bottom() + 1 - (viewport()->height() - h);
    if (below > 0) verticalScrollBar()->setValue(verticalScrollBar()->value() + below);
}

// --- Check box column ---

void DataGrid::setCheckField(const QString& name) {
    m_checkField = name;
    viewport()->update();
}

bool DataGrid::isCheckColumn(int column) const {
    return !m_checkField.isEmpty() && column >= 0 &&
           fieldName(column).compare(m_checkField, Qt::CaseInsensitive) == 0;
}

void DataGrid::toggleCheck(int row) {
    data::Query* q = m_model->query();
    if (!q) return;
    data::Field* f = q->findField(m_checkField);
    if (!f) return;
    q->setRecNo(row);
    q->edit();
    f->setValue(f->displayText() == "1" ? QStringLiteral("0") : QStringLiteral("1"));
    q->post();
}

void DataGrid::setCellStyleHook(CellStyleHook hook) {
    m_cellStyleHook = std::move(hook);
    viewport()->update();
}

}  // namespace ui
