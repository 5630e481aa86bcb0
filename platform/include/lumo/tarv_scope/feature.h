#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumo/platform_export.h"

namespace lumo {
namespace tarv_scope {

// A reference frame of the installation (base, tool or a user frame).
class LUMO_PLATFORM_EXPORT Feature {
public:
    virtual ~Feature();
    virtual std::string getDisplayName() const = 0;  // UTF-8
    // Pose {x, y, z, rx, ry, rz} in the robot base frame (m, rad).
    virtual std::vector<double> getPose() const = 0;
    virtual bool isDefined() const = 0;
    virtual bool isJoggable() const = 0;
    virtual bool isResolvable() const = 0;
};

using FeaturePtr = std::shared_ptr<Feature>;
using FeaturePredicate = std::function<bool(const FeaturePtr&)>;

// Accepts a feature that is set, joggable and defined.
struct LUMO_PLATFORM_EXPORT FeatureJoggableFilter {
    bool operator()(const FeaturePtr& feature) const;
};

class LUMO_PLATFORM_EXPORT FeatureModel {
public:
    virtual ~FeatureModel();
    virtual std::vector<FeaturePtr> getAll() = 0;
    // Empty pointer when no feature carries that display name (UTF-8).
    virtual FeaturePtr getByName(const std::string& name) = 0;
    virtual FeaturePtr getBaseFeature() = 0;
    virtual FeaturePtr getToolFeature() = 0;
    // The features the predicate accepts, in the model's order.
    virtual std::vector<FeaturePtr> getFeatures(const FeaturePredicate& predicate) = 0;
};

}  // namespace tarv_scope
}  // namespace lumo
