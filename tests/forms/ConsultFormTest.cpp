// Base forms over the real database: a grid on a single screen, and the
// title-click ordering of consult screens.
#include <data/database.h>
#include <data/query.h>
#include <demo_database.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <ui/application.h>
#include <ui/datagrid.h>

#include "forms/C_Consult_Form5.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The marker lines as orderedByField() writes them. The comparisons are exact, so a change of
// spelling or case there has to be made here as well.
const QString Where = "/* Clausula WHERE */";
const QString Order = "/* Clausula ORDER BY */";

// Pins down how the statement is rewritten as a list of lines. Everything before the last order
// marker stays as it is, including a WHERE block already filled in. The column name goes between
// double quotes, which is what lets a name with a blank such as Razão Social work.
TEST(OrderedByField, RewritesTheOrderBlock) {
    struct Case {
        const char* name;
        QStringList in;
        QString field;
        QStringList out;
    } cases[] = {
        {"no marker: both markers and the order are appended",
         {"SELECT * FROM (", "select 1 A from dual", ")"},
         "A",
         {"SELECT * FROM (", "select 1 A from dual", ")", Where, Order, "ORDER BY \"A\""}},
        {"the last order marker and what follows it are replaced",
         {"SELECT * FROM (", "x", ")", Where, "WHERE 1=1", Order, "ORDER BY \"A\""},
         "Razão Social",
         {"SELECT * FROM (", "x", ")", Where, "WHERE 1=1", Order, "ORDER BY \"Razão Social\""}},
        {"a marker on the first line does not count",
         {"SELECT 1 A FROM DUAL " + Order},
         "A",
         {"SELECT 1 A FROM DUAL " + Order, Where, Order, "ORDER BY \"A\""}},
        {"a double quote in the name is doubled", {"x", "y"}, "a\"b", {"x", "y", Where, Order, "ORDER BY \"a\"\"b\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderedByField(c.in, c.field), c.out);
    }
}

class FormsDb : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so no test depends on what another one did to its
    // connection.
    void SetUp() override {
        fixtures::connectToDemo(db, fixtures::freshDemoCopy());
    }
    // The forms are locals of the test bodies, so they and their queries are destroyed before this
    // connection.
    data::Database db{"Data_Base"};
};

// A consult screen as descendants make it: a grid in the client area whose
// title clicks reorder its query.
class TF_Consulta : public TF_Consult_Form5 {
public:
    QLineEdit* Edit1 = new QLineEdit;
    ui::DataGrid* DBGrid1 = new ui::DataGrid;
    data::Query Q_Lista;

    // The controls are created without a parent; the layout installed on ClientArea adopts them,
    // and they are deleted with it. The query is attached here but still has no SQL: a test sets
    // the text and opens it.
    TF_Consulta() {
        auto* layout = new QVBoxLayout(ClientArea);
        layout->addWidget(Edit1);
        layout->addWidget(DBGrid1);
        DBGrid1->setObjectName("DBGrid1");
        DBGrid1->setQuery(&Q_Lista);
        bindTitleClicks(DBGrid1);
        FormCreate(this);
    }
    // Key and focus checks need an active window. The ASSERT leaves only this function, so on a
    // failure the calling test still runs on.
    void showActive() {
        show();
        activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    }
    // Goes through the real header, so the binding made in the constructor is tested too. The
    // click goes to the viewport, where the sections are drawn, 4 pixels inside the section's left
    // edge.
    void clickTitle(int column) {
        QHeaderView* h = DBGrid1->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 4, 4));
    }
    // Reads the texts the grid shows, in row order, so numbers are compared as strings.
    QStringList column(int c) {
        QStringList values;
        for (int r = 0; r < DBGrid1->model()->rowCount(); ++r) values << DBGrid1->cellText(r, c);
        return values;
    }
};

// The rows come as 2, 3, 1 and Beta, Alfa, Gama, sorted by neither column, so ordering by either
// one visibly moves them. The outer SELECT lets an ORDER BY be appended after the closing
// parenthesis.
const QStringList Lista = {
    "SELECT * FROM (",
    "select 2 CODIGO, 'Beta' NOME from dual union all",
    "select 3, 'Alfa' from dual union all",
    "select 1, 'Gama' from dual",
    ")",
};

// The query has two columns, so the second Return already has to wrap.
TEST_F(FormsDb, EnterInAGridMovesItsSelectedColumnAndWraps) {
    TF_Consulta f;
    f.Q_Lista.setSql(Lista);
    f.Q_Lista.open();
    f.showActive();
    f.DBGrid1->setFocus();
    f.DBGrid1->setSelectedIndex(0);
    QSignalSpy activated(f.DBGrid1, &QAbstractItemView::activated);
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(f.DBGrid1->selectedIndex(), 1);
    QTest::keyClick(f.DBGrid1, Qt::Key_Return);
    EXPECT_EQ(f.DBGrid1->selectedIndex(), 0);  // from the last column back to the first
    EXPECT_TRUE(f.DBGrid1->hasFocus());
    EXPECT_EQ(activated.count(), 2);  // the key still reached the grid
}

TEST_F(FormsDb, TitleClicksOrderTheGridAndKeepOneOrderBlock) {
    TF_Consulta f;
    f.Q_Lista.setSql(Lista);
    f.Q_Lista.open();
    f.showActive();
    f.clickTitle(1);
    EXPECT_EQ(f.column(1), (QStringList{"Alfa", "Beta", "Gama"}));
    // The second click has to replace the block left by the first. Were it appended instead, the
    // SQL below would hold two order markers.
    f.clickTitle(0);
    EXPECT_EQ(f.column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(f.Q_Lista.sql(), (Lista + QStringList{Where, Order, "ORDER BY \"CODIGO\""}));
    // No busy cursor may remain once the clicks have been handled.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FormsDb, ParameterValuesSurviveTheReordering) {
    TF_Consulta f;
    f.Q_Lista.setSql({"SELECT * FROM (", "select :A CODIGO, 'x' NOME from dual union all",
                      "select :B, 'y' from dual", ")"});
    f.Q_Lista.paramByName("A").setAsFloat(9);
    f.Q_Lista.paramByName("B").setAsInteger(4);
    f.Q_Lista.open();
    // Called directly, so the window need not be shown. The rows start as 9, 4; coming back as 4,
    // 9 shows that both values were still bound when the query was opened again.
    f.CliqueTitulo(f.DBGrid1, 0);
    EXPECT_EQ(f.column(0), (QStringList{"4", "9"}));
}

TEST_F(FormsDb, ARefusedOrderLeavesTheQueryClosedWithTheNewLines) {
    std::vector<std::string> errors;
    bool cursorRestored = false;
    // The cursor is sampled inside the hook, which proves that it was restored before the error
    // was reported and not merely by the end of the test.
    ui::Application::instance().setExceptionHook([&](const std::exception& e) {
        errors.push_back(e.what());
        cursorRestored = QApplication::overrideCursor() == nullptr;
    });
    TF_Consulta f;
    // A statement that orders itself and has no markers: the appended order
    // is not valid SQL.
    const QStringList own = {"select 2 CODIGO, 'Beta' NOME from dual order by 1"};
    f.Q_Lista.setSql(own);
    f.Q_Lista.open();
    f.showActive();
    f.clickTitle(0);
    // The hook refers to locals of this test, so it is removed before they go, and before the
    // first ASSERT that could return early.
    ui::Application::instance().setExceptionHook(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(cursorRestored);
    // The failed reopening is not rolled back: the query keeps the rewritten text, stays closed,
    // and the grid shows no rows.
    EXPECT_FALSE(f.Q_Lista.active());
    EXPECT_EQ(f.Q_Lista.sql(), (own + QStringList{Where, Order, "ORDER BY \"CODIGO\""}));
    EXPECT_EQ(f.DBGrid1->model()->rowCount(), 0);
}

TEST_F(FormsDb, FindClearsTheActiveControlSoItsExitRuns) {
    TF_Consulta f;
    f.showActive();
    f.Edit1->setFocus();
    // Created after the focus is set, so it counts only what the button causes. click() itself
    // does not move the focus; the exit has to come from the button's handler.
    QSignalSpy exited(ui::ControlEvents::of(f.Edit1), &ui::ControlEvents::exited);
    f.B_Localiza->click();
    EXPECT_EQ(exited.count(), 1);
    EXPECT_EQ(ui::activeControl(&f), nullptr);
}

TEST(ConsultForm, ToolBarAsDesigned) {
    TF_Consult_Form5 f;
    f.show();
    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
        bool visible;
    } buttons[] = {
        {"B_Sair", "&Sair", "Fechar a janela", true},
        {"B_Localiza", "&Localizar", "Localiza um registro", true},
        {"b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado", true},
        {"b_imprime", "&Imprime", "Imprimir os dados da consulta", true},
        {"b_grafico", "&Gráfico", "Exibir o gráfico da consulta", false},
    };
    // Starts below 0 so that a first button at x = 0 passes.
    int left = -1;
    for (const Button& b : buttons) {
        auto* w = f.findChild<ui::SpeedButton*>(b.name);
        ASSERT_NE(w, nullptr) << b.name;
        EXPECT_EQ(w->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(b.hint));
        // isVisibleTo() asks about the button's own state relative to the form, whether or not the
        // window is on screen.
        EXPECT_EQ(w->isVisibleTo(&f), b.visible) << b.name;
        // A hidden button takes no part in the left to right check.
        if (!b.visible) continue;
        EXPECT_GT(w->x(), left) << b.name;  // left to right in this order
        left = w->x();
    }
    EXPECT_EQ(f.findChild<QWidget*>("ToolButton1")->width(), 8);
    EXPECT_EQ(f.windowTitle(), "F_Consult_Form5");
}

}  // namespace
