// A program run on the controller simulator behind the real bundle's page: the maximum the
// page reads on the GUI thread while the worker runs the script is the GUI thread's own copy,
// and it follows the script's set-points in their order, also across unit switches that make
// the page read it again mid-run.

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "leak_check.h"
#include "loaded_bundle.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/simulation/program_simulation.h"
#include "quarvel/host/window/keypad_dialog.h"

using namespace quarvel;
using namespace quarvel::host;

namespace {

QString sourceDir() { return qEnvironmentVariable("QUARVEL_SOURCE_DIR"); }

}  // namespace

class TestProgramSimulation : public QObject {
    Q_OBJECT

private slots:
    void maximumReadOnTheGuiThreadFollowsTheScript_data();
    void maximumReadOnTheGuiThreadFollowsTheScript();
};

void TestProgramSimulation::maximumReadOnTheGuiThreadFollowsTheScript_data() {
    QTest::addColumn<bool>("switchUnits");
    QTest::newRow("reads only") << false;
    QTest::newRow("unit switched at every set-point") << true;
}

void TestProgramSimulation::maximumReadOnTheGuiThreadFollowsTheScript() {
    QFETCH(bool, switchUnits);
    const std::string installationPath =
        (sourceDir() + "/examples/approach_installation.json").toStdString();
    auto document =
        std::make_shared<InstallationDocument>(InstallationDocument::load(installationPath));
    auto keyboards = std::make_shared<PendantKeyboardManager>();
    auto installation = testfiles::loadedBundle().open(document, HostServices{nullptr, keyboards});
    installation->container->show();
    installation->node->openView();
    auto* braking = installation->container->findChild<QLabel*>("lbl_braking_distance");
    QVERIFY(braking != nullptr);

    controller::Program program =
        controller::loadProgram((sourceDir() + "/examples/approach.json").toStdString());
    const double programMaximum = program.maxLinearVelocity;
    std::shared_ptr<HostMotionControl> motion = installation->motion;
    ProgramSimulation simulation(program, installation->generateScript().text(), motion,
                                 installation->robotProxy);

    // Every value the GUI thread reads is the program's maximum or one the script set before.
    std::vector<double> followed;
    QStringList wrong;
    auto readable = [&](double value) {
        return value == programMaximum ||
               std::find(followed.begin(), followed.end(), value) != followed.end();
    };
    connect(&simulation, &ProgramSimulation::maximumChanged, this, [&](double velocity) {
        followed.push_back(velocity);
        if (motion->getTcpMaxLinearVelocity() != velocity) {
            wrong << QString("after %1 m/s the motion control read %2 m/s")
                         .arg(velocity)
                         .arg(motion->getTcpMaxLinearVelocity());
        }
        if (switchUnits) {
            // The window's unit switch: the page is opened again and reads the maximum.
            document->unit = 1 - document->unit;
            installation->node->closeView();
            installation->node->openView();
            const bool inches = document->unit == 1;
            const QString shown =
                QString("From %1 %2 ")
                    .arg(QString::number(velocity * (inches ? 1 / 0.0254 : 1000.0), 'f',
                                         inches ? 1 : 0),
                         inches ? "in/s" : "mm/s");
            if (!braking->text().startsWith(shown)) {
                wrong << QString("after %1 m/s the page shows \"%2\"")
                             .arg(velocity)
                             .arg(braking->text());
            }
        }
    });
    // Reads between the set-points, as often as the event loop turns.
    QTimer reads;
    connect(&reads, &QTimer::timeout, this, [&]() {
        const double value = motion->getTcpMaxLinearVelocity();
        if (!readable(value)) wrong << QString("read %1 m/s, never set").arg(value);
    });
    reads.start(0);

    QSignalSpy finished(&simulation, &ProgramSimulation::finished);
    QVERIFY(motion->getTcpMaxLinearVelocity() == programMaximum);
    simulation.start();
    QVERIFY(simulation.isRunning());
    QVERIFY(finished.wait(60000));
    reads.stop();

    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
    const controller::RunResult& result = simulation.result();
    QVERIFY2(result.ok(), result.error.c_str());
    // The run slows down for the zone and speeds up after it.
    QVERIFY(result.setPoints.size() >= 2);
    std::vector<double> setPoints;
    for (const auto& point : result.setPoints) setPoints.push_back(point.value);
    QVERIFY(followed == setPoints);
    // The run hook reset the maximum at the stop and read back the program's.
    QVERIFY(std::any_of(simulation.pluginLines().begin(), simulation.pluginLines().end(),
                        [&](const ProgramSimulation::PluginLine& line) {
                            return line.second.endsWith("current tcp max linear velc : " +
                                                        QString::number(programMaximum));
                        }));
    // Detached again: the host's own maximum.
    QCOMPARE(motion->getTcpMaxLinearVelocity(), 1.5);
}

QUARVEL_TEST_MAIN(TestProgramSimulation)
#include "test_program_simulation.moc"
