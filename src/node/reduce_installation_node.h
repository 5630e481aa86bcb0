#pragma once

#include <lumo/tarv_scope/tarv_scope.h>
#include <lumo/tarv_sdk/robot_proxy.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "node/future_cube.h"
#include "node/monitor_settings.h"

class ReduceInstallationNodeView;

// The "Reduce" node of one installation: owns the zone list, stores it under "cubes"
// after every change, and writes the monitor script. Zones are addressed by name; every
// by-name operation acts on the first zone of that name and does nothing (stores
// nothing) when no zone carries it.
class ReduceInstallationNode : public lumo::tarv_scope::InstallationNodeContribution {
public:
    // One face of a zone.
    enum CubeBoundary { XPlus = 0, XMinus, YPlus, YMinus, ZPlus, ZMinus };
    // The most zones one program's monitor can hold: the controller's language allows 200
    // local variables in one function. More are still written, with a warning. The
    // lowest-limit rule keeps less state per zone and holds more.
    static constexpr int kMaxMonitoredZones = 23;
    static constexpr int kMaxMonitoredZonesLowestLimit = 30;
    // The farthest a face may lie from the zone's reference origin, m. Beyond it a box is
    // no longer drawn or monitored with any precision.
    static constexpr double kFaceLimit = 10.0;
    // The least thickness of a zone along any axis, m (0.01 mm): a box thinner than the
    // page's figures show is refused where it is typed or taught.
    static constexpr double kThinnestZone = 1e-5;
    // The speeds the page lets a zone take, m/s.
    static constexpr double kLowestSpeed = 0.01;
    static constexpr double kHighestSpeed = 1.0;

    // The centre of the zone's box relative to its reference origin, along the origin's axes:
    // {(x_plus + x_minus) / 2, (y_plus + y_minus) / 2, (z_plus + z_minus) / 2, 0, 0, 0}, m.
    static std::vector<double> centreOffset(const FutureCube& cube);

    // Hands the robot proxy to `view` (may be null), initialises "cubes" by the creation
    // type (0: a new node, stored text replaced by "", and the default monitor settings
    // stored under "monitor") and loads the zones and the monitor settings. The node does not
    // own the view: the host's widget tree does, and the node stops using it once it is gone.
    ReduceInstallationNode(
        std::shared_ptr<lumo::tarv_scope::InstallationApiProvider> installationApi,
        ReduceInstallationNodeView* view, std::shared_ptr<lumo::tarv_scope::DataModel> dataModel,
        std::shared_ptr<lumo::tarv_scope::InstallationCreationContext> context);
    ~ReduceInstallationNode() override;

    // Refreshes the view: page, frame choices, zone list, units.
    void openView() override;
    void closeView() override;
    // Writes the monitor thread for the enabled, framed, non-empty zones; nothing at all
    // when there is none.
    void generateScript(std::shared_ptr<lumo::tarv_scope::ScriptWriter> writer) override;

    // ---- zone list ----
    QStringList getCubeNames() const;
    // A copy of the zone; a default record (empty name) when there is none.
    FutureCube getCube(const QString& name) const;
    // The zones in order of addition; read-only.
    const QList<FutureCube>& getCubes() const { return cubes_; }
    // Appends a zone named "Future_<n>" (prefix translated) with the defaults.
    FutureCube addCube();
    void removeCube(const QString& name);
    void renameCube(const QString& oldName, const QString& newName);
    void setCubeVisible(const QString& name, bool visible);
    void setCubeColor(const QString& name, int colorIndex);
    void setCubeEnable(const QString& name, bool enable);
    // m/s. A non-finite value is refused with a warning.
    void setCubeSpeed(const QString& name, double speed);

    // ---- persistence ----
    // Replaces the list with the stored zones and links them to frames by display name.
    // Never writes to the data model.
    void parseProjects();
    // Stores the whole list under "cubes" as compact JSON.
    void saveProjects();

    // ---- monitor settings (key "monitor") ----
    const MonitorSettings& getMonitorSettings() const { return monitor_; }
    // Sets one setting and stores all three at once. A value that is not finite or lies
    // outside the member's range is refused with a warning.
    void setMonitorSetting(MonitorSettings::Member member, double value);
    // Sets the rule for zones that lie together and stores the settings at once.
    void setPrecedence(MonitorSettings::Precedence precedence);
    // Reads "monitor": a missing key or member means its default; a damaged member takes its
    // most cautious value with one warning naming it; a damaged "precedence" means the
    // lowest-limit rule, with one warning. Never writes to the data model.
    void parseMonitorSettings();

    // ---- frames and faces ----
    // "Base" / "Tool" (or their translations) name the base and tool frames; any other
    // name is a frame's display name. Empty pointer for an empty or unknown name.
    std::shared_ptr<lumo::tarv_scope::Feature> getFeature(const QString& name) const;
    bool isFeatureExist(const QString& name) const;
    // Joggable, defined frames other than "Tool", translated (disambiguation "coordinate").
    QStringList getFeatureNames() const;
    // Attaches the zone to the frame (detaches it for an unknown name) and places its
    // centre at pose_trans(frame pose, centre offset).
    void setCube(const QString& name, const QString& featureName);
    // Moves one face to `value` (m); the opposite face stays in place. Non-finite values,
    // values beyond +-kFaceLimit and faces outside CubeBoundary are refused with a warning.
    void setCubeBoundary(const QString& name, double value, CubeBoundary boundary);
    void setCubeXPlus(const QString& name, double value);
    void setCubeXMinus(const QString& name, double value);
    void setCubeYPlus(const QString& name, double value);
    void setCubeYMinus(const QString& name, double value);
    void setCubeZPlus(const QString& name, double value);
    void setCubeZMinus(const QString& name, double value);
    // Replaces the centre pose as given. A pose holding a non-finite value is refused.
    void setCubePose(const QString& name, std::vector<double> pose);
    // The present pose of the zone's frame (base frame, m, rad), the frame looked up afresh by
    // its display name; empty when there is no such zone, the zone has no frame, or the
    // installation no longer has the frame.
    std::vector<double> framePoseOf(const QString& name) const;
    // Gives the zone all six faces at once (x_plus, x_minus, y_plus, y_minus, z_plus, z_minus;
    // m, measured along its frame's axes from the frame as it is now) and places its centre at
    // pose_trans(frame's present pose, centre offset), then stores once. Returns whether it
    // did: an unknown zone, a frame the installation no longer has, a non-finite face or one
    // beyond +-kFaceLimit change and store nothing (with a warning for all but the first).
    bool setCubeFaces(const QString& name, const std::array<double, 6>& faces);

private:
    // The "cubes" entry of the data model, with its default text.
    struct StoredText {
        std::string key;
        std::string defaultValue;
        std::shared_ptr<lumo::tarv_scope::DataModel> model;
        std::string get() const;
        void set(const std::string& value) const;
        bool isSet() const;
    };

    FutureCube* findCube(const QString& name);
    std::shared_ptr<lumo::tarv_scope::FeatureModel> featureModel() const;
    void setCubeFace(const QString& name, double value, CubeBoundary boundary,
                     const char* signature);

    std::shared_ptr<lumo::tarv_scope::InstallationApiProvider> installationApi_;
    QPointer<ReduceInstallationNodeView> view_;
    std::shared_ptr<lumo::tarv_scope::DataModel> dataModel_;
    std::shared_ptr<lumo::tarv_scope::InstallationCreationContext> context_;
    std::shared_ptr<lumo::tarv_sdk::RobotProxy> robotProxy_;
    QList<FutureCube> cubes_;
    StoredText stored_;
    MonitorSettings monitor_;
    StoredText monitorStored_;
};
