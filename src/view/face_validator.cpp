#include "view/face_validator.h"

#include <QCoreApplication>
#include <QString>
#include <cmath>
#include <utility>

FaceValidator::FaceValidator(LimitsOf limits, std::string face, std::string oppositeFace, bool plus)
    : DoubleRangeValidator([limits, plus]() { return rangeOf(limits(), plus); }),
      limits_(std::move(limits)),
      face_(std::move(face)),
      oppositeFace_(std::move(oppositeFace)),
      plus_(plus) {}

std::pair<double, double> FaceValidator::rangeOf(const Limits& limits, bool plus) {
    if (!limits.opposite) {
        return {-limits.most, limits.most};
    }
    // A face that cannot clear the other one within the range leaves an empty range, which
    // refuses every entry.
    if (plus) {
        return {*limits.opposite + limits.thinnest, limits.most};
    }
    return {-limits.most, *limits.opposite - limits.thinnest};
}

std::string FaceValidator::getMessage(std::string text) {
    if (isValid(text)) {
        return {};
    }
    const Limits limits = limits_();
    bool ok = false;
    const double value = QString::fromStdString(text).trimmed().toDouble(&ok);
    // Only a number within the faces' range is refused for its order; anything else gets the
    // range's own message.
    if (!ok || !std::isfinite(value) || !(std::abs(value) <= limits.most) || !limits.opposite) {
        return DoubleRangeValidator::getMessage(std::move(text));
    }
    const QString where =
        QString::number(*limits.opposite, 'g', 6) + " " + QString::fromStdString(limits.unit);
    const QString thickness =
        QString::number(limits.thinnest, 'g', 6) + " " + QString::fromStdString(limits.unit);
    const char* templ =
        plus_ ? QT_TRANSLATE_NOOP("QObject",
                                  "Error: %1 must lie above %2 (%3); a zone is at least %4 thick.")
              : QT_TRANSLATE_NOOP("QObject",
                                  "Error: %1 must lie below %2 (%3); a zone is at least %4 thick.");
    return QCoreApplication::translate("QObject", templ)
        .arg(QString::fromStdString(face_), QString::fromStdString(oppositeFace_), where, thickness)
        .toStdString();
}
