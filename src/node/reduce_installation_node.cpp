/*
 * Holds an installation's zones and monitor settings in memory and mirrors them as text in the
 * host's data model. Construction first prepares the stored texts and then parses them; after
 * that, an accepted edit changes the memory copy and writes the whole text for its key again. A
 * zone is a box described twice, by six signed face values measured from an origin and by the pose
 * of its centre, so face edits must change both together. Edits that compute a pose do so aside
 * and check it before touching the zone, which leaves a refused zone as it was. Frames are looked
 * up by name in the host's feature model, and any link in that chain may be absent.
 */
#include "node/reduce_installation_node.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "common/helper.h"
#include "node/reduce_log.h"
#include "robot_math/robot_math.h"
#include "view/reduce_installation_node_view.h"

namespace {

// An empty vector passes, so a caller that needs six values has to test the size as well.
bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The context is fixed to "QObject"; a text marked for the catalogues under another context would
// not be found and would come back untranslated.
QString translated(const char* text, const char* disambiguation = nullptr) {
    return QCoreApplication::translate("QObject", text, disambiguation);
}

// Frame names are shown translated with the disambiguation "coordinate"; the host's own two
// frames are listed here so that the catalogues carry them (the operator's frames keep their
// names unless a catalogue has them).
[[maybe_unused]] const char* const kHostFrameNames[][2] = {
    QT_TRANSLATE_NOOP3("QObject", "Base", "coordinate"),
    QT_TRANSLATE_NOOP3("QObject", "Tool", "coordinate")};

// A value a face may take, m.
bool faceValueAllowed(double value) {
    return std::isfinite(value) && std::abs(value) <= ReduceInstallationNode::kFaceLimit;
}

// A stored zone may hold what the page would never accept (a file edited by hand). It is kept
// as stored, but each such value is named once at load: a speed above the page's range is a
// limit nobody chose on the pendant, and a face beyond the limit is a box the monitor may
// never see entered.
void warnOutOfRange(const QList<FutureCube>& cubes) {
    // Only warns: the zones are read through a const reference and stay as loaded.
    for (const FutureCube& cube : cubes) {
        const double speed = cube.speed;
        if (!(std::isfinite(speed) && speed >= ReduceInstallationNode::kLowestSpeed &&
              speed <= ReduceInstallationNode::kHighestSpeed)) {
            REDUCE_WARNING() << " zone " << cube.name << ": stored speed " << speed
                             << " m/s lies outside the " << ReduceInstallationNode::kLowestSpeed
                             << " to " << ReduceInstallationNode::kHighestSpeed
                             << " m/s the page allows";
        }
        const std::pair<const char*, double> faces[] = {
            {"x_plus", cube.x_plus},   {"x_minus", cube.x_minus}, {"y_plus", cube.y_plus},
            {"y_minus", cube.y_minus}, {"z_plus", cube.z_plus},   {"z_minus", cube.z_minus}};
        for (const auto& [member, value] : faces) {
            if (!faceValueAllowed(value)) {
                REDUCE_WARNING() << " zone " << cube.name << ": stored " << member << " " << value
                                 << " m lies beyond +-" << ReduceInstallationNode::kFaceLimit
                                 << " m";
            }
        }
    }
}

// The pointer leads into the given cube and is valid only as long as that cube stays in place. A
// number that matches no face, for example from a cast, gives null.
double* faceField(FutureCube& cube, ReduceInstallationNode::CubeBoundary boundary) {
    switch (boundary) {
        case ReduceInstallationNode::XPlus:
            return &cube.x_plus;
        case ReduceInstallationNode::XMinus:
            return &cube.x_minus;
        case ReduceInstallationNode::YPlus:
            return &cube.y_plus;
        case ReduceInstallationNode::YMinus:
            return &cube.y_minus;
        case ReduceInstallationNode::ZPlus:
            return &cube.z_plus;
        case ReduceInstallationNode::ZMinus:
            return &cube.z_minus;
    }
    return nullptr;
}

}  // namespace

// Faces are signed coordinates along the axes, so the centre is their mean, not half the size:
// x_plus 0.3 and x_minus -0.1 give 0.1. The three rotation entries are zero, so the box keeps the
// orientation of the frame it is placed on.
std::vector<double> ReduceInstallationNode::centreOffset(const FutureCube& cube) {
    return {(cube.x_plus + cube.x_minus) / 2.0,
            (cube.y_plus + cube.y_minus) / 2.0,
            (cube.z_plus + cube.z_minus) / 2.0,
            0.0,
            0.0,
            0.0};
}

// ---- stored text ----

std::string ReduceInstallationNode::StoredText::get() const {
    // Without a data model the node still works on the default text, and set() then drops what it
    // is given.
    return model ? model->get(key, defaultValue) : defaultValue;
}

void ReduceInstallationNode::StoredText::set(const std::string& value) const {
    if (model) {
        model->set(key, value);
    }
}

bool ReduceInstallationNode::StoredText::isSet() const { return model && model->isSet(key); }

// ---- construction ----

ReduceInstallationNode::ReduceInstallationNode(
    std::shared_ptr<lumo::tarv_scope::InstallationApiProvider> installationApi,
    ReduceInstallationNodeView* view, std::shared_ptr<lumo::tarv_scope::DataModel> dataModel,
    std::shared_ptr<lumo::tarv_scope::InstallationCreationContext> context)
    : installationApi_(std::move(installationApi)),
      view_(view),
      dataModel_(std::move(dataModel)),
      context_(std::move(context)),
      stored_{"cubes", "", dataModel_},
      monitorStored_{"monitor", "", dataModel_} {
    if (installationApi_) {
        if (auto api = installationApi_->getInstallationApi()) {
            robotProxy_ = api->getRobotProxy();
        }
    }
    if (view_ != nullptr) {
        view_->setRobotProxy(robotProxy_);
    }

    // A missing context counts as type 0, which resets both stored texts below.
    const int creationType = context_ ? context_->getNodeCreationType() : 0;
    // For other creation types a zone text that is already set is kept; only an unset key receives
    // the empty text.
    if (creationType == 0 || !stored_.isSet()) {
        stored_.set("");
    }
    if (creationType == 0) {
        // A new cell gets the rule under which every zone holds where zones lie together.
        MonitorSettings fresh;
        fresh.precedence = MonitorSettings::Precedence::LowestLimit;
        // Only type 0 writes this key. Elsewhere a missing monitor text stays missing and is read
        // as the defaults with the zone-number rule.
        monitorStored_.set(fresh.toText());
    }
    // Both parsers read the stored texts back, so they must run after the writes above.
    parseProjects();
    parseMonitorSettings();
}

ReduceInstallationNode::~ReduceInstallationNode() = default;

void ReduceInstallationNode::openView() {
    if (view_ == nullptr) {
        return;
    }
    view_->openView();
    view_->updateFeatures(getFeatureNames());
    view_->updateMarkersList();
    view_->updateUnit();
}

void ReduceInstallationNode::closeView() {}

// ---- zone list ----

FutureCube* ReduceInstallationNode::findCube(const QString& name) {
    // The pointer leads into cubes_ and must not be used after a zone is appended or removed. If
    // two zones share a name, the first one is found.
    for (auto& cube : cubes_) {
        if (cube.name == name) {
            return &cube;
        }
    }
    return nullptr;
}

QStringList ReduceInstallationNode::getCubeNames() const {
    QStringList names;
    for (const auto& cube : cubes_) {
        names.append(cube.name);
    }
    return names;
}

FutureCube ReduceInstallationNode::getCube(const QString& name) const {
    for (const auto& cube : cubes_) {
        if (cube.name == name) {
            return cube;
        }
    }
    // An unknown name yields a default cube rather than an error, so callers such as framePoseOf
    // compare the returned name with the one they asked for.
    return FutureCube();
}

FutureCube ReduceInstallationNode::addCube() {
    const QStringList names = getCubeNames();
    FutureCube cube;
    // The prefix is translated once, at creation, and then becomes part of the name, so a later
    // change of language does not rename the zone.
    cube.name = helper::createName(names, translated(QT_TRANSLATE_NOOP("QObject", "Future")) + "_");
    cubes_.append(cube);
    REDUCE_DEBUG() << " " << cube.name;
    saveProjects();
    return cube;
}

void ReduceInstallationNode::removeCube(const QString& name) {
    const FutureCube* found = findCube(name);
    if (found == nullptr) {
        return;
    }
    // The copy is needed because `found` points into the list that removeOne changes. removeOne
    // looks for an equal cube by FutureCube's own comparison, not by name.
    const FutureCube target = *found;
    cubes_.removeOne(target);
    REDUCE_DEBUG() << " " << name;
    saveProjects();
}

void ReduceInstallationNode::renameCube(const QString& oldName, const QString& newName) {
    if (FutureCube* cube = findCube(oldName)) {
        cube->name = newName;
        saveProjects();
    }
}

void ReduceInstallationNode::setCubeVisible(const QString& name, bool visible) {
    if (FutureCube* cube = findCube(name)) {
        cube->visible = visible;
        saveProjects();
    }
}

void ReduceInstallationNode::setCubeColor(const QString& name, int colorIndex) {
    if (FutureCube* cube = findCube(name)) {
        cube->color_idx = colorIndex;
        saveProjects();
    }
}

void ReduceInstallationNode::setCubeEnable(const QString& name, bool enable) {
    if (FutureCube* cube = findCube(name)) {
        // The zone holds the opposite flag, so enabling it clears `disable`.
        cube->disable = !enable;
        saveProjects();
    }
}

void ReduceInstallationNode::setCubeSpeed(const QString& name, double speed) {
    FutureCube* cube = findCube(name);
    if (cube == nullptr) {
        return;
    }
    // JSON has no NaN or infinity: such a value would be stored as null and the zone
    // would lose its speed at the next load.
    if (!std::isfinite(speed)) {
        REDUCE_WARNING() << " refused non-finite speed for " << name;
        return;
    }
    cube->speed = speed;
    saveProjects();
}

// ---- persistence ----

void ReduceInstallationNode::parseProjects() {
    cubes_.clear();
    // Zones are read into a separate list so that an exception halfway cannot leave part of them
    // in cubes_.
    QList<FutureCube> loaded;
    try {
        const nlohmann::json document = parseStoredZones(stored_.get());
        from_json(document, loaded);
    } catch (const nlohmann::json::exception& e) {
        REDUCE_WARNING() << " "
                         << QString("[Json parsing error]: %1").arg(boundedText(e.what(), 400));
        // Text that fails to parse leaves the node with no zones. The stored text itself is
        // untouched here and is replaced at the next saveProjects().
        loaded.clear();
    }
    cubes_ = loaded;
    warnOutOfRange(cubes_);

    std::shared_ptr<lumo::tarv_scope::FeatureModel> model = featureModel();
    if (!model) {
        return;
    }
    // Links each loaded zone to the host's frame object through the frame's untranslated display
    // name. Several zones may share a frame; if several frames share a name, the last one listed
    // is kept. A zone without a match keeps the link it was loaded with.
    for (const auto& feature : model->getAll()) {
        if (!feature) {
            continue;
        }
        const std::string displayName = feature->getDisplayName();
        for (auto& cube : cubes_) {
            if (cube.feature_name == displayName) {
                cube.feature = feature;
            }
        }
    }
}

void ReduceInstallationNode::saveProjects() {
    // The whole list is written each time, so a setter that changes any part of a zone has to end
    // with this call or the change is lost at the next load.
    nlohmann::json document;
    to_json(document, cubes_);
    // Frame names come from the host; a name that is not valid UTF-8 is stored with
    // replacement characters rather than aborting the store.
    stored_.set(document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// ---- monitor settings ----

void ReduceInstallationNode::setMonitorSetting(MonitorSettings::Member member, double value) {
    // set() leaves the old figure in place when it refuses, so returning early keeps memory and
    // stored text in step. A braking_acc of 0.05, for instance, lies below 0.1 and is only logged.
    if (!monitor_.set(member, value)) {
        const MonitorSettings::Range range = MonitorSettings::range(member);
        REDUCE_WARNING() << " refused " << MonitorSettings::key(member) << " " << value
                         << ": outside " << range.lowest << " to " << range.highest;
        return;
    }
    REDUCE_DEBUG() << " " << MonitorSettings::key(member) << " -> " << value;
    monitorStored_.set(monitor_.toText());
}

void ReduceInstallationNode::setPrecedence(MonitorSettings::Precedence precedence) {
    monitor_.precedence = precedence;
    REDUCE_DEBUG() << " " << MonitorSettings::precedenceKey() << " -> "
                   << MonitorSettings::precedenceText(precedence);
    // Choosing ZoneNumber removes the rule's key from the stored text, since toText() writes it
    // only for LowestLimit.
    monitorStored_.set(monitor_.toText());
}

void ReduceInstallationNode::parseMonitorSettings() {
    std::vector<MonitorSettings::Member> damaged;
    bool precedenceDamaged = false;
    // Replacement values for damaged members exist only in memory at this point. The stored text
    // is not corrected, so the warnings return at each load until a setter writes all the figures,
    // replacements included.
    monitor_ = MonitorSettings::fromText(monitorStored_.get(), &damaged, &precedenceDamaged);
    for (MonitorSettings::Member member : damaged) {
        REDUCE_WARNING() << " damaged monitor setting " << MonitorSettings::key(member)
                         << ": using the most cautious value " << monitor_.value(member);
    }
    if (precedenceDamaged) {
        REDUCE_WARNING() << " damaged monitor setting " << MonitorSettings::precedenceKey()
                         << ": using " << MonitorSettings::precedenceText(monitor_.precedence);
    }
}

// ---- frames and faces ----

std::shared_ptr<lumo::tarv_scope::FeatureModel> ReduceInstallationNode::featureModel() const {
    // The model is asked for anew on each call instead of being kept, and a null result means that
    // some link to it is absent. Callers test for that before use.
    if (!installationApi_) {
        return nullptr;
    }
    auto api = installationApi_->getInstallationApi();
    return api ? api->getFeatureModel() : nullptr;
}

// Maps a name as shown to the operator back to the host's frame. The translated labels of Base and
// Tool become their fixed keys, the untranslated words work too, and any other name is passed on
// unchanged. Null stands for an empty name, no feature model or no such frame; setCube takes it as
// "no frame".
std::shared_ptr<lumo::tarv_scope::Feature> ReduceInstallationNode::getFeature(
    const QString& name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    QString key = name;
    if (name == translated(QT_TRANSLATE_NOOP("QObject", "Base"))) {
        key = "Base";
    } else if (name == translated(QT_TRANSLATE_NOOP("QObject", "Tool"))) {
        key = "Tool";
    }
    auto model = featureModel();
    if (!model) {
        return nullptr;
    }
    if (key == "Base") {
        return model->getBaseFeature();
    }
    if (key == "Tool") {
        return model->getToolFeature();
    }
    return model->getByName(key.toStdString());
}

bool ReduceInstallationNode::isFeatureExist(const QString& name) const {
    return getFeature(name) != nullptr;
}

QStringList ReduceInstallationNode::getFeatureNames() const {
    QStringList names;
    auto model = featureModel();
    if (!model) {
        return names;
    }
    for (const auto& feature : model->getFeatures(lumo::tarv_scope::FeatureJoggableFilter())) {
        const std::string displayName = feature->getDisplayName();
        // Compared before translation, so Tool is left out of the list in every language.
        if (displayName == "Tool") {
            continue;
        }
        names.append(translated(displayName.c_str(), "coordinate"));
    }
    return names;
}

// Puts a zone on another frame while its face values stay the same: the box takes the same place
// relative to the new frame as its faces describe. If the name gives no frame, the zone loses its
// link and keeps its present pose.
void ReduceInstallationNode::setCube(const QString& name, const QString& featureName) {
    auto feature = getFeature(featureName);
    FutureCube* cube = findCube(name);
    if (cube == nullptr) {
        return;
    }
    const QString oldName =
        cube->feature ? QString::fromStdString(cube->feature->getDisplayName()) : QString();
    REDUCE_DEBUG() << " modify feature -> old: " << oldName << " new: " << featureName;
    std::vector<double> placed = cube->pose;
    if (feature) {
        // The offset is applied along the frame's own axes. With x_plus 0.3 and x_minus -0.1 the
        // centre lies 0.1 m along the frame's X, however the frame is turned.
        placed = lumo::robot_math::pose_trans(feature->getPose(), centreOffset(*cube));
        if (!allFinite(placed)) {
            REDUCE_WARNING() << " refused: the zone " << name << " would not have a finite pose on "
                             << featureName;
            return;
        }
    }
    // Link and pose are assigned only after the finiteness check, so a refusal above leaves the
    // zone on its old frame.
    cube->feature = feature;
    cube->pose = placed;
    saveProjects();
}

// Moves one face while the opposite one stays where it is, which shifts the centre as well. It
// works from the zone's present pose and needs no frame, unlike setCubeFaces.
void ReduceInstallationNode::setCubeBoundary(const QString& name, double value,
                                             CubeBoundary boundary) {
    FutureCube* cube = findCube(name);
    if (cube == nullptr) {
        return;
    }
    double* face = faceField(*cube, boundary);
    if (face == nullptr) {
        REDUCE_WARNING() << " unknown face " << static_cast<int>(boundary) << " for " << name;
        return;
    }
    if (!std::isfinite(value)) {
        REDUCE_WARNING() << " refused non-finite face value for " << name;
        return;
    }
    // A face far beyond any cell would take the box out of the view and, in the script,
    // out of reach of the monitor's arithmetic.
    if (!faceValueAllowed(value)) {
        REDUCE_WARNING() << " refused face value " << value << " m for " << name << ": beyond +-"
                         << kFaceLimit << " m";
        return;
    }
    // This needs the enumerators numbered in pairs per axis, X, then Y, then Z: 2 and 3 both give
    // 1, the index of y in the offset.
    const int axis = static_cast<int>(boundary) / 2;
    // Must be taken while the cube still holds the old face value, because the present pose
    // belongs to that offset. Having no rotation, the offset can be undone by simple negation.
    std::vector<double> offset = centreOffset(*cube);
    // The origin the faces are measured from: the centre moved back by the offset.
    const std::vector<double> origin = lumo::robot_math::pose_trans(
        cube->pose, lumo::robot_math::pose_sub(std::vector<double>(6, 0.0), offset));
    // The centre moves half as far as the face. Raising x_plus from 0.3 to 0.5 with x_minus at
    // -0.1 takes the offset from 0.1 to 0.2, which is again the mean of the two faces.
    offset[axis] += (value - *face) / 2.0;
    std::vector<double> moved = lumo::robot_math::pose_trans(origin, offset);
    // Finite faces can still move the centre beyond what a double holds.
    if (!allFinite(moved)) {
        REDUCE_WARNING() << " refused: the zone " << name << " would not have a finite pose";
        return;
    }
    // Pose and face change together, after the last check; changing only one would make the next
    // origin computed from them wrong.
    cube->pose = std::move(moved);
    *face = value;
    saveProjects();
}

void ReduceInstallationNode::setCubeFace(const QString& name, double value, CubeBoundary boundary,
                                         const char* signature) {
    // A copy is enough, as it only supplies the old value for the log; setCubeBoundary finds and
    // changes the real zone.
    FutureCube cube = getCube(name);
    if (cube.name != name) {
        return;
    }
    // setCubeBoundary judges the value and warns of a refusal; only a change is logged here.
    if (faceValueAllowed(value)) {
        // Logged before the change because the old value is gone afterwards. The line can
        // therefore appear even when setCubeBoundary then refuses a pose that is not finite.
        qDebug().noquote().nospace() << "[Reduce]->" << signature << " " << name << " "
                                     << *faceField(cube, boundary) << " -> " << value;
    }
    setCubeBoundary(name, value, boundary);
}

void ReduceInstallationNode::setCubeXPlus(const QString& name, double value) {
    // Q_FUNC_INFO names the function it is written in, so each setter passes its own; inside
    // setCubeFace it would name the helper.
    setCubeFace(name, value, XPlus, Q_FUNC_INFO);
}
void ReduceInstallationNode::setCubeXMinus(const QString& name, double value) {
    setCubeFace(name, value, XMinus, Q_FUNC_INFO);
}
void ReduceInstallationNode::setCubeYPlus(const QString& name, double value) {
    setCubeFace(name, value, YPlus, Q_FUNC_INFO);
}
void ReduceInstallationNode::setCubeYMinus(const QString& name, double value) {
    setCubeFace(name, value, YMinus, Q_FUNC_INFO);
}
void ReduceInstallationNode::setCubeZPlus(const QString& name, double value) {
    setCubeFace(name, value, ZPlus, Q_FUNC_INFO);
}
void ReduceInstallationNode::setCubeZMinus(const QString& name, double value) {
    setCubeFace(name, value, ZMinus, Q_FUNC_INFO);
}

// Moves the box as a whole: faces and frame link stay as they are. The pose may then differ from
// the one the frame and faces would give; a later setCubeBoundary builds on it, while setCube with
// a found frame and setCubeFaces replace it.
void ReduceInstallationNode::setCubePose(const QString& name, std::vector<double> pose) {
    FutureCube* cube = findCube(name);
    if (cube == nullptr) {
        return;
    }
    if (!allFinite(pose)) {
        REDUCE_WARNING() << " refused non-finite pose for " << name;
        return;
    }
    cube->pose = std::move(pose);
    saveProjects();
}

// An empty result means an unknown zone, a zone without a frame, or a frame whose name the
// installation no longer finds. The pose comes from the zone's own link; the lookup by name only
// confirms that the frame is still there.
std::vector<double> ReduceInstallationNode::framePoseOf(const QString& name) const {
    const FutureCube cube = getCube(name);
    // The same test of a frame's presence as the refresh button's: the zone's own frame,
    // provided the installation still knows a frame of its name.
    if (cube.name != name || !cube.feature ||
        !isFeatureExist(QString::fromStdString(cube.feature->getDisplayName()))) {
        return {};
    }
    return cube.feature->getPose();
}

// Sets all six faces or none, and places the box from its frame rather than from its present pose.
// The array is indexed by CubeBoundary, so callers must fill it in that order.
bool ReduceInstallationNode::setCubeFaces(const QString& name, const std::array<double, 6>& faces) {
    FutureCube* cube = findCube(name);
    if (cube == nullptr) {
        return false;
    }
    const std::vector<double> frame = framePoseOf(name);
    // The size test is what catches framePoseOf's empty result, since allFinite alone would let an
    // empty vector pass.
    if (frame.size() != 6 || !allFinite(frame)) {
        REDUCE_WARNING() << " refused faces for " << name
                         << ": it has no frame, or its frame is gone";
        return false;
    }
    // Every face is judged before any is used, so one bad value refuses the whole set.
    for (double value : faces) {
        if (!faceValueAllowed(value)) {
            REDUCE_WARNING() << " refused face value " << value << " m for " << name
                             << ": beyond +-" << kFaceLimit << " m";
            return false;
        }
    }
    // Work goes on in a copy so that a refusal further down leaves the listed zone untouched.
    FutureCube placed = *cube;
    placed.x_plus = faces[XPlus];
    placed.x_minus = faces[XMinus];
    placed.y_plus = faces[YPlus];
    placed.y_minus = faces[YMinus];
    placed.z_plus = faces[ZPlus];
    placed.z_minus = faces[ZMinus];
    // The offset has to come from the new faces, so this follows the six assignments. Faces of 0.4
    // and 0.2 in x, for example, put the centre 0.3 m along the frame's X.
    placed.pose = lumo::robot_math::pose_trans(frame, centreOffset(placed));
    if (!allFinite(placed.pose)) {
        REDUCE_WARNING() << " refused: the zone " << name << " would not have a finite pose";
        return false;
    }
    REDUCE_DEBUG() << " " << name << " faces " << faces[XPlus] << " " << faces[XMinus] << " "
                   << faces[YPlus] << " " << faces[YMinus] << " " << faces[ZPlus] << " "
                   << faces[ZMinus];
    *cube = placed;
    // A single save covers all six faces, so the stored text never holds a mix of old and new
    // ones, as it would between separate calls of the single-face setters.
    saveProjects();
    return true;
}
