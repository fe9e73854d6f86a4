// Opening a workbook in the spreadsheet program: which program is started
// with what, and failure when none takes the file. The programs are
// stand-ins on a private PATH.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>
#include <office/launcher.h>

#include "export_support.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(OfficeLauncher, StartsTheFirstProgramThereWithTheFileOrItsUrl) {
    // A relative name with characters a URL must encode, and a backslash,
    // which names the same file on this system.
    const QString folder = exporttest::newFolder("launch");
    const QString relative = QDir::current().relativeFilePath(folder) + "/Balancete março #1\\a.xlsx";
    const QString absolute = QFileInfo(relative).absoluteFilePath();
    const QString url = office::fileUrl(relative);
    EXPECT_TRUE(url.startsWith("file:///"));
    EXPECT_FALSE(url.contains(' ') || url.contains('#') || url.contains('\\'));
    EXPECT_EQ(QUrl(url).toLocalFile(), absolute);

    struct Program {
        const char* name;
        int exitCode;
    };
    const struct {
        const char* what;
        std::vector<Program> present;
        bool opened;
        const char* started;  // the program expected to run, if any
        QStringList arguments;
    } cases[] = {
        {"nothing there", {}, false, nullptr, {}},
        {"spreadsheet program first", {{"soffice", 0}, {"gnumeric", 0}}, true, "gnumeric", {absolute}},
        {"Calc before Gnumeric", {{"gnumeric", 0}, {"localc", 0}}, true, "localc", {absolute}},
        {"the office suite with the URL", {{"libreoffice", 0}, {"xdg-open", 0}}, true, "libreoffice", {"--calc", url}},
        {"the desktop with the URL", {{"xdg-open", 0}}, true, "xdg-open", {url}},
        {"the desktop without a program for it", {{"xdg-open", 3}}, false, "xdg-open", {url}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exporttest::PrivatePath path;
        for (const Program& p : c.present) path.addProgram(p.name, p.exitCode);
        EXPECT_EQ(office::openWorkbook(relative), c.opened);
        if (c.started) {
            EXPECT_EQ(path.argumentsOf(c.started), c.arguments);
        }
        for (const Program& p : c.present) {
            if (!c.started || QString(p.name) != c.started) {
                EXPECT_FALSE(QFileInfo::exists(path.argumentsFile(p.name))) << p.name;
            }
        }
    }
}

TEST(OfficeLauncher, ADesktopHandlerStillRunningCountsAsOpenedWithoutHoldingTheScreen) {
    const QString file = exporttest::newFolder("slow") + "/balancete.xlsx";
    exporttest::PrivatePath path;
    path.addProgram("xdg-open", 0, 6);  // the handler runs in the foreground
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(office::openWorkbook(file));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(path.argumentsOf("xdg-open"), QStringList{office::fileUrl(file)});
}
