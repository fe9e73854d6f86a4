// The preview window over the chart-of-accounts listing: opening, generation
// once per showing, the keys of the page field, zoom, printing, closing.
#include <QApplication>
#include <QFile>
#include <QWheelEvent>
#include <QPrinter>
#include <QTest>
#include <data/database.h>
#include <gtest/gtest.h>
#include <ui/application.h>

#include "demo_database.h"
#include "fixtures.h"
#include "modal.h"
#include "output/C_Print_Form5.h"
#include "output/U_Preview.h"
#include "pdf_reader.h"
#include "test_report.h"

using report::ZoomSetting;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 3000); }

QString scratchFile(const QString& name) { return QString::fromStdString(fixtures::scratchDir()) + "/" + name; }

class Preview : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db = new data::Database("Data_Base");
        fixtures::connectToDemo(*db, fixtures::demoDatabase());
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }

    void SetUp() override {
        listing = std::make_unique<testreport::ChartListing>(1, 2);
        listing->open();
        QObject::connect(&listing->report, &report::Report::pagesGenerated, [this] { ++generated; });
        ui::Application::instance().setExceptionHook([this](const std::exception& e) { errors << e.what(); });
    }
    void TearDown() override { ui::Application::instance().setExceptionHook(nullptr); }

    // Opens the preview as the report screens do and runs `body` in it once
    // the pages are there; the window is closed afterwards if `body` left it open.
    void show(const std::function<void(TF_Preview*)>& body) {
        bool ran = false;
        fixtures::onNextModal([&](QWidget* w) {
            auto* preview = qobject_cast<TF_Preview*>(w);
            ran = true;
            if (!preview) {
                ADD_FAILURE() << "the modal window is not the preview";
                w->close();
                return;
            }
            if (waitFor([&] { return preview->executed(); }))
                body(preview);
            else
                ADD_FAILURE() << "no pages were generated";
            if (preview->isVisible()) preview->close();
        });
        TF_Print_Form5 screen;
        listing->report.setDeviceType(report::kScreenDevice);
        screen.Preview(&screen, &listing->report);
        EXPECT_TRUE(ran);
        EXPECT_EQ(F_Preview, nullptr);
    }

    static data::Database* db;
    std::unique_ptr<testreport::ChartListing> listing;
    int generated = 0;
    QStringList errors;
};

data::Database* Preview::db = nullptr;

int bottomOf(report::Viewer* v) { return v->verticalBar().range() - v->visibleHeight(); }

}  // namespace

TEST_F(Preview, OpensOnPageOneAtPageWidthAndGeneratesOncePerShowing) {
    show([&](TF_Preview* f) {
        EXPECT_EQ(f->windowTitle(), "Visualização");
        EXPECT_TRUE(f->isMaximized());
        EXPECT_EQ(f->AdrockComboBox1->currentIndex(), 0);
        EXPECT_EQ(f->AdrockComboBox1->currentText(), "Largura da Página");
        EXPECT_EQ(f->ppViewer1->zoomSetting(), ZoomSetting::PageWidth);
        EXPECT_EQ(f->NumEdit1->Value(), 1);
        EXPECT_EQ(f->ppViewer1->absolutePageNo(), 1);
        EXPECT_TRUE(waitFor([&] { return f->NumEdit1->hasFocus(); }));
        const int pages = f->ppViewer1->pageCount();
        EXPECT_GE(pages, 3);
        EXPECT_EQ(f->L_Status->text(), QString("Página 1 de %1").arg(pages));
        // The page fills the width between the dead spaces.
        EXPECT_EQ(f->ppViewer1->pageImage().width(), f->ppViewer1->visibleWidth() - 60);

        // Leaving the page field and coming back does not generate again.
        f->AdrockComboBox1->setFocus();
        EXPECT_TRUE(waitFor([&] { return f->AdrockComboBox1->hasFocus(); }));
        f->NumEdit1->setFocus();
        EXPECT_TRUE(waitFor([&] { return f->NumEdit1->hasFocus(); }));
        EXPECT_EQ(generated, 1);

        f->grab().save(scratchFile("preview-window.png"));
        f->ppViewer1->pageImage().save(scratchFile("preview-page.png"));
        QTest::keyClick(f->NumEdit1, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
    });
    // A new showing generates again.
    show([&](TF_Preview* f) { EXPECT_EQ(f->NumEdit1->Value(), 1); });
    EXPECT_EQ(generated, 2);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Preview, PageFieldKeysFollowTheTable) {
    show([&](TF_Preview* f) {
        report::Viewer* v = f->ppViewer1;
        const int pages = v->pageCount();
        ASSERT_GE(pages, 3);
        const int step = v->verticalBar().increment();
        ASSERT_GT(bottomOf(v), 4 * step);
        enum Where { Top, Middle, Bottom };
        const int middle = bottomOf(v) / 2;
        const struct {
            int page;
            Where where;
            int key;
            Qt::KeyboardModifiers shift;
            int expectedPage;  // 0: the last page
            Where expectedWhere;
            int expectedOffset;  // from Top, Middle or Bottom
        } cases[] = {
            {1, Bottom, Qt::Key_PageDown, Qt::NoModifier, 2, Top, 0},
            {1, Top, Qt::Key_PageDown, Qt::NoModifier, 1, Top, 10 * step},
            {0, Bottom, Qt::Key_PageDown, Qt::NoModifier, 0, Top, 0},
            {2, Top, Qt::Key_PageUp, Qt::NoModifier, 1, Bottom, 0},
            {1, Top, Qt::Key_PageUp, Qt::NoModifier, 1, Bottom, 0},
            {2, Middle, Qt::Key_PageUp, Qt::ShiftModifier, 2, Middle, -10 * step},
            {3, Middle, Qt::Key_Home, Qt::ControlModifier, 1, Top, 0},
            {3, Middle, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 3, Top, 0},
            {3, Middle, Qt::Key_Home, Qt::NoModifier, 3, Top, 0},
            {2, Middle, Qt::Key_End, Qt::ControlModifier, 0, Top, 0},
            {2, Middle, Qt::Key_End, Qt::NoModifier, 2, Bottom, 0},
            {2, Middle, Qt::Key_End, Qt::ControlModifier | Qt::AltModifier, 2, Bottom, 0},
            {2, Middle, Qt::Key_Down, Qt::NoModifier, 2, Middle, step},
            {2, Middle, Qt::Key_Up, Qt::ControlModifier, 2, Middle, -step},
            // Enter on the page shown goes nowhere and keeps the position.
            {2, Middle, Qt::Key_Return, Qt::NoModifier, 2, Middle, 0},
        };
        auto position = [&](Where w) { return w == Top ? 0 : w == Middle ? middle : bottomOf(v); };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "key " << c.key << " on page " << c.page << " at " << c.where);
            v->gotoPage(c.page == 0 ? pages : c.page);
            v->verticalBar().setPosition(position(c.where));
            QTest::keyClick(f->NumEdit1, Qt::Key(c.key), c.shift);
            const int page = c.expectedPage == 0 ? pages : c.expectedPage;
            EXPECT_EQ(v->absolutePageNo(), page);
            EXPECT_EQ(f->NumEdit1->Value(), page);
            // Positions stay inside the scroll bar's range.
            EXPECT_EQ(v->verticalBar().position(),
                      std::clamp(position(c.expectedWhere) + c.expectedOffset, 0, bottomOf(v)));
        }

        // Left and right scroll sideways one step once the page is wider than the view.
        f->AdrockComboBox1->setCurrentText("150%");
        EXPECT_TRUE(waitFor([&] { return f->NumEdit1->hasFocus(); }));
        const int side = v->horizontalBar().increment();
        ASSERT_GT(v->horizontalBar().range() - v->visibleWidth(), 2 * side);
        v->horizontalBar().setPosition(0);
        QTest::keyClick(f->NumEdit1, Qt::Key_Right);
        EXPECT_EQ(v->horizontalBar().position(), side);
        QTest::keyClick(f->NumEdit1, Qt::Key_Left);
        EXPECT_EQ(v->horizontalBar().position(), 0);

        // A typed page and Enter goes there.
        f->NumEdit1->selectAll();
        QTest::keyClicks(f->NumEdit1, "3");
        QTest::keyClick(f->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(v->absolutePageNo(), 3);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The page keys reach the page field as the window opens, with no click
// first; the page field always names the page shown.
TEST_F(Preview, PageKeysWorkAtOnceAndThePageFieldNamesThePageShown) {
    show([&](TF_Preview* f) {
        report::Viewer* v = f->ppViewer1;
        const int pages = v->pageCount();
        ASSERT_GE(pages, 3);
        const auto press = [](int key, Qt::KeyboardModifiers shift = Qt::NoModifier) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, Qt::Key(key), shift);
        };
        const auto shows = [&](int page) {
            EXPECT_EQ(v->absolutePageNo(), page);
            EXPECT_EQ(f->NumEdit1->Value(), page);
            EXPECT_EQ(f->L_Status->text(), QString("Página %1 de %2").arg(page).arg(pages));
        };
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == f->NumEdit1; }));
        shows(1);
        for (int i = 0; i < 100 && v->absolutePageNo() == 1; ++i) press(Qt::Key_PageDown);
        shows(2);
        press(Qt::Key_End, Qt::ControlModifier);
        shows(pages);
        press(Qt::Key_Home, Qt::ControlModifier);
        shows(1);
        for (int i = 0; i < 100 && v->absolutePageNo() == 1; ++i) press(Qt::Key_PageDown);
        press(Qt::Key_PageUp);
        while (v->absolutePageNo() == 2) press(Qt::Key_PageUp);
        shows(1);

        // A page before the first or after the last shows the first or the
        // last, and the field says so.
        for (const auto& [typed, page] : {std::pair{"0", 1}, std::pair{"99", pages}, std::pair{"2", 2}}) {
            SCOPED_TRACE(typed);
            f->NumEdit1->selectAll();
            QTest::keyClicks(f->NumEdit1, typed);
            press(Qt::Key_Return);
            shows(page);
        }

        // Wherever the focus went, a click on the page gives the keys back
        // to the page field.
        f->AdrockComboBox1->setFocus();
        ASSERT_TRUE(waitFor([&] { return f->AdrockComboBox1->hasFocus(); }));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->viewport()->rect().center());
        ASSERT_TRUE(waitFor([&] { return f->NumEdit1->hasFocus(); }));
        press(Qt::Key_End, Qt::ControlModifier);
        shows(pages);
        EXPECT_EQ(f->AdrockComboBox1->currentIndex(), 0);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Preview, ZoomChoicesAndShortcuts) {
    const QString printed = scratchFile("preview-print.pdf");
    listing->report.printer().setOutputFileName(printed);
    listing->report.setShowPrintDialog(false);
    show([&](TF_Preview* f) {
        report::Viewer* v = f->ppViewer1;
        const double dpmm = v->logicalDpiX() / 25.4;
        const struct {
            const char* item;
            ZoomSetting setting;
            double scale;  // pixels per mm; 0 for the fitted settings
        } zooms[] = {{"Página Inteira", ZoomSetting::WholePage, 0}, {"Tamanho Normal", ZoomSetting::Percentage, dpmm},
                     {"10%", ZoomSetting::Percentage, dpmm * 0.1},   {"25%", ZoomSetting::Percentage, dpmm * 0.25},
                     {"50%", ZoomSetting::Percentage, dpmm * 0.5},   {"75%", ZoomSetting::Percentage, dpmm * 0.75},
                     {"100%", ZoomSetting::Percentage, dpmm},         {"150%", ZoomSetting::Percentage, dpmm * 1.5},
                     {"Largura da Página", ZoomSetting::PageWidth, 0}};
        for (const auto& z : zooms) {
            SCOPED_TRACE(z.item);
            f->AdrockComboBox1->setFocus();
            f->AdrockComboBox1->setCurrentText(QString::fromUtf8(z.item));
            EXPECT_EQ(v->zoomSetting(), z.setting);
            if (z.scale > 0) {
                EXPECT_DOUBLE_EQ(v->scale(), z.scale);
            }
            EXPECT_TRUE(waitFor([&] { return f->NumEdit1->hasFocus(); }));  // the keys work at once
        }
        f->AdrockComboBox1->setCurrentText("Página Inteira");
        EXPECT_LE(v->pageImage().height(), v->visibleHeight() - 60);

        // Ctrl+Z and Ctrl+G move between the zoom and the page field, also
        // while the field would take Ctrl+Z as its own undo. Leaving the field
        // keeps the page where it was scrolled to.
        f->AdrockComboBox1->setCurrentText("100%");
        EXPECT_TRUE(waitFor([&] { return f->NumEdit1->hasFocus(); }));
        v->gotoPage(2);
        const int scrolled = bottomOf(v) / 2;
        ASSERT_GT(scrolled, 0);
        v->verticalBar().setPosition(scrolled);
        QTest::keyClick(f->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return f->AdrockComboBox1->hasFocus(); }));
        EXPECT_EQ(v->absolutePageNo(), 2);
        EXPECT_EQ(v->verticalBar().position(), scrolled);
        QTest::keyClick(f->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return f->NumEdit1->hasFocus(); }));

        QTest::keyClick(f->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(pdfread::read(printed).pageCount, v->pageCount());
        EXPECT_EQ(generated, 1);  // printing reuses the pages shown
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Preview, FailuresGoToTheHandlerAndTheWindowCarriesOn) {
    // The first generation fails; the next entry into the page field tries again.
    int attempts = 0;
    listing->report.beforePrint = [&] {
        if (++attempts == 1) throw std::runtime_error("sem dados");
    };
    bool ran = false;
    fixtures::onNextModal([&](QWidget* w) {
        auto* f = qobject_cast<TF_Preview*>(w);
        ran = true;
        EXPECT_TRUE(waitFor([&] { return errors == QStringList{"sem dados"}; }));
        EXPECT_FALSE(f->executed());
        f->AdrockComboBox1->setFocus();
        EXPECT_TRUE(waitFor([&] { return f->AdrockComboBox1->hasFocus(); }));
        f->NumEdit1->setFocus();
        EXPECT_TRUE(waitFor([&] { return f->executed(); }));
        EXPECT_EQ(attempts, 2);

        // A page number beyond the integer range is a conversion error; the page stays.
        f->ppViewer1->gotoPage(2);
        // The field is too narrow to type it; set as text it still reads back.
        f->NumEdit1->setText("99999999999");
        QTest::keyClick(f->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(errors.size(), 2);
        EXPECT_TRUE(errors.last().contains("99999999999")) << errors.last().toStdString();
        EXPECT_EQ(f->ppViewer1->absolutePageNo(), 2);
        f->close();
    });
    TF_Print_Form5 screen;
    screen.Preview(&screen, &listing->report);
    EXPECT_TRUE(ran);
}

TEST_F(Preview, AFailedRunShowsAndPrintsNoneOfThePreviousRunsPages) {
    // The previous run: one page.
    listing->report.setPageLimit(1);
    ASSERT_TRUE(listing->report.print());
    ASSERT_EQ(listing->report.pages().size(), 1u);
    listing->report.setPageLimit(0);

    const QString printed = scratchFile("after-failure.pdf");
    listing->report.printer().setOutputFileName(printed);
    listing->report.setShowPrintDialog(false);
    bool failing = true;
    listing->report.beforePrint = [&] {
        if (failing) throw std::runtime_error("sem dados");
    };
    bool ran = false;
    fixtures::onNextModal([&](QWidget* w) {
        auto* f = qobject_cast<TF_Preview*>(w);
        ran = true;
        EXPECT_TRUE(waitFor([&] { return errors.size() == 1; }));
        EXPECT_FALSE(f->executed());
        EXPECT_EQ(f->ppViewer1->pageCount(), 0);
        EXPECT_EQ(f->ppViewer1->absolutePageNo(), 0);
        EXPECT_TRUE(f->ppViewer1->pageImage().isNull());
        // Keys reach the window once it is the active one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));

        // Printing generates this run's pages: while that fails nothing is printed.
        QTest::keyClick(f->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(errors.size(), 2);
        EXPECT_FALSE(QFile::exists(printed));
        failing = false;
        QTest::keyClick(f->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_GE(f->ppViewer1->pageCount(), 3);
        // Never an exception out of this handler: Qt would end the program.
        if (QFile::exists(printed))
            EXPECT_EQ(pdfread::read(printed).pageCount, f->ppViewer1->pageCount());
        else
            ADD_FAILURE() << "nothing was printed";
        f->close();
    });
    TF_Print_Form5 screen;
    screen.Preview(&screen, &listing->report);
    EXPECT_TRUE(ran);
}

// The wheel reads through the pages as through one document: at the bottom
// of a page a notch down goes on at the top of the next, at the top a notch
// up goes back to the bottom of the prior one; first and last pages stop it.
TEST_F(Preview, TheWheelScrollsOnAcrossPages) {
    show([&](TF_Preview* f) {
        report::Viewer* v = f->ppViewer1;
        const int pages = v->pageCount();
        ASSERT_GE(pages, 3);
        const int notch = QApplication::wheelScrollLines() * v->verticalBar().increment();
        // A page several notches taller than the window, whatever the
        // window's size here.
        v->setZoomPercentage(150);
        ASSERT_GT(bottomOf(v), 2 * notch);
        const auto wheel = [&](int notches) {
            const QPoint at = v->viewport()->rect().center();
            QWheelEvent event(at, v->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(v->viewport(), &event);
        };
        const struct {
            int page;
            int position;  // -1: the bottom
            int notches;   // negative: down
            int expectedPage;
            int expectedPosition;  // -1: the bottom
        } cases[] = {
            {1, 0, -1, 1, notch},                 // inside a page: one notch
            {1, -1, -1, 2, 0},                    // at the bottom: the next page's top
            {2, 0, 1, 1, -1},                     // at the top: the prior page's bottom
            {1, 0, 1, 1, 0},                      // the first page's top stays
            {pages, -1, -1, pages, -1},           // the last page's bottom stays
            {2, -1, 1, 2, bottomOf(v) - notch},   // up inside a page
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "page " << c.page << " at " << c.position << ", " << c.notches);
            v->gotoPage(c.page);
            v->verticalBar().setPosition(c.position < 0 ? bottomOf(v) : c.position);
            wheel(c.notches);
            EXPECT_EQ(v->absolutePageNo(), c.expectedPage);
            EXPECT_EQ(f->NumEdit1->Value(), c.expectedPage);
            EXPECT_EQ(v->verticalBar().position(), c.expectedPosition < 0 ? bottomOf(v) : c.expectedPosition);
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
