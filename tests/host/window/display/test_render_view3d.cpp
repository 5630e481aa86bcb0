// The 3D view drawn by Qt3D: a settled frame shows a zone's colour blended at the
// projected centre of its box and the background elsewhere, hidden and deleted zones are
// gone from the next frame, the marker sits on the current zone's frame, a zone's name shows
// above it, the TCP is a triad along its own axes, and the camera comes home. Needs an X
// server (the test command starts one); skipped without a display.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <Qt3DExtras/Qt3DWindow>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/window/pendant_window.h"
#include "quarvel/host/window/render_view3d.h"
#include "view_pixels.h"

using namespace quarvel::host;
using testfiles::cardTextPixels;
using testfiles::colourDistance;
using testfiles::nearestColour;

namespace {

// testfiles::redZoneDocument with the page's braking defaults.
std::shared_ptr<InstallationDocument> document() { return testfiles::redZoneDocument(); }

QColor at(const QImage& frame, RenderView3D& view, const QVector3D& world) {
    QPointF pixel;
    if (!view.camera().project(world, frame.size(), pixel)) return QColor();
    return frame.pixelColor(pixel.toPoint());
}

}  // namespace

class TestRenderView3D : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void zoneDrawnBlendedThenHiddenThenDeleted();
    void markerSitsOnTheCurrentZonesFrame();
    void homeKeyResetsTheCamera();
    void zoneDrawnWithItsEdges();
    void zoneNameShownAboveItsBox();
    void zoneNameReadsTheSameAtEveryDistance_data();
    void zoneNameReadsTheSameAtEveryDistance();
    void tcpDrawnAsATriadAlongItsAxes();
    void trailKeepsEvenlySpacedPointsWithinItsBound_data();
    void trailKeepsEvenlySpacedPointsWithinItsBound();
    void homeButtonResetsTheCamera();

private:
    std::unique_ptr<PendantWindow> window_;
};

void TestRenderView3D::initTestCase() {
    if (QGuiApplication::platformName() == "offscreen" || qgetenv("DISPLAY").isEmpty()) {
        QSKIP("the 3D view needs an X server");
    }
    window_ = std::make_unique<PendantWindow>(testfiles::loadedBundle(), document(), QString());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestRenderView3D::zoneDrawnBlendedThenHiddenThenDeleted() {
    RenderView3D& view = *window_->renderView();
    QImage frame = view.captureSettled();
    QVERIFY(!frame.isNull());
    const QColor background = view.background();
    QCOMPARE(colourDistance(frame.pixelColor(5, 5), background), 0.0);

    // Inside the box: the zone's colour (#FF6F61) over the background, a little of each.
    const QColor inside = at(frame, view, QVector3D(0.3f, -0.3f, 0.1f));
    const QColor zone(0xFF, 0x6F, 0x61);
    QVERIFY2(colourDistance(inside, background) > 20, qPrintable(inside.name()));
    QVERIFY2(colourDistance(inside, zone) < colourDistance(background, zone),
             qPrintable(inside.name()));
    QVERIFY(inside.red() > inside.blue());

    // Hidden: the next frame shows the background there again (beside a grid line, maybe).
    auto* eye = window_->findChild<QListWidget*>("lsw_markers")
                    ->itemWidget(window_->findChild<QListWidget*>("lsw_markers")->item(0))
                    ->findChild<QPushButton*>("pbn_visiable");
    QTest::mouseClick(eye, Qt::LeftButton);
    frame = view.captureSettled();
    QVERIFY(nearestColour(frame, view, QVector3D(0.3f, -0.3f, 0.1f), background) < 10);

    QTest::mouseClick(eye, Qt::LeftButton);
    frame = view.captureSettled();
    QVERIFY(colourDistance(at(frame, view, QVector3D(0.3f, -0.3f, 0.1f)), background) > 20);

    // Widened by typing a face: the box grows, its new part shows the colour.
    window_->findChild<QLineEdit*>("le_x_plus")->setText("800");
    frame = view.captureSettled();
    QVERIFY(colourDistance(at(frame, view, QVector3D(0.5f, -0.3f, 0.1f)), background) > 20);

    // Deleted: gone from the next frame.
    auto* list = window_->findChild<QListWidget*>("lsw_markers");
    QTest::mouseClick(list->itemWidget(list->item(0))->findChild<QPushButton*>("pbn_delete"),
                      Qt::LeftButton);
    QCoreApplication::processEvents();
    frame = view.captureSettled();
    QVERIFY(nearestColour(frame, view, QVector3D(0.3f, -0.3f, 0.1f), background) < 10);
}

void TestRenderView3D::markerSitsOnTheCurrentZonesFrame() {
    window_ = std::make_unique<PendantWindow>(testfiles::loadedBundle(), document(), QString());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    RenderView3D& view = *window_->renderView();
    QVERIFY(view.markers().count("QuarvelCoordinate"));
    const QImage frame = view.captureSettled();
    QVERIFY(!frame.isNull());
    // Along the marker's z axis, a little above the frame's origin: blue.
    const QColor axis = at(frame, view, QVector3D(-0.2f, -0.3f, 0.08f));
    QVERIFY2(axis.blue() > axis.red() + 40, qPrintable(axis.name()));
}

void TestRenderView3D::homeKeyResetsTheCamera() {
    RenderView3D& view = *window_->renderView();
    const scene::Camera home;
    view.camera().orbit(70, 20);
    view.camera().zoom(3.0f);
    view.applyCamera();
    QVERIFY((view.camera().eye - home.eye).length() > 0.5f);
    QTest::keyClick(view.window(), Qt::Key_Home);
    QCOMPARE(view.camera().eye, home.eye);
    QCOMPARE(view.camera().centre, home.centre);
    // The drawn view follows: the marker's axis is where the default view shows it.
    const QImage frame = view.captureSettled();
    const QColor axis = at(frame, view, QVector3D(-0.2f, -0.3f, 0.08f));
    QVERIFY2(axis.blue() > axis.red() + 40, qPrintable(axis.name()));
}

void TestRenderView3D::zoneDrawnWithItsEdges() {
    window_ = std::make_unique<PendantWindow>(testfiles::loadedBundle(), document(), QString());
    // Large enough that the edges facing the camera are more than a pixel wide outside the
    // translucent box, which blends over their inner half.
    window_->resize(1500, 1100);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    RenderView3D& view = *window_->renderView();
    const QImage frame = view.captureSettled();
    QVERIFY(!frame.isNull());
    // The zone (0.2 to 0.4, -0.4 to -0.2, 0 to 0.2): the midpoints of the edges facing the
    // camera show the edge colour, opaque; the middle of a face does not.
    const QColor edge = RenderView3D::edgeColour(QColor(0xFF, 0x6F, 0x61));
    for (const QVector3D& midpoint : {QVector3D(0.3f, -0.4f, 0.2f), QVector3D(0.4f, -0.3f, 0.2f),
                                      QVector3D(0.4f, -0.4f, 0.1f)}) {
        const double seen = nearestColour(frame, view, midpoint, edge);
        QVERIFY2(seen < 20, qPrintable(QString::number(seen)));
    }
    QVERIFY(colourDistance(at(frame, view, QVector3D(0.3f, -0.3f, 0.2f)), edge) > 60);
}

void TestRenderView3D::zoneNameShownAboveItsBox() {
    window_ = std::make_unique<PendantWindow>(testfiles::loadedBundle(), document(), QString());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    RenderView3D& view = *window_->renderView();
    // "Red" on its card above the box's top (z 0.2), at the box's centre.
    const QVector3D card = scene::labelAbove({0.3, -0.3, 0.1, 0, 0, 0}, {0.2, 0.2, 0.2}, 0.0f);
    QImage frame = view.captureSettled();
    QVERIFY(!frame.isNull());
    const int shown = cardTextPixels(frame, view, card, RenderView3D::kLabelClearance);
    QVERIFY2(shown >= 10, qPrintable(QString::number(shown)));

    // Hidden with its zone.
    auto* list = window_->findChild<QListWidget*>("lsw_markers");
    QTest::mouseClick(list->itemWidget(list->item(0))->findChild<QPushButton*>("pbn_visiable"),
                      Qt::LeftButton);
    frame = view.captureSettled();
    const int hidden = cardTextPixels(frame, view, card, RenderView3D::kLabelClearance);
    // Gone with its zone: what is left of the text's colour there is the arm behind the card.
    QVERIFY2(hidden * 10 < shown, qPrintable(QString("%1 of %2").arg(hidden).arg(shown)));
}

void TestRenderView3D::zoneNameReadsTheSameAtEveryDistance_data() {
    QTest::addColumn<float>("zoom");   // the camera's distance times this
    QTest::addColumn<float>("orbit");  // then turned about the vertical, degrees
    QTest::newRow("the default view") << 1.0f << 0.0f;
    QTest::newRow("zoomed out twice as far") << 2.0f << 0.0f;
    QTest::newRow("zoomed in") << 0.7f << 0.0f;
    QTest::newRow("from the other side") << 1.0f << 150.0f;
}

// A zone's name card keeps its size on the screen as the camera moves away or comes closer,
// and turns to face it: at the default view and as far as the camera goes, the name is
// about 25 px high, its text shown.
void TestRenderView3D::zoneNameReadsTheSameAtEveryDistance() {
    QFETCH(float, zoom);
    QFETCH(float, orbit);
    // A window of its own: the others' tests keep theirs as they left it.
    PendantWindow window(testfiles::loadedBundle(), document(), QString());
    window.resize(1280, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RenderView3D& view = *window.renderView();
    view.homeCamera();
    view.camera().zoom(zoom);
    view.camera().orbit(orbit, 0.0f);
    view.applyCamera();
    const QVector3D anchor = scene::labelAbove({0.3, -0.3, 0.1, 0, 0, 0}, {0.2, 0.2, 0.2}, 0.0f);
    const QImage frame = view.captureSettled();
    QVERIFY(!frame.isNull());
    const QVector3D centre = view.cardCentre(anchor, RenderView3D::kLabelClearance);
    const float half = RenderView3D::kCardHeight / 2 * view.cardScale(anchor);
    QPointF top, bottom;
    QVERIFY(view.camera().project(centre + QVector3D(0, 0, half), frame.size(), top));
    QVERIFY(view.camera().project(centre - QVector3D(0, 0, half), frame.size(), bottom));
    const double height = bottom.y() - top.y();
    QVERIFY2(height >= 20 && height <= 40,
             qPrintable(QString("%1 px in a %2 px view").arg(height).arg(frame.height())));
    const int text = cardTextPixels(frame, view, anchor, RenderView3D::kLabelClearance);
    QVERIFY2(text >= 40, qPrintable(QString::number(text)));
}

void TestRenderView3D::tcpDrawnAsATriadAlongItsAxes() {
    RenderView3D& view = *window_->renderView();
    const QColor red(230, 40, 40), blue(40, 90, 230);
    const float reach = RenderView3D::kTcpAxisLength * 0.7f;
    // In the open, in front of the zone; then turned over (rx = pi), its z axis pointing down.
    const QVector3D tcp(0.5f, -0.7f, 0.35f);
    view.setTcp({tcp.x(), tcp.y(), tcp.z(), 0, 0, 0}, false);
    QImage frame = view.captureSettled();
    QVERIFY(nearestColour(frame, view, tcp + QVector3D(reach, 0, 0), red) < 40);
    QVERIFY(nearestColour(frame, view, tcp + QVector3D(0, 0, reach), blue) < 40);
    QVERIFY(nearestColour(frame, view, tcp - QVector3D(0, 0, reach), blue) > 100);

    view.setTcp({tcp.x(), tcp.y(), tcp.z(), M_PI, 0, 0}, false);
    frame = view.captureSettled();
    QVERIFY(nearestColour(frame, view, tcp - QVector3D(0, 0, reach), blue) < 40);
    QVERIFY(nearestColour(frame, view, tcp + QVector3D(0, 0, reach), blue) > 100);
    view.clearTcp();
}

void TestRenderView3D::trailKeepsEvenlySpacedPointsWithinItsBound_data() {
    QTest::addColumn<int>("positions");
    QTest::addColumn<int>("stride");
    const int most = static_cast<int>(RenderView3D::kMostTrailPoints);
    QTest::newRow("a short run, every position") << 50 << 1;
    QTest::newRow("just full, every position") << most << 1;
    QTest::newRow("one more: thinned once") << most + 1 << 2;
    QTest::newRow("thinned once, the last not kept") << most + 2 << 2;
    QTest::newRow("thinned twice") << 3 * most << 4;
    QTest::newRow("a long run") << 8 * most << 8;
}

// A run of any length leaves at most kMostTrailPoints points and as many segments in the
// scene: every stride-th position from the first, and one more segment to the last position
// when that one is not kept, so the trail still reaches the TCP.
void TestRenderView3D::trailKeepsEvenlySpacedPointsWithinItsBound() {
    QFETCH(int, positions);
    QFETCH(int, stride);
    RenderView3D& view = *window_->renderView();
    view.clearTcp();
    // Along a circle, position i at angle i * 1e-4 rad: no two points coincide.
    const auto at = [](int i) -> std::vector<double> {
        const double a = i * 1e-4;
        return {0.4 + 0.2 * std::cos(a), 0.2 * std::sin(a), 0.3, 0, 0, 0};
    };
    for (int i = 0; i < positions; ++i) view.setTcp(at(i), true);
    const auto& trail = view.trail();
    QCOMPARE(view.trailStride(), static_cast<size_t>(stride));
    QVERIFY(trail.size() <= RenderView3D::kMostTrailPoints);
    const int kept = (positions - 1) / stride + 1;
    QCOMPARE(static_cast<int>(trail.size()), kept);
    for (int k = 0; k < kept; ++k) QCOMPARE(trail[k], at(k * stride));
    const bool lastKept = (positions - 1) % stride == 0;
    QCOMPARE(view.trailSegments(), trail.size() - 1 + (lastKept ? 0 : 1));
    QCOMPARE(view.tcp(), at(positions - 1));
    view.clearTcp();
    QCOMPARE(view.trailSegments(), size_t(0));
    QCOMPARE(view.trailStride(), size_t(1));
}

void TestRenderView3D::homeButtonResetsTheCamera() {
    RenderView3D& view = *window_->renderView();
    const scene::Camera home;
    view.camera().orbit(-50, 15);
    view.camera().pan(0.3f, 0.1f);
    view.camera().zoom(0.4f);
    view.applyCamera();
    QVERIFY((view.camera().eye - home.eye).length() > 0.5f);
    auto* button = view.widget()->findChild<QToolButton*>("pbn_view_home");
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(view.camera().eye, home.eye);
    QCOMPARE(view.camera().centre, home.centre);
}

int main(int argc, char** argv) {
    // Without an X server the test skips instead of failing to start.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestRenderView3D test;
    const int failed = QTest::qExec(&test, argc, argv);
    testfiles::checkLeaksNow();
    return failed;
}
#include "test_render_view3d.moc"
