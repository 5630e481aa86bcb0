#pragma once

#include <QString>

namespace quarvel {
namespace host {

// What the window shows for the installation's unit (0 millimetres, 1 inches); the
// document keeps metres, metres per second and radians whatever the unit.
struct DisplayUnit {
    int unit = 0;

    bool inches() const { return unit == 1; }
    // Shown lengths per metre, and their symbol.
    double perMetre() const { return inches() ? 1.0 / 0.0254 : 1000.0; }
    QString length() const { return inches() ? QStringLiteral("in") : QStringLiteral("mm"); }
    QString speed() const { return length() + QStringLiteral("/s"); }
    // Decimals that show a tenth of a millimetre or a hundredth of an inch.
    int decimals() const { return inches() ? 2 : 1; }
    // A speed in m/s as shown: "250.0 mm/s".
    QString speedText(double metresPerSecond) const {
        return QString::number(metresPerSecond * perMetre(), 'f', decimals()) + ' ' + speed();
    }
};

}  // namespace host
}  // namespace quarvel
