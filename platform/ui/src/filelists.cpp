#include "ui/filelists.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QPointer>

namespace ui {

namespace {

// "Folder" and "Drive" come in the file dialog's words: Qt 6 asks for them
// under a context of its own that its catalogues do not carry yet.
class FileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QCoreApplication::translate("QFileDialog", "Drive");
        if (info.isDir()) return QCoreApplication::translate("QFileDialog", "Folder");
        if (!info.isFile()) return QFileIconProvider::type(info);
        return byName(info).comment();
    }
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::icon(info);
        const QMimeType mime = byName(info);
        return QIcon::fromTheme(mime.iconName(),
                                QIcon::fromTheme(mime.genericIconName(), QFileIconProvider::icon(File)));
    }
    using QFileIconProvider::icon;

private:
    QMimeType byName(const QFileInfo& info) const {
        return m_mime.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }
    QMimeDatabase m_mime;
};

FileTypes& fileTypes() {
    static FileTypes types;
    return types;
}

// A window is shown before anything in it is painted, so before any list
// in it asks for a type or an icon.
class Guard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            for (QFileSystemModel* model : watched->findChildren<QFileSystemModel*>())
                if (model->iconProvider() != &fileTypes()) model->setIconProvider(&fileTypes());
        return false;
    }
};

}  // namespace

void translateFileTypes(QFileDialog* dialog) {
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&fileTypes());
}

void guardFileLists(QObject* owner) {
    // Gone with its owner, and with it from the application's filters.
    static QPointer<Guard> guard;
    if (guard || !qApp) return;
    guard = new Guard(owner);
    qApp->installEventFilter(guard);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

}  // namespace ui
