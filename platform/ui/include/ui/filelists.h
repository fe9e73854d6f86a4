// The file lists of this process: file dialogs, and the file completers of
// Qt's own dialogs (the print dialog's output file), name a file's type and
// icon from its name alone.
//
// Qt would open each listed file to tell its type from its contents, and
// closing a file drops every lock this process holds on it: POSIX locks
// belong to the process, not to the descriptor. Listing the folder of an
// open database file (its -wal and -shm beside it) let another program
// believe it was the database's last user, check the write-ahead log into
// the file and delete it, after which this process went on writing into a
// deleted log that nobody else reads.
#pragma once

class QFileDialog;
class QObject;

namespace ui {

// Types and icons by name, in the words of Qt's file dialog, on `dialog`.
void translateFileTypes(QFileDialog* dialog);

// From now on, and until `owner` goes, every window of the process that
// shows a file list names its files by name, and file dialogs are Qt's own:
// a platform's native dialog lists files where this process cannot govern how.
void guardFileLists(QObject* owner);

}  // namespace ui
