// The 3D view's geometry without OpenGL: poses as Qt transforms, checked against the pose
// library, and the camera's projection and mouse moves.

#include <QtTest>
#include <cmath>
#include <random>

#include "leak_check.h"
#include "quarvel/host/window/scene_geometry.h"
#include "robot_math/robot_math.h"

using namespace quarvel::host::scene;

Q_DECLARE_METATYPE(std::vector<double>)

class TestSceneGeometry : public QObject {
    Q_OBJECT

private slots:
    void poseTransformsAgreeWithThePoseLibrary();
    void shortPoseIsIdentity();
    void cameraProjectsCentreToMiddleAndKeepsZUp();
    void orbitPanZoom();
    void zoomStopsAtItsLimits();
    void labelSitsAboveTheBox_data();
    void labelSitsAboveTheBox();
};

void TestSceneGeometry::poseTransformsAgreeWithThePoseLibrary() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-3.1, 3.1), length(-1.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        const std::vector<double> pose = {length(rng), length(rng),    length(rng),
                                          angle(rng),  angle(rng) / 2, angle(rng)};
        const std::vector<double> local = {length(rng), length(rng), length(rng), 0, 0, 0};
        const auto expected = lumo::robot_math::pose_trans(pose, local);
        const QVector3D got =
            pointIn(pose, QVector3D(float(local[0]), float(local[1]), float(local[2])));
        for (int k = 0; k < 3; ++k) {
            QVERIFY2(std::abs(got[k] - expected[k]) < 1e-5, qPrintable(QString::number(i)));
        }
    }
}

void TestSceneGeometry::shortPoseIsIdentity() {
    QCOMPARE(matrixOf({1, 2, 3}), QMatrix4x4());
    QCOMPARE(rotationOf({}), QQuaternion());
}

void TestSceneGeometry::cameraProjectsCentreToMiddleAndKeepsZUp() {
    Camera camera;
    const QSize window(640, 480);
    QPointF pixel;
    QVERIFY(camera.project(camera.centre, window, pixel));
    QVERIFY(std::abs(pixel.x() - 320) < 0.5 && std::abs(pixel.y() - 240) < 0.5);
    // Higher in the world is higher on screen (smaller y).
    QPointF above;
    QVERIFY(camera.project(camera.centre + QVector3D(0, 0, 0.2f), window, above));
    QVERIFY(above.y() < pixel.y());
    // Behind the camera there is nothing to draw.
    QVERIFY(!camera.project(camera.eye + (camera.eye - camera.centre), window, pixel));
}

void TestSceneGeometry::orbitPanZoom() {
    Camera camera;
    const float distance = (camera.eye - camera.centre).length();
    camera.orbit(90, 0);
    QVERIFY(std::abs((camera.eye - camera.centre).length() - distance) < 1e-4f);
    camera.orbit(0, 500);  // stops short of the pole
    QVERIFY((camera.eye - camera.centre).normalized().z() < 0.999f);
    const QVector3D centre = camera.centre;
    camera.pan(0.1f, 0);
    QVERIFY((camera.centre - centre).length() > 0.01f);
    QVERIFY(std::abs((camera.eye - camera.centre).length() - distance) < 1e-4f);
    camera.zoom(0.5f);
    QVERIFY(std::abs((camera.eye - camera.centre).length() - distance / 2) < 1e-4f);
    camera.zoom(-1);  // refused
    QVERIFY(std::abs((camera.eye - camera.centre).length() - distance / 2) < 1e-4f);
}

void TestSceneGeometry::zoomStopsAtItsLimits() {
    // 150 wheel notches either way: the view stops at its nearest and farthest, looking at
    // the same centre from the same direction.
    for (const float notch : {1.1f, 0.9f}) {
        Camera camera;
        const QVector3D direction = (camera.eye - camera.centre).normalized();
        for (int i = 0; i < 150; ++i) camera.zoom(notch);
        const float expected = notch > 1 ? camera.maxDistance : camera.minDistance;
        QVERIFY(std::abs((camera.eye - camera.centre).length() - expected) < 1e-4f);
        QVERIFY(((camera.eye - camera.centre).normalized() - direction).length() < 1e-4f);
    }
    // From the farthest, the built-in arm's 0.85 m still spans a good part of the view.
    Camera far;
    far.zoom(100.0f);
    const QSize window(640, 480);
    QPointF a, b;
    QVERIFY(far.project(far.centre, window, a));
    QVERIFY(far.project(far.centre + QVector3D(0, 0, 0.85f), window, b));
    QVERIFY2(std::abs(a.y() - b.y()) > 40, qPrintable(QString::number(std::abs(a.y() - b.y()))));
}

void TestSceneGeometry::labelSitsAboveTheBox_data() {
    QTest::addColumn<std::vector<double>>("pose");
    QTest::addColumn<std::vector<double>>("size");
    QTest::addColumn<QVector3D>("expected");
    const double quarter = M_PI / 2;
    QTest::newRow("upright") << std::vector<double>{0.3, -0.3, 0.1, 0, 0, 0}
                             << std::vector<double>{0.2, 0.2, 0.2} << QVector3D(0.3f, -0.3f, 0.25f);
    // Laid on its side about x: its y extent now stands up.
    QTest::newRow("turned about x") << std::vector<double>{0, 0, 0, quarter, 0, 0}
                                    << std::vector<double>{0.1, 0.6, 0.2} << QVector3D(0, 0, 0.35f);
    // Tilted 45 degrees about y: the highest corner is half the diagonal of x-z above.
    QTest::newRow("tilted") << std::vector<double>{1, 2, 0.5, 0, M_PI / 4, 0}
                            << std::vector<double>{0.2, 0.4, 0.2}
                            << QVector3D(1, 2, 0.5f + float(0.1 * std::sqrt(2.0)) + 0.05f);
    QTest::newRow("faces entered in reverse")
        << std::vector<double>{0, 0, 1, 0, 0, 0} << std::vector<double>{-0.2, -0.2, -0.4}
        << QVector3D(0, 0, 1.25f);
    QTest::newRow("no size") << std::vector<double>{0, 0, 1, 0, 0, 0} << std::vector<double>{}
                             << QVector3D(0, 0, 1.05f);
}

void TestSceneGeometry::labelSitsAboveTheBox() {
    QFETCH(std::vector<double>, pose);
    QFETCH(std::vector<double>, size);
    QFETCH(QVector3D, expected);
    const QVector3D label = labelAbove(pose, size, 0.05f);
    QVERIFY2((label - expected).length() < 1e-5f,
             qPrintable(QString("%1 %2 %3").arg(label.x()).arg(label.y()).arg(label.z())));
}

QUARVEL_TEST_MAIN(TestSceneGeometry)
#include "test_scene_geometry.moc"
