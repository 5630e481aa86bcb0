// The window's file dialog under the offscreen platform: Qt's own dialog, in the host's
// chosen locale, its files' sizes and dates written in that locale whatever the process's
// system locale.

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "leak_check.h"
#include "quarvel/host/commands/host_translation.h"
#include "quarvel/host/window/file_dialog.h"

using namespace quarvel::host;

class TestFileDialog : public QObject {
    Q_OBJECT

private slots:
    void sizesAndDatesInTheHostsLocale_data();
    void sizesAndDatesInTheHostsLocale();
};

void TestFileDialog::sizesAndDatesInTheHostsLocale_data() {
    QTest::addColumn<QString>("locale");  // empty: the environment's
    QTest::addColumn<int>("bytes");
    QTest::newRow("environment, 100 bytes") << QString() << 100;
    QTest::newRow("zh_CN, 100 bytes") << "zh_CN" << 100;
    QTest::newRow("zh_CN, 1500 bytes") << "zh_CN" << 1500;
    // A decimal comma: the number format is the locale's too.
    QTest::newRow("de_DE, 1500 bytes") << "de_DE" << 1500;
}

void TestFileDialog::sizesAndDatesInTheHostsLocale() {
    QFETCH(QString, locale);
    QFETCH(int, bytes);
    std::unique_ptr<HostTranslation> translation;
    if (!locale.isEmpty()) translation = std::make_unique<HostTranslation>(locale.toStdString());
    const QLocale shown = locale.isEmpty() ? QLocale() : QLocale(locale);
    const QLocale system = QLocale::system();
    QTemporaryDir dir;
    const QString path = dir.filePath("cell.json");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, ' '));
    }
    QWidget parent;
    QFileDialog* dialog = makeFileDialog(&parent, "Open installation", dir.path(),
                                         "Installations (*.json)", QFileDialog::AcceptOpen);
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog->locale(), shown);
    // The process's locale is left as it was.
    QCOMPARE(QLocale::system(), system);
    dialog->show();
    auto* proxy = dialog->proxyModel();
    QVERIFY(proxy);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    QVERIFY(files);
    QModelIndex name;
    QTRY_VERIFY((name = proxy->mapFromSource(files->index(path))).isValid() &&
                !proxy->data(name.siblingAtColumn(3)).toString().isEmpty());
    const QFileInfo info(path);
    QCOMPARE(proxy->data(name.siblingAtColumn(1)).toString(), shown.formattedDataSize(bytes));
    QCOMPARE(proxy->data(name.siblingAtColumn(3)).toString(),
             shown.toString(info.lastModified(), QLocale::ShortFormat));
    dialog->reject();
}

QUARVEL_TEST_MAIN(TestFileDialog)
#include "test_file_dialog.moc"
