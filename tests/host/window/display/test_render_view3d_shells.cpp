// The 3D view's slow-down shells and failed-zone outlines as drawn by Qt3D, through the real
// window and the real node page: a zone's shell shows in front of its faces at the braking
// distance, moves out when the deceleration is lowered on the page, follows a face typed on
// the page, and is gone when View > Slow-down shells is switched off; a failed zone's outline
// is red at its edges with its cause beside it, and gone after an empty list. Needs an X
// server (the test command starts one); skipped without a display.

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <Qt3DExtras/Qt3DWindow>
#include <QtTest>
#include <cmath>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "quarvel/host/window/slow_down_shells.h"
#include "quarvel/host/window/zone_check_dialog.h"
#include "quarvel/host/window/zone_verdicts.h"
#include "view_pixels.h"

using namespace quarvel::host;
using testfiles::cardTextPixels;
using testfiles::colourDistance;
using testfiles::nearestColour;

namespace {

// Zone "Red" (colour 3), 0.2 m each way, centred at (0.3, -0.3, 0.1) on its frame "Table",
// with nothing else near it, and the robot braking at 20 m/s² after 10 ms with a 10 mm margin:
// at the robot's 1.5 m/s its shell lies 81.25 mm out.
std::shared_ptr<InstallationDocument> document() {
    return testfiles::redZoneDocument(
        R"({"braking_acc":20,"delay_compensation":0.01,"distance_margin":0.01})");
}

// Where the shell of the box 0.2 to 0.4, -0.4 to -0.2, 0 to 0.2 has a line `d` out in front
// of a face: the middle of the top side of the face's rectangle pushed out by d.
QVector3D inFrontOfFace(const QString& face, double d) {
    const float out = static_cast<float>(d);
    if (face == "+x") return {0.4f + out, -0.3f, 0.2f};
    if (face == "-y") return {0.3f, -0.4f - out, 0.2f};
    // +z: the middle of the top face's side towards +x (the box and its name card lie behind
    // the side towards -y, as the camera sees it).
    return {0.4f, -0.3f, 0.2f + out};
}

// Keeps a frame as a picture when QUARVEL_PICTURE_DIR names a directory.
void keepPicture(const QImage& frame, const QString& name) {
    const QString dir = qEnvironmentVariable("QUARVEL_PICTURE_DIR");
    if (!dir.isEmpty()) QVERIFY(frame.save(QDir(dir).filePath(name), "PNG"));
}

constexpr double kSpeed = 1.5;
const QColor kZone(0xFF, 0x6F, 0x61);

// Red's box: the middles of its edges towards the camera, just outside the zone's own, where
// a failed zone's outline runs.
std::vector<QVector3D> failedEdges() {
    const float out = 0.1f + RenderView3D::kFailedGap;
    return {{0.3f, -0.3f - out, 0.1f + out},
            {0.3f + out, -0.3f, 0.1f + out},
            {0.3f + out, -0.3f - out, 0.1f}};
}

}  // namespace

class TestRenderView3DShells : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void shellSeenAtTheBrakingDistanceInFrontOfAFace_data();
    void shellSeenAtTheBrakingDistanceInFrontOfAFace();
    void shellMovesOutWhenTheDecelerationIsLowered();
    void shellFollowsAFaceTypedOnThePage();
    void shellsGoneWhenSwitchedOff();
    void failedZoneRedAtItsEdgesUntilAnEmptyList();
    void failedCheckOutlinesTheZoneRedUntilAChange();

private:
    RenderView3D& view() { return *window_->renderView(); }
    QAction* toggle() { return window_->findChild<QAction*>("view_slow_down_shells"); }
    QLineEdit* field(const char* name) { return window_->findChild<QLineEdit*>(name); }
    std::unique_ptr<PendantWindow> window_;
};

void TestRenderView3DShells::initTestCase() {
    if (QGuiApplication::platformName() == "offscreen" || qgetenv("DISPLAY").isEmpty()) {
        QSKIP("the 3D view needs an X server");
    }
    window_ = std::make_unique<PendantWindow>(testfiles::loadedBundle(), document(), QString());
    // Large, so that a line one pixel wide is well clear of the box's own edges.
    window_->resize(1500, 1200);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Off at first: the view as it was without them.
    QVERIFY(toggle());
    QVERIFY(toggle()->isCheckable());
    QVERIFY(!toggle()->isChecked());
    QVERIFY(!view().slowDownShellsShown());
    QCOMPARE(view().slowDownShellsDrawn(), size_t(0));
}

// Each case starts with the shells off, as the window starts.
void TestRenderView3DShells::init() { toggle()->setChecked(false); }

void TestRenderView3DShells::cleanupTestCase() { window_.reset(); }

void TestRenderView3DShells::shellSeenAtTheBrakingDistanceInFrontOfAFace_data() {
    QTest::addColumn<QString>("face");
    QTest::newRow("+x, towards the camera's right") << "+x";
    QTest::newRow("-y, facing the camera") << "-y";
    QTest::newRow("+z, on top") << "+z";
}

void TestRenderView3DShells::shellSeenAtTheBrakingDistanceInFrontOfAFace() {
    QFETCH(QString, face);
    const double d = slowDownDistance(kSpeed, 20.0, 0.01, 0.01);
    QVERIFY(std::abs(d - 0.08125) < 1e-12);
    const QColor shell = view().shellColour(kZone);

    // Before it is switched on: nothing of the shell's colour there.
    QImage frame = view().captureSettled();
    QVERIFY(!frame.isNull());
    QVERIFY(nearestColour(frame, view(), inFrontOfFace(face, d), shell) > 40);

    toggle()->setChecked(true);
    QVERIFY(view().slowDownShellsShown());
    QCOMPARE(window_->slowDownShells()->speed(), kSpeed);
    QCOMPARE(view().slowDownDistances().size(), size_t(1));
    QVERIFY(std::abs(view().slowDownDistances().at("Red") - d) < 1e-12);
    QCOMPARE(view().slowDownShellsDrawn(), size_t(1));
    frame = view().captureSettled();
    const double seen = nearestColour(frame, view(), inFrontOfFace(face, d), shell);
    QVERIFY2(seen < 25, qPrintable(QString::number(seen)));
    // Half the distance out, between the box and the shell: no line.
    QVERIFY(nearestColour(frame, view(), inFrontOfFace(face, d / 2), shell) > 40);
    toggle()->setChecked(false);
}

void TestRenderView3DShells::shellMovesOutWhenTheDecelerationIsLowered() {
    toggle()->setChecked(true);
    const QColor shell = view().shellColour(kZone);
    const double before = slowDownDistance(kSpeed, 20.0, 0.01, 0.01);
    const double after = slowDownDistance(kSpeed, 5.0, 0.01, 0.01);  // 250 mm
    QImage frame = view().captureSettled();
    QVERIFY(nearestColour(frame, view(), inFrontOfFace("-y", before), shell) < 25);
    QVERIFY(nearestColour(frame, view(), inFrontOfFace("-y", after), shell) > 40);

    // Typed on the page, in mm/s² as it shows: the node stores it and writes it in its script.
    QLineEdit* deceleration = field("le_braking_acc");
    QVERIFY(deceleration && deceleration->isVisible());
    deceleration->setText("5000");
    QTRY_VERIFY(std::abs(view().slowDownDistances().at("Red") - after) < 1e-12);
    frame = view().captureSettled();
    keepPicture(frame, "view3d_slow_down_shell.png");
    const double seen = nearestColour(frame, view(), inFrontOfFace("-y", after), shell);
    QVERIFY2(seen < 25, qPrintable(QString::number(seen)));
    QVERIFY(nearestColour(frame, view(), inFrontOfFace("-y", before), shell) > 40);

    deceleration->setText("20000");
    QTRY_VERIFY(std::abs(view().slowDownDistances().at("Red") - before) < 1e-12);
    toggle()->setChecked(false);
}

void TestRenderView3DShells::shellFollowsAFaceTypedOnThePage() {
    toggle()->setChecked(true);
    const QColor shell = view().shellColour(kZone);
    const double d = slowDownDistance(kSpeed, 20.0, 0.01, 0.01);
    // x_plus from 600 to 700 mm on Table (at x -0.2): the box's +x face from 0.4 to 0.5 m.
    QLineEdit* face = field("le_x_plus");
    QVERIFY(face);
    const QString was = face->text();
    // In front of the -y face, where the box will reach: before, the shell's rounded edge
    // passes further in there.
    const QVector3D front(0.45f, -0.4f - static_cast<float>(d), 0.2f);
    QImage frame = view().captureSettled();
    QVERIFY(nearestColour(frame, view(), front, shell) > 40);
    face->setText("700");
    frame = view().captureSettled();
    // The side of the +x face's rectangle, in the middle of the box grown to 0.2 .. 0.5 in x.
    const QVector3D moved(0.5f + static_cast<float>(d), -0.3f, 0.2f);
    double seen = nearestColour(frame, view(), moved, shell);
    QVERIFY2(seen < 25, qPrintable(QString::number(seen)));
    seen = nearestColour(frame, view(), front, shell);
    QVERIFY2(seen < 25, qPrintable(QString::number(seen)));

    face->setText(was);
    frame = view().captureSettled();
    seen = nearestColour(frame, view(), inFrontOfFace("+x", d), shell);
    QVERIFY2(seen < 25, qPrintable(QString::number(seen)));
    toggle()->setChecked(false);
}

void TestRenderView3DShells::shellsGoneWhenSwitchedOff() {
    const double d = slowDownDistance(kSpeed, 20.0, 0.01, 0.01);
    const QColor shell = view().shellColour(kZone);
    toggle()->trigger();
    QVERIFY(toggle()->isChecked());
    QImage frame = view().captureSettled();
    QVERIFY(nearestColour(frame, view(), inFrontOfFace("-y", d), shell) < 25);

    toggle()->trigger();
    QVERIFY(!toggle()->isChecked());
    QVERIFY(!view().slowDownShellsShown());
    QCOMPARE(view().slowDownShellsDrawn(), size_t(0));
    frame = view().captureSettled();
    for (const QString face : {"+x", "-y", "+z"}) {
        QVERIFY2(nearestColour(frame, view(), inFrontOfFace(face, d), shell) > 40,
                 qPrintable(face));
    }
    // The zone is drawn as before.
    QVERIFY(view().boxes().count("Red"));
}

void TestRenderView3DShells::failedZoneRedAtItsEdgesUntilAnEmptyList() {
    const QColor red = RenderView3D::failedColour();
    const std::vector<double> pose{0.3, -0.3, 0.1, 0, 0, 0};
    const std::vector<double> size{0.2, 0.2, 0.2};
    const std::vector<QVector3D> edges = failedEdges();
    const QVector3D card = scene::labelAbove(pose, size, 0.0f);
    QImage frame = view().captureSettled();
    for (const QVector3D& edge : edges) QVERIFY(nearestColour(frame, view(), edge, red) > 100);
    const int cardBefore = cardTextPixels(frame, view(), card, RenderView3D::kFailedLabelClearance);

    view().setFailedZones({{pose, size, QStringLiteral("braking")}});
    QCOMPARE(view().failedZones().size(), size_t(1));
    frame = view().captureSettled();
    keepPicture(frame, "view3d_failed_zone.png");
    for (const QVector3D& edge : edges) {
        const double seen = nearestColour(frame, view(), edge, red);
        QVERIFY2(seen < 40, qPrintable(QString::number(seen)));
    }
    // Its cause on a card above the zone's own name.
    const int cardShown = cardTextPixels(frame, view(), card, RenderView3D::kFailedLabelClearance);
    QVERIFY2(cardShown >= cardBefore + 10, qPrintable(QString::number(cardShown)));

    view().setFailedZones({});
    QVERIFY(view().failedZones().empty());
    frame = view().captureSettled();
    for (const QVector3D& edge : edges) QVERIFY(nearestColour(frame, view(), edge, red) > 100);
    QVERIFY(cardTextPixels(frame, view(), card, RenderView3D::kFailedLabelClearance) <=
            cardBefore + 2);
}

// Through the window: the zone check of a robot that brakes at a twentieth of what the
// monitor plans with fails Red, whose box is then outlined in red until a face changes.
void TestRenderView3DShells::failedCheckOutlinesTheZoneRedUntilAChange() {
    const QColor red = RenderView3D::failedColour();
    ZoneCheckDialog* dialog = window_->showZoneCheck();
    QVERIFY(dialog);
    dialog->editor(ZoneCheckDialog::Deceleration)->setText("1000");  // mm/s²
    dialog->approaches()->setText("50");
    QSignalSpy finished(dialog, &ZoneCheckDialog::checkFinished);
    dialog->start();
    QVERIFY(finished.wait(300000));
    QVERIFY(!dialog->report().holds());
    dialog->close();
    QCOMPARE(window_->verdicts()->failed().size(), size_t(1));
    QCOMPARE(view().failedZones().size(), size_t(1));
    QImage frame = view().captureSettled();
    keepPicture(frame, "view3d_failed_check.png");
    for (const QVector3D& edge : failedEdges()) {
        const double seen = nearestColour(frame, view(), edge, red);
        QVERIFY2(seen < 40, qPrintable(QString::number(seen)));
    }

    // A face typed on the page: the verdict was for another box.
    QLineEdit* face = field("le_x_plus");
    const QString was = face->text();
    face->setText("610");
    QTRY_VERIFY(view().failedZones().empty());
    frame = view().captureSettled();
    for (const QVector3D& edge : failedEdges())
        QVERIFY(nearestColour(frame, view(), edge, red) > 100);
    face->setText(was);
}

int main(int argc, char** argv) {
    // Without an X server the test skips instead of failing to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestRenderView3DShells test;
    const int failed = QTest::qExec(&test, argc, argv);
    testfiles::checkLeaksNow();
    return failed;
}
#include "test_render_view3d_shells.moc"
