// The numeric keypad under the offscreen platform, on a face of the real bundle's page (±10 m,
// shown in millimetres): text typed on a physical keyboard, pasted or dropped, on the field or
// on the open keypad, is shown exactly as given; a character the keypad has no key for refuses
// the whole text with its reason, and nothing is stored that the operator did not see.

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "cell_installation.h"
#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/keypad_dialog.h"
#include "quarvel/host/window/pendant_window.h"

using namespace quarvel::host;

namespace {

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keys typed on a physical keyboard, one character each, as its layout gives them ("−" and
// "١" too, which QTest's own key clicks cannot type).
void type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

// Text dragged from another program and dropped on `widget`.
void drop(QWidget* widget, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &dropped);
}

const QString kComma = "',' is not a key of this keypad: use '.'";
const QString kExponent = "'e' is not a key of this keypad: enter the number in full";
const QString kMinus =
    QString::fromUtf8("'-' is not a key of this keypad: use '±' to change the sign.");
const QString kPoint = "A number has one '.'";
const QString kSpace = "A space is not a key of this keypad.";

}  // namespace

class TestNumericKeypad : public QObject {
    Q_OBJECT

private slots:
    void init();
    void keypadShowsWhatWasEnteredAndStoresOnlyThat_data();
    void keypadShowsWhatWasEnteredAndStoresOnlyThat();
    void keypadKeysStillBuildANumber_data();
    void keypadKeysStillBuildANumber();

private:
    std::unique_ptr<PendantWindow> openWindow() {
        const QString path = dir_->filePath("installation.json");
        auto window = std::make_unique<PendantWindow>(
            testfiles::loadedBundle(),
            std::make_shared<InstallationDocument>(InstallationDocument::load(path.toStdString())),
            path);
        window->show();
        settle();
        return window;
    }
    static double storedXPlus(PendantWindow& window) {
        const auto cubes =
            nlohmann::json::parse(window.installation()->dataModel->get("cubes", ""));
        return cubes[0]["x_plus"].get<double>();
    }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestNumericKeypad::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    std::ofstream(dir_->filePath("installation.json").toStdString())
        << testfiles::cellInstallation();
}

void TestNumericKeypad::keypadShowsWhatWasEnteredAndStoresOnlyThat_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("stored");  // mm; empty: nothing stored
    QTest::addColumn<QString>("reason");  // how the refusal begins; empty: accepted
    struct Case {
        const char* name;
        QString input;
        QString stored;
        QString reason;
    };
    const QList<Case> cases = {
        {"decimal comma", "1,5", "", kComma},
        {"comma and point", "1,250.5", "", kComma},
        {"exponent", "12.5e3", "", kExponent},
        {"large exponent", "1e308", "", kExponent},
        {"negative exponent", "1e-3", "", kExponent},
        {"capital exponent", "1E3", "", "'E' is not a key of this keypad"},
        {"second point", "1.2.3", "", kPoint},
        {"hexadecimal", "0x1A", "", "'x' is not a key of this keypad."},
        {"letters", "abc", "", "'a' is not a key of this keypad."},
        {"nan", "nan", "", "'n' is not a key of this keypad."},
        {"leading space", " 12", "", kSpace},
        {"trailing space", "12 ", "", kSpace},
        {"space inside", "1 2", "", kSpace},
        {"minus after digits", "5-", "", kMinus},
        {"minus inside", "12-3", "", kMinus},
        {"two minus signs", "--5", "", kMinus},
        {"plus sign", "+5", "", "'+' is not a key of this keypad."},
        {"minus sign character", QString::fromUtf8("−5"), "",
         QString::fromUtf8("'−' is not a key of this keypad.")},
        {"arabic-indic digit", QString::fromUtf8("١٢"), "",
         QString::fromUtf8("'١' is not a key of this keypad.")},
        {"negative", "-5", "-5", ""},
        {"decimal", "12.5", "12.5", ""},
        {"point first", ".5", "0.5", ""},
        {"integer", "250", "250", ""},
        {"beyond ten metres", "10001", "", "Error: The value is between -99.99 and 10000 mm."},
    };
    // On the field (the keypad opens with the input) and on the keypad opened by a tap
    // (the input takes the place of the selected value).
    for (const char* how :
         {"typed on the field", "pasted on the field", "dropped on the field",
          "typed on the keypad", "pasted on the keypad", "dropped on the keypad"}) {
        for (const Case& c : cases) {
            QTest::addRow("%s, %s", how, c.name) << how << c.input << c.stored << c.reason;
        }
    }
    // Pasted text may hold what no key gives: a line's end, a tab.
    QTest::newRow("pasted on the field, line end")
        << "pasted on the field"
        << "12\n"
        << ""
        << "An invisible character (U+000A) is not a key of this keypad.";
    QTest::newRow("dropped on the keypad, tab")
        << "dropped on the keypad"
        << "1\t2"
        << ""
        << "An invisible character (U+0009) is not a key of this keypad.";
}

void TestNumericKeypad::keypadShowsWhatWasEnteredAndStoresOnlyThat() {
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, stored);
    QFETCH(QString, reason);
    auto window = openWindow();
    auto* field = window->findChild<QLineEdit*>("le_x_plus");
    QVERIFY(field);
    QCOMPARE(storedXPlus(*window), 0.1);

    QWidget* target = field;
    if (how.endsWith("on the keypad")) {
        QTest::mouseClick(field, Qt::LeftButton);
        settle();
        QVERIFY(window->keyboards()->current());
        QVERIFY(window->keyboards()->current()->isValueSelected());
        target = window->keyboards()->current()->findChild<QLineEdit*>("keypad_entry");
    } else {
        field->setFocus();
    }
    if (how.startsWith("typed")) {
        type(target, input);
    } else if (how.startsWith("pasted")) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
    } else {
        drop(target, input);
    }
    settle();
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad);
    // Shown exactly as given.
    QCOMPARE(keypad->text(), input);
    QCOMPARE(keypad->okButton()->isEnabled(), reason.isEmpty());
    if (reason.isEmpty()) {
        QCOMPARE(keypad->message(), QString());
    } else {
        QVERIFY2(keypad->message().startsWith(reason), qPrintable(keypad->message()));
    }
    // Return, then OK: a refused text goes nowhere.
    QTest::keyClick(keypad->findChild<QLineEdit*>("keypad_entry"), Qt::Key_Return);
    settle();
    if (window->keyboards()->current()) {
        QTest::mouseClick(keypad->okButton(), Qt::LeftButton);
        settle();
    }
    if (stored.isEmpty()) {
        QVERIFY(window->keyboards()->current());
        QCOMPARE(storedXPlus(*window), 0.1);
        QCOMPARE(field->text(), QString("100"));
        QVERIFY(!window->isWindowModified());
    } else {
        QVERIFY(!window->keyboards()->current());
        QVERIFY(std::abs(storedXPlus(*window) - stored.toDouble() / 1000.0) < 1e-15);
        QCOMPARE(field->text().toDouble(), stored.toDouble());
    }
}

void TestNumericKeypad::keypadKeysStillBuildANumber_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("accepted");
    const QString sign = QString::fromUtf8("±"), back = QString::fromUtf8("⌫");
    QTest::newRow("sign key in front of digits") << QStringList{"5", sign} << "-5" << true;
    QTest::newRow("sign key twice") << QStringList{"5", sign, sign} << "5" << true;
    QTest::newRow("backspace removes a refused character")
        << QStringList{"typed:1,", back, ".", "5"} << "1.5" << true;
    QTest::newRow("digits after a refused character keep it")
        << QStringList{"typed:1,", "5"} << "1,5" << false;
    QTest::newRow("sign key on a refused minus") << QStringList{"typed:5-", sign} << "-5-" << false;
    QTest::newRow("clear after a refused text")
        << QStringList{"typed:1e3", "C", "7"} << "7" << true;
}

// The keypad's own keys: a character typed on a physical keyboard joins the text as it is,
// and the keys go on from there.
void TestNumericKeypad::keypadKeysStillBuildANumber() {
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    QFETCH(bool, accepted);
    auto window = openWindow();
    QTest::mouseClick(window->findChild<QLineEdit*>("le_x_plus"), Qt::LeftButton);
    settle();
    KeypadDialog* keypad = window->keyboards()->current();
    QVERIFY(keypad);
    for (const QString& key : keys) {
        if (key.startsWith("typed:")) {
            QTest::keyClicks(keypad->findChild<QLineEdit*>("keypad_entry"), key.mid(6));
        } else {
            QVERIFY2(keypad->key(key), qPrintable(key));
            QTest::mouseClick(keypad->key(key), Qt::LeftButton);
        }
    }
    QCOMPARE(keypad->text(), shown);
    QCOMPARE(keypad->okButton()->isEnabled(), accepted);
}

QUARVEL_TEST_MAIN(TestNumericKeypad)
#include "test_numeric_keypad.moc"
