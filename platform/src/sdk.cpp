/*
 * Supplies the compiled part of the SDK: the interfaces' constructors and destructors, a feature
 * filter and a range check for typed numbers. The validator keeps a callback instead of fixed
 * limits, so its answer can change between calls. Its getMessage relies on isValid for the verdict
 * and then fetches the limits again for the text.
 */
#include <QString>
#include <cmath>

#include "lumo/tarv_scope/tarv_scope.h"
#include "lumo/tarv_sdk/robot_proxy.h"
#include "lumo/tarv_sdk/tcp_pose_source.h"

// Out-of-line destructors anchor each interface's type information in this library, so
// that the host and every plug-in agree on one type identity.
namespace lumo {
namespace common_interface {
MotionControl::~MotionControl() = default;
}  // namespace common_interface

namespace tarv_sdk {
RobotProxy::RobotProxy(QObject* parent) : QObject(parent) {
    // Queued connections carry the state across threads.
    qRegisterMetaType<lumo::common_interface::RuntimeState>("RuntimeState");
    // Queued delivery looks the type up by the name written in the signal's signature, so the
    // qualified spelling needs its own registration.
    qRegisterMetaType<lumo::common_interface::RuntimeState>("lumo::common_interface::RuntimeState");
}
RobotProxy::~RobotProxy() = default;
TcpPoseSource::TcpPoseSource(QObject* parent) : QObject(parent) {}
TcpPoseSource::~TcpPoseSource() = default;
}  // namespace tarv_sdk

namespace tarv_scope {
Feature::~Feature() = default;
FeatureModel::~FeatureModel() = default;
ApplicationApi::~ApplicationApi() = default;
InstallationApiProvider::~InstallationApiProvider() = default;
DataModel::~DataModel() = default;
InstallationCreationContext::~InstallationCreationContext() = default;
ScriptWriter::~ScriptWriter() = default;
InputValidator::~InputValidator() = default;
SystemApi::~SystemApi() = default;
RenderInterface::~RenderInterface() = default;
KeyboardManager::~KeyboardManager() = default;
UserInteraction::~UserInteraction() = default;
UserInterfaceApi::~UserInterfaceApi() = default;
ViewApiProvider::~ViewApiProvider() = default;
InstallationNodeContribution::~InstallationNodeContribution() = default;
InstallationNodeView::~InstallationNodeView() = default;
InstallationContributionConfiguration::~InstallationContributionConfiguration() = default;
InstallationNodeService::~InstallationNodeService() = default;

// The pointer test comes first, so a null feature is rejected without being dereferenced.
bool FeatureJoggableFilter::operator()(const FeaturePtr& feature) const {
    return feature && feature->isJoggable() && feature->isDefined();
}

DoubleRangeValidator::DoubleRangeValidator(Range range) : range_(std::move(range)) {}

bool DoubleRangeValidator::isValid(std::string text) {
    bool ok = false;
    const double value = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || !range_) {
        return false;
    }
    const auto limits = range_();
    // Both ends count: with limits 0 and 3, " 3 " passes and "3.1" fails.
    return value >= limits.first && value <= limits.second;
}

std::optional<std::pair<double, double>> DoubleRangeValidator::range() const {
    if (!range_) {
        return std::nullopt;
    }
    return range_();
}

std::string DoubleRangeValidator::getMessage(std::string text) {
    // Unparsable text gets the range message too, but without a range there are no limits to
    // quote, so rejected text yields an empty message.
    if (isValid(text) || !range_) {
        return {};
    }
    const auto limits = range_();
    return QObject::tr("Error: The value is between %1 and %2.")
        .arg(limits.first)
        .arg(limits.second)
        .toStdString();
}

}  // namespace tarv_scope
}  // namespace lumo
