// The library as the host uses it: loaded with dlopen, its three exports
// resolved by name and called in order, then unloaded.
#include "host_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <dlfcn.h>
#include <fixtures.h>
#include <gtest/gtest.h>
#include <modal.h>
#include <zone.h>

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using OpenFn = void (*)(void*, unsigned char);
using ExitFn = void (*)();

// The module loaded as the host loads it, with its three exports.
struct Library {
    void* lib = dlopen(BALANCETE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    DBSyncFn dbSync = lib ? reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync")) : nullptr;
    OpenFn open = lib ? reinterpret_cast<OpenFn>(dlsym(lib, "Ex_F_RelBalancete")) : nullptr;
    ExitFn libExit = lib ? reinterpret_cast<ExitFn>(dlsym(lib, "LibExit")) : nullptr;
    bool loaded() const { return lib && dbSync && open && libExit; }
};

QWidget* applicationWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Application") return w;
    return nullptr;
}

QStringList globalObjects() {
    QStringList names;
    if (QWidget* app = applicationWindow())
        for (QObject* child : app->children())
            if (child->objectName().startsWith("F_") || child->objectName().startsWith("DataModule"))
                names << child->objectName();
    return names;
}

// What a modal opening showed: the screen (closed at once) or a message box
// (answered with OK).
struct Shown {
    QString screen;
    QString message;
};

Shown openModal(OpenFn open) {
    Shown shown;
    fixtures::onNextModal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            shown.message = box->text();
            box->buttons().first()->click();
        } else {
            shown.screen = w->objectName();
            w->close();
        }
    });
    waitForFreshSecond();
    open(nullptr, 1);
    return shown;
}

// The modal screen opens while the server clock is within 3 hours.
void expectClockCheck(HostSession& host, OpenFn open) {
    for (long offset : {3 * 3600L, -3 * 3600L, 0L}) {
        host.setClockOffset(offset);
        const Shown shown = openModal(open);
        EXPECT_EQ(shown.screen, "F_RelBalancete") << offset;
        EXPECT_TRUE(shown.message.isEmpty()) << offset;
    }
    for (long offset : {3 * 3600L + 60, -(3 * 3600L + 60)}) {
        host.setClockOffset(offset);
        const Shown refused = openModal(open);
        EXPECT_EQ(refused.message, "Data/hora do servidor é muito diferente do computador local.") << offset;
        EXPECT_TRUE(refused.screen.isEmpty()) << offset;
    }
    host.setClockOffset(0);
}

}  // namespace

TEST(Lifecycle, ExportsExactlyTheThreeEntryPoints) {
    QProcess nm;
    nm.start("nm", {"-D", "--defined-only", BALANCETE_LIBRARY});
    ASSERT_TRUE(nm.waitForFinished());
    QStringList functions;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n'))
        if (line.section(' ', 1, 1) == "T") functions << line.section(' ', 2);
    functions.sort();
    EXPECT_EQ(functions, (QStringList{"DBSync", "Ex_F_RelBalancete", "LibExit"}));
}

TEST(Lifecycle, LoadSyncOpenAndExitAsTheHostDoes) {
    const std::string path = fixtures::freshDemoCopy();
    HostSession host(path);

    Library module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    auto [lib, dbSync, open, libExit] = module;

    // The start-up created the global objects in this order.
    EXPECT_EQ(globalObjects(), (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5",
                                            "F_PesquisaGlobal5Report", "F_Erro", "DataModule_Library"}));

    host.writeRow("*BDE*SERVER NAME", path, 1);
    host.writeRow("*BDE*LANGUAGE", "1", 2);
    dbSync(nullptr, host.handle, nullptr);
    EXPECT_EQ(host.sessionRows(), 0);

    expectClockCheck(host, open);

    // Not modal: no comparison, and each call makes its own screen.
    host.setClockOffset(24 * 3600L);
    open(nullptr, 0);
    open(nullptr, 0);
    int screens = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "F_RelBalancete" && w->isVisible()) ++screens;
    EXPECT_EQ(screens, 2);

    libExit();
    EXPECT_EQ(applicationWindow(), nullptr);
    EXPECT_EQ(dlclose(lib), 0);
    EXPECT_EQ(host.number("select 7 from dual"), 7);  // the host's connection is still open
}

// Both clocks are wall-clock readings: under a zone with daylight saving
// the check still measures the hours between them.
TEST(Lifecycle, TheClockCheckComparesWallClocksWhateverTheZone) {
    if (fixtures::onServer())
        GTEST_SKIP() << "the zone is moved for this process only: the server's SYSDATE stays in the server's own "
                        "zone, as Oracle's does";
    fixtures::ZoneWithGap zone;
    SKIP_WITHOUT_ZONE_DATA(zone);
    const std::string path = fixtures::freshDemoCopy();
    HostSession host(path);
    Library module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    auto [lib, dbSync, open, libExit] = module;
    host.writeRow("*BDE*SERVER NAME", path, 1);
    dbSync(nullptr, host.handle, nullptr);
    expectClockCheck(host, open);
    libExit();
    EXPECT_EQ(dlclose(lib), 0);
}
