/*
 * Keeps the row's name and visibility in the form's own widgets, which the setters write and the
 * getters read back. The two click slots, which setupUi connects by their names, pass presses on
 * as signals.
 */
#include "view/marker_opearation_form.h"

#include "ui_marker_opearation_form.h"

MarkerOpearationForm::MarkerOpearationForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::MarkerOpearationForm) {
    ui->setupUi(this);
    // Stays hidden until setDeleteVisiabled(true).
    ui->pbn_delete->hide();
}

MarkerOpearationForm::~MarkerOpearationForm() { delete ui; }

void MarkerOpearationForm::setMarkerName(const QString& name) { ui->lbl_name->setText(name); }

QString MarkerOpearationForm::getMarkerName() const { return ui->lbl_name->text(); }

void MarkerOpearationForm::setMarkerVisiable(bool visiable) {
    // setChecked raises toggled but not clicked, so on_pbn_visiable_clicked does not run.
    ui->pbn_visiable->setChecked(visiable);
}

bool MarkerOpearationForm::getMarkerVisiable() const { return ui->pbn_visiable->isChecked(); }

void MarkerOpearationForm::setDeleteVisiabled(bool visiable) {
    ui->pbn_delete->setVisible(visiable);
}

void MarkerOpearationForm::setItem(QListWidgetItem* item) { item_ = item; }

QListWidgetItem* MarkerOpearationForm::getItem() const { return item_; }

void MarkerOpearationForm::on_pbn_delete_clicked() { emit sigDeleted(ui->lbl_name->text()); }

void MarkerOpearationForm::on_pbn_visiable_clicked(bool checked) { emit sigVisiabled(checked); }
