/*
 * Answers a plug-in's requests out of one shared InstallationDocument. Feature handles hold a
 * position in the document's feature list, and node data is read and written under the node's
 * title in its nodes object, so a change shows at once to whoever shares the document. Handles and
 * list must stay in step, position for position. The motion control answers from its own values
 * until a backend is attached, then from the value it was last told to follow.
 */
#include "quarvel/host/sdk/host_sdk.h"

namespace quarvel {
namespace host {
// Looks the entry up on each call instead of keeping a reference, which an erase in the vector
// would leave dangling. Callers should not hold the result across such a change either.
const FeatureSpec& HostFeature::description() const {
    if (document_ && index_ < document_->features.size()) {
        return document_->features[index_];
    }
    return detached_;
}

// Writes through this reference land in the document while the feature is attached, and in its
// private copy once it is detached.
FeatureSpec& HostFeature::description() {
    if (document_ && index_ < document_->features.size()) {
        return document_->features[index_];
    }
    return detached_;
}

HostFeatureModel::HostFeatureModel(std::shared_ptr<InstallationDocument> document)
    : document_(std::move(document)) {
    // Reads document_, since the parameter has been moved from. Handle i stands for entry i.
    for (std::size_t i = 0; i < document_->features.size(); ++i) {
        features_.push_back(std::make_shared<HostFeature>(document_, i));
    }
}

lumo::tarv_scope::FeaturePtr HostFeatureModel::getByName(const std::string& name) {
    for (const auto& feature : features_) {
        if (feature->getDisplayName() == name) {
            return feature;
        }
    }
    return nullptr;
}

std::vector<lumo::tarv_scope::FeaturePtr> HostFeatureModel::getFeatures(
    const lumo::tarv_scope::FeaturePredicate& predicate) {
    std::vector<lumo::tarv_scope::FeaturePtr> accepted;
    for (const auto& feature : features_) {
        // An empty predicate accepts every feature and is not called.
        if (!predicate || predicate(feature)) {
            accepted.push_back(feature);
        }
    }
    return accepted;
}

// Falls back to the default for a missing node, a missing key or a value that is not text, and
// creates no node entry by asking.
std::string HostDataModel::get(const std::string& key, const std::string& defaultValue) const {
    const auto node = document_->nodes.find(title_);
    if (node == document_->nodes.end()) {
        return defaultValue;
    }
    const auto entry = node->find(key);
    return (entry != node->end() && entry->is_string()) ? entry->get<std::string>() : defaultValue;
}

void HostDataModel::set(const std::string& key, const std::string& value) {
    // Indexing creates the node's object on the first write. The callback runs after the store, so
    // it can read the new value.
    document_->nodes[title_][key] = value;
    ++writes_;
    if (onChange) {
        onChange();
    }
}

bool HostDataModel::isSet(const std::string& key) const {
    const auto node = document_->nodes.find(title_);
    return node != document_->nodes.end() && node->contains(key);
}

std::string HostScriptWriter::text() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line.text;
        out += '\n';
    }
    return out;
}

void HostMotionControl::attach(std::shared_ptr<lumo::common_interface::MotionControl> backend) {
    backend_ = std::move(backend);
    if (backend_) {
        // Read once here; later queries and resets use the remembered value.
        backendStart_ = backend_->getTcpMaxLinearVelocity();
        followed_ = backendStart_;
    }
}

void HostMotionControl::followMaximum(double velocity) {
    if (backend_) {
        followed_ = velocity;
    }
}

double HostMotionControl::getTcpMaxLinearVelocity() { return backend_ ? followed_ : current_; }

int HostMotionControl::resetTcpMaxLinearVelocity() {
    ++resets_;
    if (backend_) {
        // The backend goes back to the value it started with (the program's maximum on the
        // simulator); that is known here without reading the backend while it may run.
        const int result = backend_->resetTcpMaxLinearVelocity();
        followed_ = backendStart_;
        return result;
    }
    current_ = default_;
    return 0;
}

int HostMotionControl::speedFractionCritical(bool critical) {
    return backend_ ? backend_->speedFractionCritical(critical) : 0;
}

std::shared_ptr<HostFeature> HostFeatureModel::find(const std::string& name) const {
    for (const auto& feature : features_) {
        if (feature->getDisplayName() == name) {
            return std::dynamic_pointer_cast<HostFeature>(feature);
        }
    }
    return nullptr;
}

bool HostFeatureModel::remove(const std::string& name) {
    for (std::size_t i = 0; i < features_.size(); ++i) {
        if (features_[i]->getDisplayName() != name) {
            continue;
        }
        // The plug-in may still hold the feature: it keeps its last entry, detached.
        auto removed = std::static_pointer_cast<HostFeature>(features_[i]);
        // Copy first: description() reads through document_, which the next line drops.
        removed->detached_ = removed->description();
        removed->document_.reset();
        document_->features.erase(document_->features.begin() + static_cast<std::ptrdiff_t>(i));
        features_.erase(features_.begin() + static_cast<std::ptrdiff_t>(i));
        // Later entries moved down one place. Removing index 1 of 0, 1, 2 leaves the old 2 at
        // index 1, so its handle must follow.
        for (std::size_t j = i; j < features_.size(); ++j) {
            --std::static_pointer_cast<HostFeature>(features_[j])->index_;
        }
        return true;
    }
    return false;
}

}  // namespace host
}  // namespace quarvel
