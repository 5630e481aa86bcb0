#include "quarvel/host/window/zone_check_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace quarvel {
namespace host {

namespace {

QDoubleSpinBox* figureBox(double low, double high, int decimals, double value,
                          const QString& suffix) {
    auto* box = new QDoubleSpinBox;
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(suffix);
    return box;
}

}  // namespace

ZoneCheckDialog::ZoneCheckDialog(std::string script, const InstallationDocument& document,
                                 QWidget* parent)
    : QDialog(parent), script_(std::move(script)) {
    setWindowTitle(tr("Check zones"));
    names_ = zoneNames(document, controller::parseZones(script_));
    figures_.monitor = controller::parseMonitorBraking(script_);

    deceleration_ =
        figureBox(0.01, 100.0, 2, figures_.monitor.deceleration.value_or(2.0), tr(" m/s²"));
    latency_ = figureBox(0.0, 5.0, 3, figures_.monitor.reaction.value_or(0.01), tr(" s"));
    maxSpeed_ = figureBox(0.01, 10.0, 2, figures_.options.maxSpeed, tr(" m/s"));
    approaches_ = new QSpinBox;
    approaches_->setRange(1, 100000);
    approaches_->setValue(figures_.options.approaches);
    auto* form = new QFormLayout;
    form->addRow(tr("Robot's braking deceleration:"), deceleration_);
    form->addRow(tr("Robot's reaction time:"), latency_);
    form->addRow(tr("Highest approach speed:"), maxSpeed_);
    form->addRow(tr("Approaches per zone:"), approaches_);

    startButton_ = new QPushButton(tr("Check"));
    cancelButton_ = new QPushButton(tr("Cancel"));
    cancelButton_->setEnabled(false);
    progress_ = new QProgressBar;
    progress_->setRange(0, 1);
    progress_->setValue(0);

    table_ = new QTableWidget(0, 8);
    table_->setHorizontalHeaderLabels({tr("Zone"), tr("Number"), tr("Limit (m/s)"),
                                       tr("Approaches"), tr("Above limit"), tr("Worst (x limit)"),
                                       tr("Stoppable"), tr("Stoppable above")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    verdict_ = new QLabel;
    verdict_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(startButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(cancelButton_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(startButton_, &QPushButton::clicked, this, [this]() { start(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this]() { cancel(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(table_, 1);
    layout->addWidget(verdict_);
    layout->addWidget(buttons);
    resize(980, 500);
}

ZoneCheckDialog::~ZoneCheckDialog() {
    if (worker_ != nullptr) {
        cancel_ = true;
        worker_->wait();
        // Its end is no longer heard (the connection went with this dialog): freed here.
        delete worker_;
    }
}

void ZoneCheckDialog::start() {
    if (worker_ != nullptr) {
        return;
    }
    figures_.options.deceleration = deceleration_->value();
    figures_.options.latency = latency_->value();
    figures_.options.maxSpeed = maxSpeed_->value();
    figures_.options.approaches = approaches_->value();
    cancel_ = false;
    startButton_->setEnabled(false);
    cancelButton_->setEnabled(true);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    verdict_->setText(tr("Checking..."));

    // The worker reads only its own copies; the report comes back when the thread has ended.
    const std::string script = script_;
    const controller::CheckOptions options = figures_.options;
    auto result = std::make_shared<controller::CheckReport>();
    worker_ = QThread::create([this, script, options, result]() {
        *result = controller::checkZones(
            script, options,
            [this](int done, int total) {
                QMetaObject::invokeMethod(
                    this,
                    [this, done, total]() {
                        progress_->setRange(0, total);
                        progress_->setValue(done);
                    },
                    Qt::QueuedConnection);
            },
            &cancel_);
    });
    connect(worker_, &QThread::finished, this, [this, result]() {
        worker_->deleteLater();
        worker_ = nullptr;
        report_ = *result;
        startButton_->setEnabled(true);
        cancelButton_->setEnabled(false);
        showReport();
        emit checkFinished();
    });
    worker_->start();
}

void ZoneCheckDialog::cancel() { cancel_ = true; }

void ZoneCheckDialog::showReport() {
    table_->setRowCount(static_cast<int>(report_.rows.size()));
    for (int i = 0; i < table_->rowCount(); ++i) {
        const controller::ZoneCheckRow& row = report_.rows[static_cast<std::size_t>(i)];
        const QString name = static_cast<std::size_t>(i) < names_.size()
                                 ? QString::fromStdString(names_[static_cast<std::size_t>(i)])
                                 : QString::number(row.zone);
        const QString cells[] = {name,
                                 QString::number(row.zone),
                                 QString::number(row.limit, 'f', 3),
                                 QString::number(row.approaches),
                                 QString::number(row.aboveLimit),
                                 QString::number(row.worstRatio, 'f', 2),
                                 QString::number(row.stoppable),
                                 QString::number(row.failed)};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            if (row.failed > 0) {
                item->setBackground(QColor(255, 205, 200));
                item->setToolTip(
                    tr("Approaches the robot could have slowed down for entered "
                       "this zone above its limit."));
            }
            table_->setItem(i, c, item);
        }
    }
    verdict_->setText(QString::fromStdString(checkConclusion(report_, figures_, names_)).trimmed());
}

}  // namespace host
}  // namespace quarvel
