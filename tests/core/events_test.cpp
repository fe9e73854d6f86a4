#include <gtest/gtest.h>
#include <ui/application.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

// A handler's exception reaches the application's hook; the silent abort
// reaches nothing; and neither escapes into Qt's signal delivery.
TEST(Events, ExceptionsGoToTheHookAndTheSilentAbortNowhere) {
    std::vector<std::string> seen;
    ui::Application::instance().setExceptionHook([&](const std::exception& e) { seen.push_back(e.what()); });

    QPushButton button;
    bool fail = true;
    ui::on(&button, &QPushButton::clicked, [&] {
        if (fail) throw ui::Error(QString("Falhou"));
        ui::silentAbort();
    });
    button.click();
    fail = false;
    button.click();
    ui::dispatch([] { throw std::runtime_error("ORA-00942: table or view does not exist"); });

    EXPECT_EQ(seen, (std::vector<std::string>{"Falhou", "ORA-00942: table or view does not exist"}));
    ui::Application::instance().setExceptionHook(nullptr);
}

TEST(Events, AnErrorInsideTheHookDoesNotLoopBack) {
    int calls = 0;
    ui::Application::instance().setExceptionHook([&](const std::exception&) {
        ++calls;
        ui::dispatch([] { throw std::runtime_error("second"); });  // shown by the plain box, not the hook
    });
    // The plain box is modal: close it as soon as it shows.
    QTimer* closer = new QTimer;
    QObject::connect(closer, &QTimer::timeout, [closer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
            closer->deleteLater();
        }
    });
    closer->start(10);
    ui::dispatch([] { throw std::runtime_error("first"); });
    EXPECT_EQ(calls, 1);
    ui::Application::instance().setExceptionHook(nullptr);
}
