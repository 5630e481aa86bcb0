#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace quarvel {
namespace host {

// The window's file dialog, opening or saving a file under `directory` (or the file it
// names) with `filter`: Qt's own dialog, not the desktop's, in the language and number format
// the host has chosen (Qt's default locale), whatever the process's system locale. Its texts
// come from Qt's catalogue; the sizes and dates of its files, which Qt's file model writes in
// the system locale, are written in the dialog's locale. A child of `parent`; GUI thread only.
QFileDialog* makeFileDialog(QWidget* parent, const QString& title, const QString& directory,
                            const QString& filter, QFileDialog::AcceptMode mode);

// Opens makeFileDialog modally: the file chosen, or empty when the dialog was cancelled.
QString chooseFile(QWidget* parent, const QString& title, const QString& directory,
                   const QString& filter, QFileDialog::AcceptMode mode);

}  // namespace host
}  // namespace quarvel
