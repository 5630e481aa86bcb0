#pragma once

// Stand-ins for the pendant's 3D view and keypads in tests: they keep what the plug-in asks
// of them, and the keyboard lets a test type through a registration as the keypad does.

#include <lumo/tarv_scope/view_api.h>

#include <QGridLayout>
#include <QLineEdit>
#include <QWidget>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace testfiles {

namespace detail {

inline std::string joined(const std::vector<double>& values) {
    std::ostringstream out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << (i ? "," : "") << values[i];
    }
    return out.str();
}

}  // namespace detail

// The 3D view without drawing: keeps the scene the plug-in builds (boxes and markers by
// name, embedding, display options) beside a record of every call, one text per call.
class RecordingRenderInterface : public lumo::tarv_scope::RenderInterface {
public:
    struct Box {
        std::vector<double> pose;
        std::vector<double> size;
        std::vector<double> rgba;
        int options = 0;
    };
    void addCube(const std::string& name, const std::vector<double>& pose,
                 const std::vector<double>& size, const std::vector<double>& rgba,
                 int options) override;
    void removeCube(const std::string& name) override;
    void clearCubes() override;
    void addCoordinate(const std::string& name, const std::vector<double>& pose) override;
    void removeCoordinate(const std::string& name) override;
    void setRenderEmbeded(bool on, QGridLayout* layout) override;
    void setShowOptions(int mask) override;

    std::vector<std::string> calls;
    std::map<std::string, Box> boxes;
    std::map<std::string, std::vector<double>> markers;
    bool embedded = false;
    QGridLayout* embeddedIn = nullptr;
    int showOptions = 0;
};

// Keeps the keyboard registrations and lets a caller type through them as the pendant's
// keypad does.
class RecordingKeyboardManager : public lumo::tarv_scope::KeyboardManager {
public:
    struct Registration {
        std::string kind;
        QWidget* widget = nullptr;
        TextGetter getter;
        std::shared_ptr<lumo::tarv_scope::InputValidator> validator;
        AcceptCallback onAccept;
    };
    struct Entry {
        bool accepted = false;
        // The validator's message for the text; empty when it has none.
        std::string message;
    };
    void registerStringKeyboard(QWidget* widget, TextGetter getter,
                                std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                AcceptCallback onAccept) override;
    void registerDoubleKeyboard(QWidget* widget, TextGetter getter,
                                std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                AcceptCallback onAccept) override;
    void registerPositiveDoubleKeyboard(QWidget* widget, TextGetter getter,
                                        std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
                                        AcceptCallback onAccept) override;

    // The last registration for `widget`, or null.
    const Registration* find(const QWidget* widget) const;
    // The text the keypad opens with: the getter's, else the line edit's, else empty.
    std::string startingText(const QWidget* widget) const;
    // Types `text` on the widget's keyboard and presses OK. A text the validator rejects
    // changes nothing; an accepted one goes to the accept callback, or else into the
    // widget when it is a line edit. Not accepted either when no keyboard is registered
    // or the widget is disabled.
    Entry type(QWidget* widget, const std::string& text);

    std::vector<Registration> registrations;
};

inline void RecordingRenderInterface::addCube(const std::string& name,
                                              const std::vector<double>& pose,
                                              const std::vector<double>& size,
                                              const std::vector<double>& rgba, int options) {
    calls.push_back("addCube " + name + " [" + detail::joined(pose) + "] [" + detail::joined(size) +
                    "] [" + detail::joined(rgba) + "] " + std::to_string(options));
    boxes[name] = Box{pose, size, rgba, options};
}
inline void RecordingRenderInterface::removeCube(const std::string& name) {
    calls.push_back("removeCube " + name);
    boxes.erase(name);
}
inline void RecordingRenderInterface::clearCubes() {
    calls.push_back("clearCubes");
    boxes.clear();
}
inline void RecordingRenderInterface::addCoordinate(const std::string& name,
                                                    const std::vector<double>& pose) {
    calls.push_back("addCoordinate " + name + " [" + detail::joined(pose) + "]");
    markers[name] = pose;
}
inline void RecordingRenderInterface::removeCoordinate(const std::string& name) {
    calls.push_back("removeCoordinate " + name);
    markers.erase(name);
}
inline void RecordingRenderInterface::setRenderEmbeded(bool on, QGridLayout* layout) {
    calls.push_back(std::string("setRenderEmbeded ") + (on ? "true" : "false"));
    embedded = on;
    embeddedIn = on ? layout : nullptr;
}
inline void RecordingRenderInterface::setShowOptions(int mask) {
    calls.push_back("setShowOptions " + std::to_string(mask));
    showOptions = mask;
}

inline void RecordingKeyboardManager::registerStringKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    registrations.push_back(
        {"string", widget, std::move(getter), std::move(validator), std::move(onAccept)});
}
inline void RecordingKeyboardManager::registerDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    registrations.push_back(
        {"double", widget, std::move(getter), std::move(validator), std::move(onAccept)});
}
inline void RecordingKeyboardManager::registerPositiveDoubleKeyboard(
    QWidget* widget, TextGetter getter, std::shared_ptr<lumo::tarv_scope::InputValidator> validator,
    AcceptCallback onAccept) {
    registrations.push_back(
        {"positive-double", widget, std::move(getter), std::move(validator), std::move(onAccept)});
}

inline const RecordingKeyboardManager::Registration* RecordingKeyboardManager::find(
    const QWidget* widget) const {
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it) {
        if (it->widget == widget) {
            return &*it;
        }
    }
    return nullptr;
}

inline std::string RecordingKeyboardManager::startingText(const QWidget* widget) const {
    const Registration* keyboard = find(widget);
    if (keyboard && keyboard->getter) {
        return keyboard->getter();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text().toStdString();
    }
    return {};
}

inline RecordingKeyboardManager::Entry RecordingKeyboardManager::type(QWidget* widget,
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
    if (onAccept) {
        onAccept(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(QString::fromStdString(text));
    }
    return entry;
}

}  // namespace testfiles
