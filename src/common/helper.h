#pragma once

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>

class QWidget;

namespace helper {

// `prefix` followed by the smallest positive number that no name of the form
// prefix-plus-number in `existingNames` uses ("Future_1", "Future_2", ...).
QString createName(const QStringList& existingNames, const QString& prefix);

// True when `name` is "__VAR" or a reserved word of the controller's script language.
bool isLuaVariableNameUsed(const std::string& name);

// Sets a dynamic property and makes the style sheet see it: re-polishes `widget` and,
// when `recursive`, all its descendant widgets after it.
void setPropertyPlus(const char* name, const QVariant& value, QWidget* widget, bool recursive);

// The zone colours by colour index 0..4; a new map each time.
QMap<int, QColor> getInitColorMap();

}  // namespace helper
