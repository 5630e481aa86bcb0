#pragma once

// The node's page as the pendant shows it: the real bundle loaded through the framework
// layer, opened by the pendant host over an installation document, and driven through
// its widgets, found by their object names.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "loaded_bundle.h"
#include "quarvel/host/sdk/host_sdk.h"
#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/sdk/plugin_host.h"
#include "recording_services.h"

namespace pagetest {

using quarvel::host::FeatureSpec;
using quarvel::host::InstallationDocument;

// A zone record as stored under "cubes".
inline nlohmann::json zone(const std::string& name, const std::string& frame = "Table",
                           double halfSize = 0.1) {
    return {{"name", name},         {"feature_name", frame}, {"pose", {0.5, 0.1, 0.1, 0, 0, 0.3}},
            {"x_plus", halfSize},   {"x_minus", -halfSize},  {"y_plus", halfSize},
            {"y_minus", -halfSize}, {"z_plus", 0.2},         {"z_minus", 0.0},
            {"disable", false},     {"visible", true},       {"color_idx", 0},
            {"speed", 0.2}};
}

// Frames: Base, Tool, the choosable "Table" and "Fixture", and "Hidden", which is defined
// but not joggable, so the frame selector does not offer it.
inline std::shared_ptr<InstallationDocument> document(const nlohmann::json& zones, int unit = 0) {
    auto doc = std::make_shared<InstallationDocument>();
    doc->unit = unit;
    doc->features = {
        FeatureSpec{"Base", {0, 0, 0, 0, 0, 0}},
        FeatureSpec{"Tool", {0.4, 0, 0.5, 3.14159, 0, 0}},
        FeatureSpec{"Table", {0.5, 0.1, 0.0, 0, 0, 0.3}},
        FeatureSpec{"Fixture", {-0.3, 0.4, 0.2, 0.1, 0.2, -0.5}},
        FeatureSpec{"Hidden", {0.2, -0.4, 0.1, 0, 0, 1.0}, false, true, true},
    };
    if (!zones.is_null()) {
        doc->nodes["Reduce"]["cubes"] = zones.dump();
    }
    return doc;
}

class Page {
public:
    explicit Page(std::shared_ptr<InstallationDocument> doc)
        : render_(std::make_shared<testfiles::RecordingRenderInterface>()),
          keyboards_(std::make_shared<testfiles::RecordingKeyboardManager>()),
          installation(testfiles::loadedBundle().open(
              std::move(doc), quarvel::host::HostServices{render_, keyboards_})) {
        installation->container->resize(1109, 809);
        installation->container->show();
        settle();
    }

    // Runs what the page posted (the list's re-selection) and pending deletions.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T = QWidget>
    T* w(const char* name) const {
        return installation->container->findChild<T*>(name);
    }
    QListWidget* list() const { return w<QListWidget>("lsw_markers"); }
    QPushButton* addButton() const { return w<QPushButton>("pbn_add_marker"); }
    QListWidgetItem* addRow() const { return list()->item(list()->count() - 1); }

    int zoneRows() const { return list()->count() - 1; }
    QWidget* row(int i) const { return list()->itemWidget(list()->item(i)); }
    QString rowName(int i) const { return row(i)->findChild<QLabel*>("lbl_name")->text(); }
    QPushButton* eye(int i) const { return row(i)->findChild<QPushButton*>("pbn_visiable"); }
    QPushButton* del(int i) const { return row(i)->findChild<QPushButton*>("pbn_delete"); }
    QStringList rowNames() const {
        QStringList names;
        for (int i = 0; i < zoneRows(); ++i) names << rowName(i);
        return names;
    }
    // Rows whose delete button is not hidden.
    std::vector<int> rowsShowingDelete() const {
        std::vector<int> rows;
        for (int i = 0; i < zoneRows(); ++i) {
            if (!del(i)->isHidden()) rows.push_back(i);
        }
        return rows;
    }
    QString shownName() const { return w<QLabel>("lbl_properties_name")->text(); }

    void click(QAbstractButton* button) const {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void select(int row) const {
        list()->setCurrentRow(row);
        settle();
    }
    // Types on the widget's on-screen keyboard and presses OK.
    testfiles::RecordingKeyboardManager::Entry type(QWidget* widget, const std::string& text) {
        auto entry = keyboards().type(widget, text);
        settle();
        return entry;
    }
    void chooseFrame(const QString& text) {
        auto* combo = w<QComboBox>("cmb_feature");
        combo->setCurrentIndex(combo->findText(text));
        settle();
    }
    // Closes and opens the node again, as the host does when the operator comes back.
    void reopen() {
        installation->node->closeView();
        installation->node->openView();
        settle();
    }

    testfiles::RecordingRenderInterface& scene() const { return *render_; }
    testfiles::RecordingKeyboardManager& keyboards() const { return *keyboards_; }
    quarvel::host::HostFeatureModel& frames() const { return *installation->features; }
    InstallationDocument& doc() const { return *installation->document; }
    int writes() const { return installation->dataModel->writes(); }
    // The stored zone list.
    nlohmann::json stored() const {
        const std::string text = installation->dataModel->get("cubes", "");
        return text.empty() ? nlohmann::json::array() : nlohmann::json::parse(text);
    }
    nlohmann::json storedZone(const QString& name) const {
        for (const auto& z : stored()) {
            if (z.value("name", "") == name.toStdString()) return z;
        }
        return nullptr;
    }

private:
    std::shared_ptr<testfiles::RecordingRenderInterface> render_;
    std::shared_ptr<testfiles::RecordingKeyboardManager> keyboards_;

public:
    std::unique_ptr<quarvel::host::OpenInstallation> installation;
};

}  // namespace pagetest
