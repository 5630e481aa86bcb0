#pragma once

#include <lumo/tarv_scope/tarv_scope.h>
#include <lumo/tarv_sdk/robot_proxy.h>
#include <lumo/tarv_sdk/tcp_pose_source.h>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

struct FutureCube;
class QComboBox;
class QFontMetrics;
class QEvent;
class QHBoxLayout;
class QPushButton;
class MarkerOpearationForm;
class MonitorSettingsPanel;
class ReduceInstallationNode;
class ZoneTeachPanel;
namespace Ui {
class ReduceInstallationNodeView;
}

// The page of the "Reduce" node: on the left the host's 3D view, on the right the zone
// list and the property panel of the current zone. Every operator action goes to one
// node operation; the page never changes a zone itself. Lengths are shown in mm or in,
// speeds in mm/s or in/s, following the host's unit setting read at each use; the node
// is always handed metres and m/s.
class ReduceInstallationNodeView : public QWidget {
    Q_OBJECT
public:
    ReduceInstallationNodeView(std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi,
                               QWidget* parent = nullptr);
    ~ReduceInstallationNodeView() override;

    // Builds the form, style, keyboards and the add row, once, after the host has placed
    // the view. Keeps the node when `contribution` is a ReduceInstallationNode; without
    // one the page stays empty and inert.
    void setupUi(std::shared_ptr<lumo::tarv_scope::InstallationNodeContribution> contribution);
    // Listens to the proxy's runtime state: a stopped program gets its TCP maximum
    // linear velocity reset.
    void setRobotProxy(std::shared_ptr<lumo::tarv_sdk::RobotProxy> proxy);
    // Where the robot's TCP is, when the host offers it (null: it does not). With a source
    // the property panel gets its "Teach from robot" group; without one the page is as it
    // always was. Takes effect at once, before or after setupUi.
    void setTcpPoseSource(std::shared_ptr<lumo::tarv_sdk::TcpPoseSource> source);

    void openView();

    // ---- zone list ----
    // Rebuilds the rows from the node, redraws every zone and re-selects the last row
    // from the event loop.
    void updateMarkersList();
    // Appends a row for `cube` just above the add row and makes it current.
    void addFutureCube(const FutureCube& cube);
    // Counter "(n of 5)"; the add row is hidden from five zones on.
    void updateMarkersSize();
    // Renames the current zone in the node, the panel, its row and the scene.
    void renameCube(const QString& oldName, const QString& newName);

    // ---- property panel ----
    void updateCurrentProperties();
    void updateFeatures(const QStringList& featureNames);
    void updateFeatureSelectionView(std::shared_ptr<lumo::tarv_scope::Feature> feature);
    void setLedsEnable(bool enable);
    void updateUnit();
    void updateCubeBoundary(const QString& text,
                            void (ReduceInstallationNode::*setter)(const QString&, double));
    void updateCubeSpeed(const QString& text);
    void initWorkspaceColorCombo(QComboBox* box);

    // ---- 3D scene ----
    void renderOneCube(const QString& name);
    void renderSelectionCube(const QString& name);
    void renderAllCube();
    void updateRenderCoordinate(const std::shared_ptr<lumo::tarv_scope::Feature>& feature);

    std::shared_ptr<ReduceInstallationNode> node() const { return node_; }
    // The robot's braking settings below the 3D view; null before setupUi.
    MonitorSettingsPanel* monitorSettingsPanel() const { return monitorPanel_; }
    // The "Teach from robot" group; null while no TCP source is given or before setupUi.
    ZoneTeachPanel* teachPanel() const { return teachPanel_; }

    // Millimetres per metre, and per unit the page shows lengths in for a unit type
    // (0: mm, 1: in; any other: mm).
    static constexpr double kMillimetresPerMetre = 1000.0;
    static double millimetresPerUnit(int unitType) { return unitType == 1 ? 25.4 : 1.0; }
    // The width of a field that shows a length, a speed or a braking figure: room for the
    // longest text the page writes into one (six significant digits with a sign, a point and
    // leading zeros, "-0.0123457") between the field's rounded ends, and no more, so that
    // the page fits beside the joints panel on a pendant's screen.
    static int valueFieldWidth(const QFontMetrics& metrics);
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> robotProxy() const { return robotProxy_; }

protected:
    // Embeds the host's 3D view while the render frame is shown, releases it when hidden.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_lsw_markers_currentRowChanged(int currentRow);
    void on_cmb_feature_currentIndexChanged(const QString& arg1);
    void on_le_x_plus_textChanged(const QString& arg1);
    void on_le_x_minus_textChanged(const QString& arg1);
    void on_le_y_plus_textChanged(const QString& arg1);
    void on_le_y_minus_textChanged(const QString& arg1);
    void on_le_z_plus_textChanged(const QString& arg1);
    void on_le_z_minus_textChanged(const QString& arg1);
    void on_le_tcp_speed_textChanged(const QString& arg1);
    void on_chk_disable_clicked(bool checked);
    void on_pbn_fresh_clicked();

private:
    void qssInit();
    void UiInit();
    void onAddClicked();
    void onRowVisibilityChanged(MarkerOpearationForm* row, bool visible);
    void onRowDeleted(MarkerOpearationForm* row, const QString& name);
    void onColorChanged(int index);
    // Builds or removes the teach group to match the TCP source.
    void updateTeachPanel();

    // Host services, reached through the provider at the moment of use; may be null.
    std::shared_ptr<lumo::tarv_scope::RenderInterface> render() const;
    std::shared_ptr<lumo::tarv_scope::KeyboardManager> keyboards() const;
    int unitType() const;
    // The unit type when it is one the page can convert (0 mm, 1 in); -1 otherwise.
    int knownUnitType() const;
    // The zone's centre offset from its frame applied to the frame's present pose.
    static std::vector<double> poseOnFrame(const FutureCube& cube,
                                           const lumo::tarv_scope::Feature& feature);

    Ui::ReduceInstallationNodeView* ui;
    std::shared_ptr<lumo::tarv_scope::ViewApiProvider> viewApi_;
    std::shared_ptr<ReduceInstallationNode> node_;
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> robotProxy_;
    QPushButton* addButton_ = nullptr;
    MarkerOpearationForm* currentRow_ = nullptr;
    MonitorSettingsPanel* monitorPanel_ = nullptr;
    std::shared_ptr<lumo::tarv_sdk::TcpPoseSource> tcpSource_;
    ZoneTeachPanel* teachPanel_ = nullptr;
    // The braking settings and the teach group side by side; made with the first group.
    QHBoxLayout* teachRow_ = nullptr;
};
