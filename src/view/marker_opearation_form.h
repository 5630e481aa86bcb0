#pragma once

#include <QString>
#include <QWidget>

class QListWidgetItem;
namespace Ui {
class MarkerOpearationForm;
}

// One row of the zone list: the zone's name, an eye toggle (checked: shown in the 3D
// view) and a delete button that only the current row shows.
class MarkerOpearationForm : public QWidget {
    Q_OBJECT
public:
    explicit MarkerOpearationForm(QWidget* parent = nullptr);
    ~MarkerOpearationForm() override;

    void setMarkerName(const QString& name);
    QString getMarkerName() const;
    // Sets the toggle without emitting sigVisiabled.
    void setMarkerVisiable(bool visiable);
    bool getMarkerVisiable() const;
    void setDeleteVisiabled(bool visiable);
    // The list item the row sits in; not owned.
    void setItem(QListWidgetItem* item);
    QListWidgetItem* getItem() const;

signals:
    // The operator toggled the eye; `visiable` is the new state.
    void sigVisiabled(bool visiable);
    // The operator pressed delete; `plane_name` is the name the row shows.
    void sigDeleted(QString plane_name);

private slots:
    void on_pbn_delete_clicked();
    void on_pbn_visiable_clicked(bool checked);

private:
    Ui::MarkerOpearationForm* ui;
    QListWidgetItem* item_ = nullptr;
};
