// The 3D view drawn by Qt3D: a settled frame shows a zone's colour blended at the
// projected centre of its box and the background elsewhere, hidden and deleted zones are
// gone from the next frame, and the marker sits on the current zone's frame. Needs an X
// server (the test command starts one); skipped without a display.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <Qt3DExtras/Qt3DWindow>
#include <QtTest>
#include <fstream>

#include "gui/pendant_window.h"
#include "gui/render_view3d.h"
#include "installation_document.h"
#include "leak_check.h"
#include "loaded_bundle.h"

using namespace quarvel::host;

namespace {

// Zone "Red" (colour 3), 0.2 m each way, centred at (0.3, -0.3, 0.1) with nothing else
// near it: its frame "Table" lies half a metre behind it, at (-0.2, -0.3, 0).
std::shared_ptr<InstallationDocument> document() {
    const nlohmann::json red = {
        {"name", "Red"},    {"feature_name", "Table"}, {"pose", {0.3, -0.3, 0.1, 0, 0, 0}},
        {"x_plus", 0.6},    {"x_minus", 0.4},          {"y_plus", 0.1},
        {"y_minus", -0.1},  {"z_plus", 0.2},           {"z_minus", 0.0},
        {"disable", false}, {"visible", true},         {"color_idx", 3},
        {"speed", 0.2}};
    auto doc = std::make_shared<InstallationDocument>();
    doc->features = {FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}},
                     FeatureSpec{"Table", {-0.2, -0.3, 0.0, 0, 0, 0}}};
    doc->nodes["Reduce"]["cubes"] = nlohmann::json::array({red}).dump();
    return doc;
}

QColor at(const QImage& frame, RenderView3D& view, const QVector3D& world) {
    QPointF pixel;
    if (!view.camera().project(world, frame.size(), pixel)) return QColor();
    return frame.pixelColor(pixel.toPoint());
}

double distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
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
    QCOMPARE(distance(frame.pixelColor(5, 5), background), 0.0);

    // Inside the box: the zone's colour (#FF6F61) over the background, a little of each.
    const QColor inside = at(frame, view, QVector3D(0.3f, -0.3f, 0.1f));
    const QColor zone(0xFF, 0x6F, 0x61);
    QVERIFY2(distance(inside, background) > 20, qPrintable(inside.name()));
    QVERIFY2(distance(inside, zone) < distance(background, zone), qPrintable(inside.name()));
    QVERIFY(inside.red() > inside.blue());

    // Hidden: the next frame shows the background there again.
    auto* eye = window_->findChild<QListWidget*>("lsw_markers")
                    ->itemWidget(window_->findChild<QListWidget*>("lsw_markers")->item(0))
                    ->findChild<QPushButton*>("pbn_visiable");
    QTest::mouseClick(eye, Qt::LeftButton);
    frame = view.captureSettled();
    QVERIFY(distance(at(frame, view, QVector3D(0.3f, -0.3f, 0.1f)), background) < 10);

    QTest::mouseClick(eye, Qt::LeftButton);
    frame = view.captureSettled();
    QVERIFY(distance(at(frame, view, QVector3D(0.3f, -0.3f, 0.1f)), background) > 20);

    // Widened by typing a face: the box grows, its new part shows the colour.
    window_->findChild<QLineEdit*>("le_x_plus")->setText("800");
    frame = view.captureSettled();
    QVERIFY(distance(at(frame, view, QVector3D(0.5f, -0.3f, 0.1f)), background) > 20);

    // Deleted: gone from the next frame.
    auto* list = window_->findChild<QListWidget*>("lsw_markers");
    QTest::mouseClick(list->itemWidget(list->item(0))->findChild<QPushButton*>("pbn_delete"),
                      Qt::LeftButton);
    QCoreApplication::processEvents();
    frame = view.captureSettled();
    QVERIFY(distance(at(frame, view, QVector3D(0.3f, -0.3f, 0.1f)), background) < 10);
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
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    RenderView3D& view = *window_->renderView();
    const QImage frame = view.captureSettled();
    QVERIFY(!frame.isNull());
    // The zone (0.2 to 0.4, -0.4 to -0.2, 0 to 0.2): the midpoints of the edges facing the
    // camera show the edge colour, opaque; the middle of a face does not.
    const QColor edge = RenderView3D::edgeColour(QColor(0xFF, 0x6F, 0x61));
    const auto closest = [&](const QVector3D& world) {
        QPointF pixel;
        QColor best;
        if (!view.camera().project(world, frame.size(), pixel)) return best;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor c = frame.pixelColor(pixel.toPoint() + QPoint(dx, dy));
                if (!best.isValid() || distance(c, edge) < distance(best, edge)) best = c;
            }
        }
        return best;
    };
    for (const QVector3D& midpoint : {QVector3D(0.3f, -0.4f, 0.2f), QVector3D(0.4f, -0.3f, 0.2f),
                                      QVector3D(0.4f, -0.4f, 0.1f)}) {
        const QColor seen = closest(midpoint);
        QVERIFY2(distance(seen, edge) < 20, qPrintable(seen.name()));
    }
    QVERIFY(distance(at(frame, view, QVector3D(0.3f, -0.3f, 0.2f)), edge) > 60);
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
