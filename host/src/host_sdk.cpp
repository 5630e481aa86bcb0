/*
 * Backs the plug-in SDK's interfaces with plain in-memory objects and an installation document, so
 * a node can run against the host. Feature lookups scan a list of shared features built from the
 * document's entries, and node settings are read from and written to the document's JSON under the
 * node's title. Motion calls go to an attached backend, or to local values until there is one. The
 * render and keyboard classes store what a plug-in asks for: the first keeps a call log beside the
 * resulting scene, the second keeps registrations that type() later plays back as keypad input.
 */
#include "host_sdk.h"

#include <QLineEdit>
#include <sstream>

namespace quarvel {
namespace host {
namespace {

// Values are written at the stream's default six significant digits, so {0.5, 1, 0.1234567}
// becomes "0.5,1,0.123457"; an empty vector gives an empty text.
std::string joined(const std::vector<double>& values) {
    std::ostringstream out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << (i ? "," : "") << values[i];
    }
    return out.str();
}

}  // namespace

HostFeatureModel::HostFeatureModel(const std::vector<FeatureSpec>& entries) {
    for (const auto& entry : entries) {
        // HostFeature holds its own copy of the entry, so a later rename or setPose changes the
        // feature and not the entry passed in here.
        features_.push_back(std::make_shared<HostFeature>(entry));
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
        // An empty predicate accepts all features, and calling it would throw, so it is tested
        // first.
        if (!predicate || predicate(feature)) {
            accepted.push_back(feature);
        }
    }
    return accepted;
}

std::string HostDataModel::get(const std::string& key, const std::string& defaultValue) const {
    const auto node = document_->nodes.find(title_);
    if (node == document_->nodes.end()) {
        return defaultValue;
    }
    const auto entry = node->find(key);
    // A value that is present but not a string also yields the default, although isSet reports
    // true for that key.
    return (entry != node->end() && entry->is_string()) ? entry->get<std::string>() : defaultValue;
}

void HostDataModel::set(const std::string& key, const std::string& value) {
    // Indexing creates the node's object and the key when they are absent; get and isSet use find
    // and contains, so reading adds nothing to the document.
    document_->nodes[title_][key] = value;
    // Counted before the callback, so onChange already sees the new total; writing an unchanged
    // value counts too.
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
    // The feed flag plays no part here: "a", a line feed and "b" give "a\n\nb\n", the same as with
    // an appended empty text in the middle.
    for (const auto& line : lines_) {
        out += line.text;
        out += '\n';
    }
    return out;
}

double HostMotionControl::getTcpMaxLinearVelocity() {
    return backend_ ? backend_->getTcpMaxLinearVelocity() : current_;
}

int HostMotionControl::resetTcpMaxLinearVelocity() {
    // Resets are counted with or without a backend, but the local value returns to its default
    // only when none is attached.
    ++resets_;
    if (backend_) {
        return backend_->resetTcpMaxLinearVelocity();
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
    for (auto it = features_.begin(); it != features_.end(); ++it) {
        if ((*it)->getDisplayName() == name) {
            // Erasing invalidates the iterator, so the loop must end here. Callers that still hold
            // the shared pointer keep a usable feature.
            features_.erase(it);
            return true;
        }
    }
    return false;
}

void RecordingRenderInterface::addCube(const std::string& name, const std::vector<double>& pose,
                                       const std::vector<double>& size,
                                       const std::vector<double>& rgba, int options) {
    calls.push_back("addCube " + name + " [" + joined(pose) + "] [" + joined(size) + "] [" +
                    joined(rgba) + "] " + std::to_string(options));
    // A name already in use has its box replaced, while the call log keeps both additions.
    boxes[name] = Box{pose, size, rgba, options};
}
void RecordingRenderInterface::removeCube(const std::string& name) {
    calls.push_back("removeCube " + name);
    boxes.erase(name);
}
void RecordingRenderInterface::clearCubes() {
    calls.push_back("clearCubes");
    boxes.clear();
}
void RecordingRenderInterface::addCoordinate(const std::string& name,
                                             const std::vector<double>& pose) {
    calls.push_back("addCoordinate " + name + " [" + joined(pose) + "]");
    markers[name] = pose;
}
void RecordingRenderInterface::removeCoordinate(const std::string& name) {
    calls.push_back("removeCoordinate " + name);
    markers.erase(name);
}
void RecordingRenderInterface::setRenderEmbeded(bool on, QGridLayout* layout) {
    calls.push_back(std::string("setRenderEmbeded ") + (on ? "true" : "false"));
    embedded = on;
    // Switching embedding off drops the layout, even if the caller passed one.
    embeddedIn = on ? layout : nullptr;
}
void RecordingRenderInterface::setShowOptions(int mask) {
    calls.push_back("setShowOptions " + std::to_string(mask));
    showOptions = mask;
}

void RecordingKeyboardManager::registerStringKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    // Appending can move the stored registrations, so a pointer obtained from find must not be
    // used after another registration.
    registrations.push_back(
        {"string", widget, std::move(getter), std::move(validator), std::move(onAccept)});
}
void RecordingKeyboardManager::registerDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    registrations.push_back(
        {"double", widget, std::move(getter), std::move(validator), std::move(onAccept)});
}
void RecordingKeyboardManager::registerPositiveDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    registrations.push_back(
        {"positive-double", widget, std::move(getter), std::move(validator), std::move(onAccept)});
}

const RecordingKeyboardManager::Registration* RecordingKeyboardManager::find(
    const QWidget* widget) const {
    // Searched from the newest back, so registering a widget again overrides its earlier keyboard
    // without removing it.
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
        if (it->widget == widget) {
            return &*it;
        }
    }
    return nullptr;
}

std::string RecordingKeyboardManager::startingText(const QWidget* widget) const {
    const Registration* keyboard = find(widget);
    if (keyboard && keyboard->getter) {
        return keyboard->getter();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text().toStdString();
    }
    return {};
}

RecordingKeyboardManager::Entry RecordingKeyboardManager::type(QWidget* widget,
                                                               const std::string& text) {
    const Registration* keyboard = find(widget);
    if (keyboard == nullptr) {
        return {false, "no keyboard is registered for this widget"};
    }
    if (!widget->isEnabled()) {
        // The pendant opens no keypad for a widget the operator cannot use.
        return {false, "the widget is disabled"};
    }
    // Copies: the callback may register again or destroy the widget.
    auto validator = keyboard->validator;
    auto onAccept = keyboard->onAccept;
    if (validator && !validator->isValid(text)) {
        return {false, validator->getMessage(text)};
    }
    Entry entry{true, validator ? validator->getMessage(text) : std::string()};
    // A registered callback takes over delivery completely: the line edit's text is set here only
    // when there is none.
    if (onAccept) {
        onAccept(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(QString::fromStdString(text));
    }
    return entry;
}

}  // namespace host
}  // namespace quarvel
