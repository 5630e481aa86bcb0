#pragma once

#include <quarvel/controller/zone_check.h>

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "quarvel/host/sdk/installation_document.h"
#include "quarvel/host/simulation/zone_check_text.h"

class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QThread;

namespace quarvel {
namespace host {

// Installation > Check zones: the robot's braking figures (prefilled with the installation's),
// then the check of every zone on a worker thread with a progress bar and a Cancel button, and
// the table of the zones, failing rows marked, with the verdict below it.
class ZoneCheckDialog : public QDialog {
    Q_OBJECT
public:
    // `script`: the fragment the node writes now; `document`: for the zones' names.
    ZoneCheckDialog(std::string script, const InstallationDocument& document,
                    QWidget* parent = nullptr);
    // Cancels a running check and waits for it.
    ~ZoneCheckDialog() override;

    // Starts the check with the figures shown; does nothing while one runs.
    void start();
    // Asks a running check to stop; the table then shows what had run.
    void cancel();
    bool running() const { return worker_ != nullptr; }
    // The last finished check; empty rows before the first.
    const controller::CheckReport& report() const { return report_; }

    QTableWidget* table() const { return table_; }
    QProgressBar* progress() const { return progress_; }
    QLabel* verdict() const { return verdict_; }
    QDoubleSpinBox* deceleration() const { return deceleration_; }
    QDoubleSpinBox* latency() const { return latency_; }
    QSpinBox* approaches() const { return approaches_; }

signals:
    void checkFinished();

private:
    void showReport();

    std::string script_;
    std::vector<std::string> names_;
    CheckFigures figures_;
    controller::CheckReport report_;
    std::atomic<bool> cancel_{false};
    QThread* worker_ = nullptr;

    QDoubleSpinBox* deceleration_;
    QDoubleSpinBox* latency_;
    QDoubleSpinBox* maxSpeed_;
    QSpinBox* approaches_;
    QPushButton* startButton_;
    QPushButton* cancelButton_;
    QProgressBar* progress_;
    QTableWidget* table_;
    QLabel* verdict_;
};

}  // namespace host
}  // namespace quarvel
