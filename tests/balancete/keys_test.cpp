// The trial balance screen at the keyboard and in the user's language: the
// focus frames that show where the keys go, Ctrl+A in the month and the year,
// and the branch messages in each language.
#include "balancete_fixture.h"

#include <QApplication>

using namespace balancete_test;

namespace {

class Keys : public Screen {
protected:
    // The frame drawn around `control` while it has the focus.
    QWidget* frameOf(QWidget* control) {
        return control->parentWidget()->findChild<QWidget*>(control->objectName() + "FocusFrame");
    }

    // Whether the frame of `control` is shown around it, drawn in the
    // highlight colour on its edge.
    ::testing::AssertionResult framed(QWidget* control) {
        QWidget* frame = frameOf(control);
        if (!frame) return ::testing::AssertionFailure() << "no frame";
        if (!frame->isVisible()) return ::testing::AssertionFailure() << "the frame is hidden";
        if (!frame->geometry().contains(control->geometry()) || frame->geometry() == control->geometry())
            return ::testing::AssertionFailure() << "the frame is not around the control";
        const QImage picture = control->parentWidget()->grab(frame->geometry()).toImage();
        const QColor highlight = frame->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor edge = picture.pixelColor(picture.width() / 2, 0);
        if (std::abs(edge.red() - highlight.red()) + std::abs(edge.green() - highlight.green()) +
                std::abs(edge.blue() - highlight.blue()) > 60)
            return ::testing::AssertionFailure() << "the edge is " << edge.name().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The text of the box shown when `button` is pressed, answered with OK.
    QString refusal(QAbstractButton* button) {
        fixtures::SeenBox seen;
        fixtures::answerNextBox("OK", &seen);
        button->click();
        return seen.text;
    }
};

}  // namespace

TEST_F(Keys, TheCompanyAndBranchBoxesShowAFocusFrameWhileTheyHaveTheFocus) {
    ui::LookupCombo* company = screen->DBLookupComboBox1;
    QPlainTextEdit* branches = screen->MemoFilial;
    company->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return company->hasFocus(); }));
    EXPECT_TRUE(framed(company));
    EXPECT_FALSE(frameOf(branches)->isVisible());

    QTest::keyClick(company, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return branches->hasFocus(); }));
    EXPECT_TRUE(framed(branches));
    EXPECT_FALSE(frameOf(company)->isVisible());

    // Clicks reach the box through its frame; leaving it hides the frame.
    QTest::keyClick(branches, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->NumEdit3->hasFocus(); }));
    EXPECT_FALSE(frameOf(branches)->isVisible());
    EXPECT_TRUE(frameOf(company)->testAttribute(Qt::WA_TransparentForMouseEvents));
    screen->grab().save(scratchFile("focus-frames.png"));
}

TEST_F(Keys, CtrlASelectsTheWholeMonthAndYear) {
    setPeriod(3, 2025);
    for (TNumEdit* field : {screen->NumEdit3, screen->NumEdit2}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        field->deselect();
        field->setCursorPosition(1);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(field->selectedText(), field->text());
        EXPECT_FALSE(field->text().isEmpty());
        // What is typed then replaces the whole value.
        QTest::keyClicks(field, field == screen->NumEdit3 ? "7" : "2024");
    }
    EXPECT_EQ(screen->NumEdit3->Value(), 7);
    EXPECT_EQ(screen->NumEdit2->Value(), 2024);
}

// The branch messages keep their Portuguese and say the same in Spanish and
// English, with the line as the user typed it.
TEST_F(Keys, BranchMessagesInEachLanguage) {
    const struct {
        int language;
        QString empty, unknown;
    } cases[] = {
        {1, "É necessário informar a filial!", "Filial ( 9 ) não cadastrada para empresa informada!"},
        {2, "¡Es necesario informar la sucursal!", "¡Sucursal ( 9 ) no registrada para la empresa informada!"},
        {3, "A branch must be given!", "Branch ( 9 ) is not registered for the chosen company!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        DataModule_Library->siLangDispatcher_Main.setActiveLanguage(c.language);
        open();
        screen->MemoFilial->clear();
        EXPECT_EQ(refusal(screen->B_Visualiza), c.empty);
        screen->MemoFilial->setPlainText("0\n 9 ");
        EXPECT_EQ(refusal(screen->B_Imprime), c.unknown);
        EXPECT_EQ(screen->focusWidget(), screen->MemoFilial);
    }
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// On a server a user sees only the rows of the companies granted to it: a
// branch whose company is not granted is refused as such, not as unknown.
TEST_F(Keys, ABranchOfACompanyNotGrantedIsRefusedAsNotGranted) {
    if (!fixtures::onServer()) GTEST_SKIP() << "the file's rights are the module's courtesy, not the database's";
    makeServerUser("SEMFILIAL", "senha-semfilial", "1");
    screen.reset();
    DataModule_Library->Database1.close();
    host = std::make_unique<HostSession>(host->databasePath, 1, "SEMFILIAL", "senha-semfilial");
    module::dbSync(host->handle);
    open();
    screen->MemoFilial->setPlainText("0\n1");
    EXPECT_EQ(refusal(screen->B_Visualiza), "Filial (1) não liberada para o usuário na empresa informada!");
    screen->MemoFilial->setPlainText("0\n9");
    EXPECT_EQ(refusal(screen->B_Visualiza), "Filial (9) não cadastrada para empresa informada!");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
