#include <data/database.h>
#include <data/query.h>
#include <demo_database.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <ui/focus.h>
#include <ui/lookupcombo.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

class LookupComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::connectToDemo(db, fixtures::freshDemoCopy());
        list.setSql({"select 10 CODIGO, '(10) Dez' EMPRESA from dual union all",
                     "select 20, '(20) Vinte' from dual union all",
                     "select 30, '(30) Trinta' from dual"});
        combo = new ui::LookupCombo;
        combo->setKeyField("CODIGO");
        combo->setListField("EMPRESA");
        combo->setListSource(&list);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
    }
    void show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    data::Database db{"Data_Base"};
    data::Query list;
    QWidget window;
    ui::LookupCombo* combo;
    QLineEdit* other = new QLineEdit;
};

TEST_F(LookupComboTest, KeysSelectRowsOfTheListQuery) {
    EXPECT_EQ(combo->count(), 0);
    list.open();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "(20) Vinte");
    EXPECT_TRUE(combo->keyValue().isNull());

    QSignalSpy changed(combo, &ui::LookupCombo::keyValueChanged);
    combo->setKeyValue(30);
    EXPECT_EQ(combo->currentText(), "(30) Trinta");
    EXPECT_EQ(combo->keyValue().toDouble(), 30);
    EXPECT_EQ(list.fieldByName("EMPRESA").asString(), "(30) Trinta");  // the chosen row is current
    EXPECT_EQ(changed.count(), 1);

    list.close();
    list.open();  // reopened: the choice stays when its key is still there
    EXPECT_EQ(combo->keyValue().toDouble(), 30);
    EXPECT_EQ(list.fieldByName("EMPRESA").asString(), "(30) Trinta");  // and its row is current again
    combo->setKeyValue(99);
    EXPECT_TRUE(combo->keyValue().isNull());
}

TEST_F(LookupComboTest, CloseUpAndExit) {
    list.open();
    show();
    combo->setFocus();
    QSignalSpy closeUp(combo, &ui::LookupCombo::closeUp);
    QSignalSpy exited(combo, &ui::LookupCombo::exited);

    // The keyboard changes the choice without a list; leaving the control is the exit.
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_FALSE(combo->keyValue().isNull());
    EXPECT_EQ(list.fieldByName("CODIGO").asInteger(), combo->keyValue().toInt());
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exited.count(), 1);
    combo->setFocus(Qt::TabFocusReason);
    ui::clearActiveControl(&window);
    EXPECT_EQ(exited.count(), 2);

    // Picking in the list: the close-up comes once the picked row is the
    // selection, and the list opening over the combo is no exit. (Last, as
    // offscreen the closed list keeps the activation.)
    combo->setFocus(Qt::TabFocusReason);
    QVariant keyAtCloseUp;
    QObject::connect(combo, &ui::LookupCombo::closeUp, [&] { keyAtCloseUp = combo->keyValue(); });
    const QVariant before = combo->keyValue();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(closeUp.wait(1000));
    EXPECT_EQ(closeUp.count(), 1);
    EXPECT_EQ(exited.count(), 2);
    EXPECT_NE(combo->keyValue(), before);
    EXPECT_EQ(keyAtCloseUp, combo->keyValue());
}

}  // namespace
