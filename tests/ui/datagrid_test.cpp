#include <data/database.h>
#include <data/query.h>
#include <demo_database.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <ui/datagrid.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

namespace {

const QStringList Rows = {
    "select 3 CODIGO, 'Gama' NOME, 0 SEL, 1 ATIVO from dual union all",
    "select 1, 'Alfa', 1, 0 from dual union all",
    "select 2, 'Beta', 0, 1 from dual",
};

class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::connectToDemo(db, fixtures::freshDemoCopy());
        query.setSql(Rows);
        grid.setQuery(&query);
        grid.resize(400, 200);
    }
    void show() {
        grid.show();
        grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    }
    QPoint cellCentre(int row, int column) { return grid.visualRect(grid.model()->index(row, column)).center(); }

    data::Database db{"Data_Base"};
    data::Query query;
    ui::DataGrid grid;
};

TEST_F(DataGridTest, ShowsTheQueryAndFollowsItsOpeningAndClosing) {
    EXPECT_EQ(grid.model()->rowCount(), 0);
    QSignalSpy refreshed(&grid, &ui::DataGrid::refreshed);
    query.open();
    EXPECT_EQ(refreshed.count(), 1);
    ASSERT_EQ(grid.fieldCount(), 4);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "NOME");
    EXPECT_TRUE(grid.model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(grid.cellText(1, 1), "Alfa");
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), "3");
    EXPECT_EQ(grid.columnOf("nome"), 1);

    query.close();
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.fieldCount(), 0);
}

TEST_F(DataGridTest, GridAndQueryShareTheCurrentRow) {
    query.open();
    show();
    query.setRecNo(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(grid.selectedIndex(), 1);
    EXPECT_EQ(query.fieldByName("NOME").asString(), "Alfa");
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(query.recNo(), 0);
    // The row indicator points at the current row only.
    EXPECT_FALSE(grid.model()->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());
    EXPECT_TRUE(grid.model()->headerData(1, Qt::Vertical, Qt::DecorationRole).isNull());
}

TEST_F(DataGridTest, TitleClicksTellTheField) {
    query.open();
    show();
    QSignalSpy clicks(&grid, &ui::DataGrid::titleClicked);
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 1);
    EXPECT_EQ(clicks[0][1].toString(), "NOME");
}

TEST_F(DataGridTest, FieldSettingsOutliveReopeningAndTheSelectedColumnSkipsHiddenOnes) {
    grid.setFieldHidden("sel", true);
    grid.setFieldTitle("NOME", "Nome");
    query.open();
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Nome");
    query.setSql({"select 'x' SEL, 'y' NOME from dual"});
    query.open();
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_FALSE(grid.isColumnHidden(1));

    query.setSql(Rows);
    query.open();
    const std::vector<int> expected = {1, 3, 0, 1};  // SEL (2) is hidden; from the last back to the first
    for (int column : expected) {
        grid.stepSelectedColumn();
        EXPECT_EQ(grid.selectedIndex(), column);
        EXPECT_EQ(grid.currentIndex().column(), column);
    }
}

TEST_F(DataGridTest, FooterCountsTheRows) {
    grid.setFooterCount("CODIGO", "Total:,0");
    query.open();
    show();
    EXPECT_EQ(grid.footerText(), "Total:3");
    auto* footer = grid.findChild<QWidget*>("Footer");
    ASSERT_TRUE(footer && footer->isVisible());
    // It stands over the bottom of the rows, above the scroll bar.
    EXPECT_EQ(footer->geometry().bottom(), grid.viewport()->geometry().bottom());
    query.setSql({"select 1 CODIGO from dual"});
    query.open();
    EXPECT_EQ(grid.footerText(), "Total:1");
}

TEST_F(DataGridTest, TheCheckBoxColumnWritesIntoTheCachedRow) {
    grid.setCheckField("SEL");
    query.open();
    show();
    EXPECT_EQ(grid.model()->index(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid.model()->index(0, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(0, 2));
    EXPECT_EQ(query.recNo(), 0);
    EXPECT_EQ(query.fieldByName("SEL").asInteger(), 1);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(query.fieldByName("SEL").asInteger(), 0);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 2));
    EXPECT_EQ(query.fieldByName("SEL").asInteger(), 0);
    EXPECT_FALSE(query.editing());
    // Other columns stay read-only.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(query.fieldByName("NOME").asString(), "Alfa");
}

TEST_F(DataGridTest, TheCellStyleHookColoursCells) {
    const QColor selectedBack(10, 36, 106);
    grid.setCellStyleHook([&](ui::DataGrid::CellStyle& cell) {
        if (cell.selected) {
            cell.text = Qt::white;
            cell.background = selectedBack;
        } else if (grid.cellText(cell.row, grid.columnOf("ATIVO")) != "1") {
            cell.text = Qt::red;
        }
    });
    query.open();
    show();
    const QImage image = grid.viewport()->grab().toImage();
    const auto cornerOf = [&](int row, int column) {
        return image.pixelColor(grid.visualRect(grid.model()->index(row, column)).topLeft() + QPoint(2, 2));
    };
    EXPECT_EQ(cornerOf(0, 1), selectedBack);
    EXPECT_EQ(cornerOf(0, 3), selectedBack);
    EXPECT_EQ(cornerOf(2, 1), grid.palette().color(QPalette::Active, QPalette::Base));
    // Row 1 is inactive: its text is red somewhere in the cell.
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    bool red = false;
    for (int y = cell.top(); y <= cell.bottom() && !red; ++y)
        for (int x = cell.left(); x <= cell.right() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    EXPECT_TRUE(red);
}

}  // namespace
