#include "quarvel/host/window/file_dialog.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>

namespace quarvel {
namespace host {
namespace {

// The file model's columns that QFileSystemModel fills from the system locale.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// Writes the sizes and dates of the dialog's files in the dialog's locale. Qt's file model
// takes QLocale::system(), which only the environment of the process sets; the host chooses
// its language without touching it.
class LocaleFileModel : public QIdentityProxyModel {
public:
    LocaleFileModel(const QLocale& locale, QObject* parent)
        : QIdentityProxyModel(parent), locale_(locale) {}

    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole &&
            (index.column() == kSizeColumn || index.column() == kDateColumn)) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
                const QFileInfo info = files->fileInfo(mapToSource(index));
                if (index.column() == kDateColumn) {
                    return locale_.toString(info.lastModified(), QLocale::ShortFormat);
                }
                if (!info.isDir()) return locale_.formattedDataSize(info.size());
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QLocale locale_;
};

}  // namespace

QFileDialog* makeFileDialog(QWidget* parent, const QString& title, const QString& directory,
                            const QString& filter, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(parent, title, directory, filter);
    dialog->setObjectName("file_dialog");
    // Qt's own dialog, the one whose texts and locale the host controls.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setLocale(QLocale());
    dialog->setProxyModel(new LocaleFileModel(QLocale(), dialog));
    return dialog;
}

QString chooseFile(QWidget* parent, const QString& title, const QString& directory,
                   const QString& filter, QFileDialog::AcceptMode mode) {
    // Guarded: a parent that goes while the dialog is open takes the dialog along.
    QPointer<QFileDialog> dialog = makeFileDialog(parent, title, directory, filter, mode);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    QString chosen;
    if (dialog && accepted && !dialog->selectedFiles().isEmpty()) {
        chosen = dialog->selectedFiles().first();
    }
    delete dialog.data();
    return chosen;
}

}  // namespace host
}  // namespace quarvel
